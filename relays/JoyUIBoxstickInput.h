// The launcher menu of a set-top box: up to eight entries worked with the remote or a gamepad.
// Entry 0 opens this application's kiosk screens (scene "welcome"); entries 1 to 7 start other
// installed applications through the host, each after a 3 s launch hint. The menu table comes
// from the backend once the set-top-box version check finds the versions equal.
//
//   // scene builder of the launcher, inside a CreationBatch
//   auto* menu = object->AddComponent<kiosk::JoyUIBoxstickInput>();
//   menu->button = {entry0, entry1, ...};        // position order; 1 to 12 buttons
//   menu->normalColor = engine::Color{0.6f, 0.6f, 0.6f, 1};
//   menu->tips = {first_run_tip, hint_other_apps, hint_first_entries};
//   menu->tip0Text = countdown;  menu->timeTextObj = banner;  menu->timeText = banner_text;
//   ...
//   menu->OnClickDp();       // next entry, wrapping; nothing while a tip or hint shows
//   menu->OnClickOpenApp();  // confirm
//
// States: idle; first-run tip (shown at the first creation in a process, counting 9 to 1, a
// confirm closes it early); launch hint (3 s, input ignored, then the start or "welcome");
// offline banner (a restart asked of the host; checked once a second, and once the network is
// back the banner goes and the version check runs again). A version file that stays unreadable
// while the network is up is asked for again after 1, 2, 4 ... 60 s, and the restart is asked
// for once in such a spell of failures.
//
// A gamepad relay (GamepadRelay): its own gamepad action set, enabled while the menu is enabled.
//
// Lifetime and threading: a scene component, main thread only. The scene-set references point
// into the same scene. The delayed calls ("Close0Tips", "RunApk", "OnClickGoto0"), the routines
// (version check, update download, tip picture) and the menu request's answer end with the
// component. `UIMenu` and `isFirst` are class-wide and survive scene loads.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/net/http_client.h"
#include "engine/ui/color.h"
#include "engine/ui/ui_button.h"
#include "kiosk/RetryWait.h"
#include "relays/GamepadRelay.h"
#include "relays/UIGameInfo.h"

namespace engine {
class GameObject;
namespace ui {
class Text;
}
}  // namespace engine

namespace kiosk {

class JoyUIBoxstickInput : public GamepadRelay<JoyUIBoxstickInput> {
 public:
  static constexpr int kMaxButtons = 12;
  static constexpr int kOpenablePositions = 8;  // 0 to 7
  static constexpr double kHintSeconds = 3.0;
  static constexpr int kRestartDelayMs = 120000;
  static constexpr int kTipCountdownStart = 10;
  // A menu of eight entries is a few hundred bytes; a larger answer is refused.
  static constexpr size_t kMaxMenuAnswerBytes = 64 * 1024;
  static constexpr const char* kOfflineText = "未联网，联网后可用！（注：机顶盒用遥控器操作）";

  // --- set in the scene ---
  std::vector<engine::ui::Button*> button;
  engine::Color normalColor = engine::Color::White();
  std::vector<engine::GameObject*> tips;  // 0: first-run tip; 1, 2: launch hints
  engine::ui::Text* tip0Text = nullptr;
  engine::GameObject* timeTextObj = nullptr;  // the offline banner
  engine::ui::Text* timeText = nullptr;

  static inline std::map<int, UIGameInfo> UIMenu;

  static UIGameInfo SetUIGameInfo(int id, const std::string& name, const std::string& packageName,
                                  const std::string& path, int code, int businessid);

  // Navigation: previous / next position, wrapping; nothing while a tip or hint shows.
  void OnClickUp();
  void OnClickLp();
  void OnClickDp();
  void OnClickRp();
  // Confirm: closes the first-run tip, does nothing while a hint shows, else opens the entry.
  void OnClickOpenApp();
  void OnClickGoto0();
  void OnClickGoto1() { GotoEntry(1); }
  void OnClickGoto2() { GotoEntry(2); }
  void OnClickGoto3() { GotoEntry(3); }
  void OnClickGoto4() { GotoEntry(4); }
  void OnClickGoto5() { GotoEntry(5); }
  void OnClickGoto6() { GotoEntry(6); }
  void OnClickGoto7() { GotoEntry(7); }
  bool GetIstips() const;
  void OnClickQuit();

  // The release of a gamepad button, by button name; no log line, no first-login or
  // post-session rule. Stick steps are the skeleton's, without a step of their own.
  void ButtonUp(const std::string& name);

  int SelectedPosition() const { return buttonCount; }
  const std::string& TipPictureUrl() const { return imageUrl; }
  static bool TipShownInThisProcess() { return isFirst; }
  static void ResetSharedStateForTesting();

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  std::string DescribeFields() const override;

 private:
  void GotoEntry(int position);
  void RunApk();
  void initBtn();
  void StepBy(int delta);
  void ShowOffline();
  void OnVersionFileUnreadable();
  void HideOffline();
  void SetTip(size_t index, bool shown);
  bool TipShown(size_t index) const;
  bool HintShown() const { return TipShown(1) || TipShown(2); }
  void HideAllTips();
  void StartVersionCheck();
  void LoadUIMenu();
  void OnMenuAnswer(engine::HttpRequestState state, const std::string& body);
  engine::Routine GetVersion();
  engine::Routine DownloadAndPlayApk(std::string videoUrl);
  void Close0Tips();
  engine::Routine LoadImage();
  bool IsConnectedToInternet();
  std::string GetAndroidPackageName();

  std::array<engine::ui::ColorBlock, kMaxButtons> originalColors{};
  int buttonCount = 0;
  int num = kTipCountdownStart;
  std::string imageUrl;
  const std::string msg = kOfflineText;
  float lastExecutionTime = 0;
  engine::RoutineHandle versionCheck;
  // The version file's failures in a row: when it may be asked for again, and whether this
  // spell has asked for its restart.
  RetryWait versionWait{1.0, 60.0};
  double versionRetryAt = 0;
  bool versionRestartAsked = false;
  static inline bool isFirst = false;
};

}  // namespace kiosk
