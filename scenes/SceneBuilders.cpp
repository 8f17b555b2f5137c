#include "scenes/SceneBuilders.h"

#include <filesystem>
#include <iterator>
#include <string>

#include "kiosk/BackgroundServiceOptimizer.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/HuaweiDebugDisabler.h"
#include "kiosk/LocalWebServer.h"
#include "kiosk/OpenIE.h"
#include "kiosk/ShowUserInfo.h"
#include "engine/ui/ui_button.h"
#include "engine/media/audio.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "scenes/ScreenLayout.h"

namespace scenes {

using engine::Engine;
using engine::GameObject;

engine::ui::RawImage* AddCode(Engine& engine, GameObject* parent, const char* name) {
  GameObject* object = engine.CreateObject(name, parent);
  object->SetActive(false);  // shown once the code is drawn
  return object->AddComponent<engine::ui::RawImage>();
}

// The objects every first scene makes: the session object, the loopback server that other
// software on the device may ask at any time, and the app services that give memory back when
// the kiosk is paused; all are kept across scene loads. The first scene is loaded again later
// (the carousel relay's way back goes to build index 0), and what the first load made is
// still there then: it is not made twice.
void AddSessionObject(Engine& engine) {
  if (engine.FindComponent<kiosk::GameNetwork>() == nullptr) {
    engine.CreateObject("GameNetwork")->AddComponent<kiosk::GameNetwork>();
  }
  if (engine.FindComponent<kiosk::LocalWebServer>() == nullptr) {
    GameObject* server = engine.CreateObject("LocalWebServer");
    server->AddComponent<kiosk::LocalWebServer>();
    engine.KeepAcrossLoads(server);
  }
  if (engine.FindComponent<kiosk::BackgroundServiceOptimizer>() == nullptr) {
    GameObject* services = engine.CreateObject("AppServices");
    services->AddComponent<kiosk::HuaweiDebugDisabler>();
    services->AddComponent<kiosk::BackgroundServiceOptimizer>();
    engine.KeepAcrossLoads(services);
  }
}

void AddQueuePanelHolder(Engine& engine) {
  GameObject* object = engine.CreateObject("OpenIE");
  auto* holder = object->AddComponent<kiosk::OpenIE>();
  holder->showPaidui = engine.CreateObject("showPaidui", object);
  holder->showPaidui->SetActive(false);
  holder->ShowPaiduiMsgUI =
      engine.CreateObject("ShowPaiduiMsgUI", holder->showPaidui)->AddComponent<engine::ui::Text>();
  GameObject* privacy = engine.CreateObject("myIE", object);
  holder->myIE = privacy->AddComponent<engine::ui::Text>();
  const engine::WeakRef<kiosk::OpenIE> ref = holder->GetWeakRef<kiosk::OpenIE>();
  privacy->AddComponent<engine::ui::Button>()->onClick.AddListener([ref] {
    if (kiosk::OpenIE* h = ref.Get()) h->OnClickOpenIE();
  });
  holder->deviceidText = engine.CreateObject("deviceid", object)->AddComponent<engine::ui::Text>();
}

namespace {

// The faces of the category tabs, by category number; 1 is the two-player category and the
// last tab, which has no game list, opens the customer-service panel.
constexpr const char* kCategoryNames[] = {"热门推荐", "双人同玩", "动作格斗", "射击枪战", "赛车竞速",
                                          "体育运动", "冒险解谜", "休闲益智", "角色扮演", "策略战棋",
                                          "音乐节奏", "经典怀旧", "新游上架", "联系客服"};
static_assert(std::size(kCategoryNames) == kiosk::GameNetwork::kCategoryCount + 1);

}  // namespace

void AddCategoryMenu(Engine& engine, engine::GameObject* parent, kiosk::ShowUserInfo* panel) {
  engine::GameObject* menu = engine.CreateObject("CategoryMenu", parent);
  const engine::WeakRef<kiosk::ShowUserInfo> ref = panel->GetWeakRef<kiosk::ShowUserInfo>();
  for (int i = 0; i <= kiosk::GameNetwork::kCategoryCount; ++i) {
    // The tab's face takes the pointer; the panel colours the marker and the label and shows
    // the highlight plate of the selected tab.
    engine::GameObject* tab = engine.CreateObject("Category" + std::to_string(i), menu);
    tab->AddComponent<engine::ui::Image>();
    kiosk::Game_switch entry;
    entry.BackgroundImg = engine.CreateObject("Selected", tab)->AddComponent<engine::ui::Image>();
    entry.img = engine.CreateObject("Marker", tab)->AddComponent<engine::ui::Image>();
    entry.txt1 = engine.CreateObject("Label", tab)->AddComponent<engine::ui::Text>();
    entry.txt1->text = kCategoryNames[i];
    entry.btn = tab->AddComponent<engine::ui::Button>();
    // The panel steps one category back from the number it is given, so tab i passes i + 1.
    entry.btn->onClick.AddListener([ref, i] {
      if (kiosk::ShowUserInfo* p = ref.Get()) p->OnClickDouble(i + 1);
    });
    panel->btnGameAll.push_back(entry);
  }
}

void RegisterResources(Engine& engine) {
  engine::Resources& res = engine.resources();
  // The kiosk's own sounds; a missing file leaves a silent clip, so the screens work all the same.
  const std::filesystem::path sounds = KIOSK_SOUNDS_DIR;
  for (const char* clip : {"gameover0", "gameover1", "paystart", "start", "close", "select"}) {
    std::shared_ptr<engine::AudioClip> loaded =
        engine::AudioClip::Load(clip, sounds / (std::string(clip) + ".wav"));
    res.Add<engine::AudioClip>(clip, loaded ? loaded : std::make_shared<engine::AudioClip>(clip, 1.5));
  }
  res.Add<engine::Template>("Background", std::make_shared<engine::Template>([](GameObject& root) {
    // Over the whole screen, behind the carousel.
    auto* rect = root.AddComponent<engine::RectTransform>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    // The screen's own ground, so that fading it out and in on every change of tile shows
    // nothing.
    root.AddComponent<engine::ui::Image>()->color = kScreenGround;
  }));
  RegisterCarouselTemplates(engine);
  RegisterDemoTemplates(engine);
}

}  // namespace scenes
