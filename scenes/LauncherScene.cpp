// The launcher menu, first in the set-top-box profile (build index 0 there).
#include <string>

#include "engine/core/component.h"
#include "scenes/ScenePieces.h"

namespace scenes {

namespace {

// Goes on to another scene on its first frame: the place of the launcher menu, which the
// set-top-box profile does not have yet.
class SceneLink : public engine::Component {
 public:
  explicit SceneLink(std::string next) : next_(std::move(next)) {}
  void OnFirstFrame() override { GetEngine().LoadScene(next_); }
  std::string DescribeFields() const override { return "next=\"" + next_ + "\""; }

 private:
  std::string next_;
};

}  // namespace

void BuildLauncher(engine::Engine& engine) {
  AddSessionObject(engine);
  engine.CreateObject("Launcher")->AddComponent<SceneLink>("welcome");
}

}  // namespace scenes
