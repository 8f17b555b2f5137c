// The launcher menu, first in the set-top-box profile (build index 0 there): eight entries, the
// first-run tip with its countdown, the two launch hints and the offline banner.
#include <string>

#include "engine/ui/color.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ObjectShake.h"
#include "relays/JoyUIBoxstickInput.h"
#include "relays/JoystickInput.h"
#include "relays/KeyboardUIBoxInput.h"
#include "scenes/SceneBuilders.h"

namespace scenes {

namespace {

using engine::Color;
using engine::Engine;
using engine::GameObject;

// The faces of the entries, in position order; what each starts comes from the menu table.
constexpr const char* kEntryFaces[] = {"游戏大厅", "影视", "音乐", "浏览器",
                                       "应用商店", "设置", "文件管理", "退出"};

engine::ui::Text* AddText(Engine& engine, GameObject* parent, const char* name, std::string text) {
  auto* widget = engine.CreateObject(name, parent)->AddComponent<engine::ui::Text>();
  widget->text = std::move(text);
  return widget;
}

GameObject* AddHidden(Engine& engine, GameObject* parent, const char* name) {
  GameObject* object = engine.CreateObject(name, parent);
  object->SetActive(false);
  return object;
}

}  // namespace

void BuildLauncher(Engine& engine) {
  // Coming back to build index 0 (the carousel relay's way home) finds the session object and
  // the loopback server still kept from the first load: they are not made a second time.
  if (engine.FindComponent<kiosk::GameNetwork>() == nullptr) AddSessionObject(engine);

  GameObject* root = engine.CreateObject("JoyUIBoxstickInput");
  auto* menu = root->AddComponent<kiosk::JoyUIBoxstickInput>();
  root->AddComponent<kiosk::KeyboardUIBoxInput>();  // the remote's keys arrive as keyboard keys
  menu->normalColor = Color{0.55f, 0.58f, 0.66f, 1.0f};

  GameObject* entries = engine.CreateObject("Buttons", root);
  for (int i = 0; i < 8; ++i) {
    GameObject* object = engine.CreateObject("button" + std::to_string(i), entries);
    object->AddComponent<engine::ui::Image>();
    auto* face = object->AddComponent<engine::ui::Button>();
    face->colors.normal = Color{1.0f, 0.86f, 0.2f, 1.0f};  // the selected look
    object->AddComponent<kiosk::ObjectShake>();
    AddText(engine, object, "Text", kEntryFaces[i]);
    menu->button.push_back(face);
  }

  GameObject* tip = AddHidden(engine, root, "uitips");
  tip->AddComponent<engine::ui::Image>();  // gets the downloaded picture
  menu->tip0Text = AddText(engine, tip, "tip0Text", "10");
  GameObject* other_apps = AddHidden(engine, root, "tips1");
  AddText(engine, other_apps, "Text", "正在启动应用，请稍后...");
  GameObject* first_entries = AddHidden(engine, root, "tips2");
  AddText(engine, first_entries, "Text", "正在进入，请稍后...");
  menu->tips = {tip, other_apps, first_entries};

  menu->timeTextObj = AddHidden(engine, root, "timeTextObj");
  menu->timeText = AddText(engine, menu->timeTextObj, "timeText", "");
}

// B in "browse" shows the panel, Y answers it: on a set-top box that loads build index 0, this
// menu; X hides it again. "Game" keeps B for its exit dialog.
void AddLauncherQuitPanel(Engine& engine) {
  auto* relay = engine.FindComponent<kiosk::JoystickInput>();
  if (relay == nullptr) return;
  GameObject* panel = AddHidden(engine, nullptr, "appQuit");
  AddText(engine, panel, "Question", "返回桌面？");
  AddText(engine, panel, "Detail", "将离开游戏大厅，回到机顶盒桌面");
  AddText(engine, panel, "ConfirmKey", "Y  确认");
  AddText(engine, panel, "CancelKey", "X  取消");
  AddText(engine, panel, "RemoteKeys", "遥控器：长按 OK 键确认，长按返回键取消");
  relay->appQuit = panel;
}

}  // namespace scenes
