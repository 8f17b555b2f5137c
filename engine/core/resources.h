// Resources loaded by name: templates, audio clips, sprites and whatever else the scenes
// register. Filled by the scene code at start-up; read by components at run time.
//
//   engine.resources().Add<AudioClip>("warning0", clip);
//   std::shared_ptr<AudioClip> clip = engine.resources().Load<AudioClip>("warning0");
//
// A name may be used once per type. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>

namespace engine {

class GameObject;

// A template (prefab): builds the components and children of a freshly made root object.
struct Template {
  explicit Template(std::function<void(GameObject& root)> build_fn) : build(std::move(build_fn)) {}
  std::function<void(GameObject& root)> build;
};

class Resources {
 public:
  template <typename T>
  void Add(const std::string& name, std::shared_ptr<T> resource) {
    items_[{std::type_index(typeid(T)), name}] = std::move(resource);
  }
  template <typename T>
  std::shared_ptr<T> Load(const std::string& name) const {
    auto it = items_.find({std::type_index(typeid(T)), name});
    if (it == items_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }
  void Clear() { items_.clear(); }

 private:
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> items_;
};

}  // namespace engine
