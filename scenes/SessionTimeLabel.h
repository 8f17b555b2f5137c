// The remaining paid time on the session panel, as the player notices word it ("12分钟5秒"),
// refreshed twice a second from the session object's end time.
//
//   auto* label = object->AddComponent<scenes::SessionTimeLabel>();
//   label->timeText = text_widget;
//
// Shows nothing while no session runs or once its time is over; it only reads the session
// object, never changes it.
//
// Lifetime and threading: a component, main thread only; `timeText` is a scene reference.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine::ui {
class Text;
}  // namespace engine::ui

namespace scenes {

class SessionTimeLabel : public engine::Component {
 public:
  engine::ui::Text* timeText = nullptr;

  // "剩余时间 " and the remaining time for `seconds` > 0; empty otherwise.
  static std::string Format(long long seconds);

  void OnCreate() override;

 private:
  void Refresh();
};

}  // namespace scenes
