// The words around the post-session count on "Main": shown while the count runs, hidden on
// the idle screen.
//
//   auto* words = post_object->AddComponent<scenes::PostSessionPanel>();
//   words->panel = panel_object;             // heading, sentences, the dismiss button
//   words->count = screen->timeText;          // filled by the post-session screen each tick
//
// The post-session screen writes only the numbers; the panel around them belongs to the same
// message, so it shows exactly while a session has ended and the count has something to show.
//
// Lifetime and threading: a scene component, main thread only; the references point into its
// scene. One flag test a frame.
#pragma once

#include "engine/core/component.h"

namespace engine {
class GameObject;
namespace ui {
class Text;
}  // namespace ui
}  // namespace engine

namespace scenes {

class PostSessionPanel : public engine::Component {
 public:
  engine::GameObject* panel = nullptr;
  engine::ui::Text* count = nullptr;

  void OnCreate() override;
  void OnLateFrame() override;

 private:
  void Refresh();
};

}  // namespace scenes
