// The user-agreement gate of the loading screen: shown until the agreement has been accepted
// once on this device, then skipped for good.
//
//   // scene builder, inside a CreationBatch so the field is set before creation
//   auto* gate = object->AddComponent<kiosk::userXieyi>();
//   gate->myObject = agreement_panel;        // created inactive; shown on a first run
//   accept->onClick.AddListener([gate] { gate->OnClickGotoWelcome(); });   // on to "Welcome"
//   refuse->onClick.AddListener([gate] { gate->OnClickExit(); });          // quits
//
// The acceptance is the int setting "isuserXieyiFirst" (absent or 0: not yet accepted, 1:
// accepted), which the agreement-screen relays write too. It is saved at once, so a power cut
// right after the click does not show the agreement again.
//
// Lifetime and threading: a scene component, main thread only; `myObject` points into its own
// scene. It schedules nothing that outlives it.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine {
class GameObject;
}

namespace kiosk {

class userXieyi : public engine::Component {
 public:
  static constexpr const char* kAcceptedKey = "isuserXieyiFirst";
  static constexpr const char* kNextScene = "Welcome";

  engine::GameObject* myObject = nullptr;

  // Accepts the agreement and goes on to "Welcome".
  void OnClickGotoWelcome();
  // Refuses: quits the application.
  void OnClickExit();

  void OnCreate() override;
  void OnFirstFrame() override;
  std::string DescribeFields() const override;
};

}  // namespace kiosk
