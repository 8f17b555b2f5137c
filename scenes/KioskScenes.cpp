#include "scenes/KioskScenes.h"

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/host_activity.h"
#include "engine/ui_image.h"
#include "engine/ui_raw_image.h"
#include "engine/ui_text.h"
#include "engine/video_player.h"
#include "kiosk/BackgroundServiceOptimizer.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/HuaweiDebugDisabler.h"
#include "kiosk/LoadBusiness.h"
#include "kiosk/LocalWebServer.h"
#include "kiosk/NetWork.h"
#include "kiosk/ResertSystem.h"
#include "kiosk/Video.h"
#include "kiosk/countdown.h"
#include "kiosk/userXieyi.h"
#include "kiosk/GameVideo.h"
#include "kiosk/OpenIE.h"
#include "kiosk/PaiduiQR.h"
#include "kiosk/QR.h"
#include "kiosk/QR2.h"
#include "kiosk/ShowUserInfo.h"
#include "kiosk/adQR.h"
#include "relays/JoystickInput.h"

namespace scenes {

namespace {

using engine::Engine;
using engine::GameObject;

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

engine::ui::RawImage* AddCode(Engine& engine, GameObject* parent, const char* name) {
  GameObject* object = engine.CreateObject(name, parent);
  object->SetActive(false);  // shown once the code is drawn
  return object->AddComponent<engine::ui::RawImage>();
}

template <typename Screen>
Screen* AddPaymentScreen(Engine& engine, const char* name) {
  GameObject* object = engine.CreateObject(name);
  auto* screen = object->AddComponent<Screen>();
  screen->raw_image_qr_code = AddCode(engine, object, "raw_image_qr_code");
  screen->raw_image_qr_code2 = AddCode(engine, object, "raw_image_qr_code2");
  return screen;
}

// The objects every first scene makes: the session object, and the loopback server that
// other software on the device may ask at any time; both are kept across scene loads.
void AddSessionObject(Engine& engine) {
  engine.CreateObject("GameNetwork")->AddComponent<kiosk::GameNetwork>();
  GameObject* server = engine.CreateObject("LocalWebServer");
  server->AddComponent<kiosk::LocalWebServer>();
  engine.KeepAcrossLoads(server);
  GameObject* services = engine.CreateObject("AppServices");
  services->AddComponent<kiosk::HuaweiDebugDisabler>();
  services->AddComponent<kiosk::BackgroundServiceOptimizer>();
}

void BuildProvisioning(Engine& engine) {
  AddSessionObject(engine);
  GameObject* object = engine.CreateObject("LoadBusiness");
  auto* screen = object->AddComponent<kiosk::LoadBusiness>();
  screen->FlmDialog = engine.CreateObject("FlmDialog", object);
  screen->FlmDialog->SetActive(false);
  screen->inputField =
      engine.CreateObject("inputField", screen->FlmDialog)->AddComponent<engine::ui::Text>();
  screen->Msg = engine.CreateObject("Msg", screen->FlmDialog)->AddComponent<engine::ui::Text>();
  screen->targetImage =
      engine.CreateObject("targetImage", screen->FlmDialog)->AddComponent<engine::ui::Image>();
}

// The loading screen: registration and the version check; its main content is the agreement.
void BuildLoading(Engine& engine) {
  GameObject* object = engine.CreateObject("NetWork");
  auto* screen = object->AddComponent<kiosk::NetWork>();
  screen->timeText = engine.CreateObject("timeText", object)->AddComponent<engine::ui::Text>();
  screen->_CoreObject = engine.CreateObject("CoreObject", object);
  screen->_CoreObject->SetActive(false);
  GameObject* agreement = engine.CreateObject("userXieyi", screen->_CoreObject);
  auto* gate = agreement->AddComponent<kiosk::userXieyi>();
  gate->myObject = engine.CreateObject("AgreementPanel", agreement);
  gate->myObject->SetActive(false);
}

void BuildMain(Engine& engine) {
  AddPaymentScreen<kiosk::QR>(engine, "QR");

  GameObject* attract = engine.CreateObject("Video");
  auto* player = attract->AddComponent<engine::VideoPlayer>();
  auto* video = attract->AddComponent<kiosk::Video>();
  video->_mediaPlayer = player;
  video->background = engine.CreateObject("background", attract)->AddComponent<engine::ui::Image>();
  video->deviceidText = engine.CreateObject("deviceid", attract)->AddComponent<engine::ui::Text>();
  video->LoadVideoInfo = engine.CreateObject("LoadVideoInfo", attract);
  video->LoadVideoInfo->SetActive(false);

  GameObject* post = engine.CreateObject("ResertSystem");
  auto* screen = post->AddComponent<kiosk::ResertSystem>();
  screen->objCode = {engine.CreateObject("LocalPayCode", post), engine.CreateObject("QueueAdvert", post)};
  screen->timeText = engine.CreateObject("timeText", post)->AddComponent<engine::ui::Text>();
  screen->timeText2 = engine.CreateObject("timeText2", post)->AddComponent<engine::ui::Text>();
  screen->timeText3 = engine.CreateObject("timeText3", post)->AddComponent<engine::ui::Text>();
  screen->targetImage = engine.CreateObject("targetImage", post)->AddComponent<engine::ui::Image>();
}

void AddQueuePanelHolder(Engine& engine) {
  GameObject* object = engine.CreateObject("OpenIE");
  auto* holder = object->AddComponent<kiosk::OpenIE>();
  holder->showPaidui = engine.CreateObject("showPaidui", object);
  holder->showPaidui->SetActive(false);
  holder->ShowPaiduiMsgUI =
      engine.CreateObject("ShowPaiduiMsgUI", holder->showPaidui)->AddComponent<engine::ui::Text>();
  holder->myIE = engine.CreateObject("myIE", object)->AddComponent<engine::ui::Text>();
  holder->deviceidText = engine.CreateObject("deviceid", object)->AddComponent<engine::ui::Text>();
}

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
}

void RegisterResources(Engine& engine) {
  engine::Resources& res = engine.resources();
  for (const char* clip : {"gameover0", "gameover1", "paystart", "start", "close", "select"}) {
    res.Add<engine::AudioClip>(clip, std::make_shared<engine::AudioClip>(clip, 1.5));
  }
  res.Add<engine::Template>("Background", std::make_shared<engine::Template>([](GameObject& root) {
    root.AddComponent<engine::ui::Image>();
  }));
}

}  // namespace

void RegisterKioskScenes(Engine& engine, const std::string& profile) {
  const bool tvbox = profile == "tvbox";
  RegisterResources(engine);
  engine.RegisterScene(kProvisioningScene, tvbox ? 1 : 0, BuildProvisioning);
  engine.RegisterScene(kLauncherScene, tvbox ? 0 : 1, [](Engine& e) {
    AddSessionObject(e);
    e.CreateObject("Launcher")->AddComponent<SceneLink>("welcome");
  });
  engine.RegisterScene("welcome", 2, BuildLoading);
  engine.RegisterScene("Welcome", 3, [](Engine& e) {
    AddPaymentScreen<kiosk::adQR>(e, "adQR");
    AddQueuePanelHolder(e);
  });
  engine.RegisterScene("Main", 4, BuildMain);
  engine.RegisterScene("browse", 5, [](Engine& e) { BuildCarousel(e, /*paid_session=*/false); });
  engine.RegisterScene("Game", 6, [](Engine& e) { BuildCarousel(e, /*paid_session=*/true); });
}

std::string FirstScene(const std::string& profile) {
  return profile == "tvbox" ? kLauncherScene : kProvisioningScene;
}

}  // namespace scenes
