// The loading screen ("welcome"): registration and the version check; its main content is the
// agreement.
#include "kiosk/NetWork.h"
#include "kiosk/userXieyi.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "relays/JoyUIXieYoBoxstickInput.h"
#include "relays/KeyboardUIXieYiBoxInput.h"
#include "scenes/SceneBuilders.h"

namespace scenes {

void BuildLoading(engine::Engine& engine) {
  engine::GameObject* object = engine.CreateObject("NetWork");
  auto* screen = object->AddComponent<kiosk::NetWork>();
  screen->timeText = engine.CreateObject("timeText", object)->AddComponent<engine::ui::Text>();
  screen->_CoreObject = engine.CreateObject("CoreObject", object);
  screen->_CoreObject->SetActive(false);
  engine::GameObject* agreement = engine.CreateObject("userXieyi", screen->_CoreObject);
  auto* gate = agreement->AddComponent<kiosk::userXieyi>();
  gate->myObject = engine.CreateObject("AgreementPanel", agreement);
  gate->myObject->SetActive(false);
  // Live only while the agreement is shown: any key, direction or confirm accepts it.
  gate->myObject->AddComponent<kiosk::JoyUIXieYoBoxstickInput>();
  gate->myObject->AddComponent<kiosk::KeyboardUIXieYiBoxInput>();
  // The same acceptance for a pointer; no button refuses, since any click accepts as well.
  engine::GameObject* accept = engine.CreateObject("AcceptButton", gate->myObject);
  accept->AddComponent<engine::ui::Image>();
  const engine::WeakRef<kiosk::userXieyi> ref = gate->GetWeakRef<kiosk::userXieyi>();
  accept->AddComponent<engine::ui::Button>()->onClick.AddListener([ref] {
    if (kiosk::userXieyi* g = ref.Get()) g->OnClickGotoWelcome();
  });
  engine.CreateObject("Label", accept)->AddComponent<engine::ui::Text>()->text = "同意并继续";
}

}  // namespace scenes
