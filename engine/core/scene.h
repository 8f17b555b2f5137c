// A loaded scene: its name, build index and root objects. Built by the builder registered
// under its name (Engine::RegisterScene); replaced as a whole by Engine::LoadScene.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Engine;
class GameObject;

using SceneBuilder = std::function<void(Engine&)>;

class Scene {
 public:
  Scene(std::string name, int build_index) : name_(std::move(name)), build_index_(build_index) {}
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }
  int BuildIndex() const { return build_index_; }
  const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }

 private:
  friend class Engine;
  friend class GameObject;

  std::string name_;
  int build_index_;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace engine
