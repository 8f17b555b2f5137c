// The carousel scenes: "browse" without a paid session and "Game" during one.
#include "kiosk/GameVideo.h"
#include "kiosk/OpenIE.h"
#include "kiosk/PaiduiQR.h"
#include "kiosk/QR2.h"
#include "kiosk/ShowUserInfo.h"
#include "kiosk/countdown.h"
#include "engine/media/audio.h"
#include "engine/media/video_player.h"
#include "engine/platform/host_activity.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "relays/ChangeMode.h"
#include "relays/JoystickInput.h"
#include "relays/KeyboardInput.h"
#include "scenes/ScenePieces.h"

namespace scenes {

using engine::Engine;
using engine::GameObject;

void BuildCarousel(Engine& engine, bool paid_session) {
  engine::Resources& res = engine.resources();
  GameObject* canvas = engine.CreateObject("Canvas");
  GameObject* downside = engine.CreateObject("ImagesPresentationDownsideCanvas", canvas);

  GameObject* panel_object = engine.CreateObject(engine::HostBridge::kCallbackObjectName, canvas);
  auto* panel = panel_object->AddComponent<kiosk::ShowUserInfo>();
  panel->audioGameOver = {res.Load<engine::AudioClip>("gameover0"),
                          res.Load<engine::AudioClip>("gameover1")};
  panel->ImagesPresentationDownsideCanvas = downside;
  panel->headimgurl =
      engine.CreateObject("headimgurl", panel_object)->AddComponent<engine::ui::Image>();
  panel->nickname = engine.CreateObject("nickname", panel_object)->AddComponent<engine::ui::Text>();
  GameObject* service = engine.CreateObject("CustomerService", panel_object);
  panel->CustomerService = {engine.CreateObject("CustomerService0", service),
                            engine.CreateObject("CustomerService1", service)};
  panel->surplusTime =
      engine.CreateObject("surplusTime", panel_object)->AddComponent<engine::ui::Text>();
  panel->ExitDialog = engine.CreateObject("ExitDialog", panel_object);
  panel->ExitDialog->SetActive(false);
  panel->myObject = {engine.CreateObject("UserInfo", panel_object)};
  panel->audioSource = panel_object->AddComponent<engine::AudioSource>();
  panel->UserText = engine.CreateObject("UserText", panel_object)->AddComponent<engine::ui::Text>();

  GameObject* preview_object = engine.CreateObject("GameVideo", canvas);
  auto* player = preview_object->AddComponent<engine::VideoPlayer>();
  preview_object->AddComponent<kiosk::GameVideo>()->_mediaPlayer = player;

  auto* pay = AddPaymentScreen<kiosk::QR2>(engine, "QR2");
  GameObject* pay_object = pay->GetGameObject();
  pay->audioSource = pay_object->AddComponent<engine::AudioSource>();
  pay->audioClipStart = res.Load<engine::AudioClip>("paystart");
  pay->QRObject = engine.CreateObject("QRObject", pay_object);
  pay->QRObject->SetActive(false);
  pay->QRSelectObject = {engine.CreateObject("LocalPay", pay_object),
                         engine.CreateObject("OtherPay", pay_object)};
  if (paid_session) AddPaymentScreen<kiosk::PaiduiQR>(engine, "PaiduiQR");
  AddQueuePanelHolder(engine);

  GameObject* relay_object = engine.CreateObject("InputHandler");
  auto* relay = relay_object->AddComponent<kiosk::JoystickInput>();
  relay->audioSource = relay_object->AddComponent<engine::AudioSource>();
  relay->audioClipStart = res.Load<engine::AudioClip>("start");
  relay->audioClipclose = res.Load<engine::AudioClip>("close");
  relay->audioClipSelect = res.Load<engine::AudioClip>("select");
  relay->showUserInfo = panel;
  relay->helpImage = engine.CreateObject("HelpImage", canvas);
  relay->helpImage->SetActive(false);
  relay->helpImage->AddComponent<kiosk::countdown>()->showImage =
      relay->helpImage->AddComponent<engine::ui::Image>();
  // After the gamepad relay, so that its first frame (help picture, move on from "Main") runs
  // before the switch may disable it.
  relay_object->AddComponent<kiosk::KeyboardInput>();
  relay_object->AddComponent<kiosk::ChangeMode>();
}

}  // namespace scenes
