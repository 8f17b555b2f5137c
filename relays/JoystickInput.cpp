#include "relays/JoystickInput.h"

#include <exception>
#include <string>

#include "engine/engine.h"
#include "engine/core/log.h"
#include "engine/media/audio.h"
#include "engine/platform/json_text.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/QR2.h"
#include "kiosk/ShowUserInfo.h"

namespace kiosk {

namespace {

bool IsCarouselBrowse(const std::string& scene) { return scene == "browse" || scene == "Main"; }

}  // namespace

JoystickInput::JoystickInput() {
  RegisterMethod("showBtn", [this] { showBtn(); });
  RegisterMethod("IsGoTObrowse", [this] { IsGoTObrowse(); });
}

std::string JoystickInput::DescribeFields() const {
  return std::string("isShowHelp=") + (isShowHelp ? "true" : "false");
}

void JoystickInput::OnFirstFrame() {
  ShowHelp(isShowHelp);
  if (GetEngine().ActiveSceneName() == "Main") {
    CancelInvoke("IsGoTObrowse");
    Invoke("IsGoTObrowse", 300.0);
  }
}

bool JoystickInput::HelpShown() const { return helpImage != nullptr && helpImage->ActiveSelf(); }
bool JoystickInput::HelpHidden() const { return helpImage != nullptr && !helpImage->ActiveSelf(); }
bool JoystickInput::QuitPanelShown() const { return appQuit != nullptr && appQuit->ActiveSelf(); }
bool JoystickInput::ExitDialogShown() const {
  return showUserInfo != nullptr && showUserInfo->ExitDialog != nullptr &&
         showUserInfo->ExitDialog->ActiveSelf();
}

void JoystickInput::PlaySelect() {
  if (audioClipSelect != nullptr && audioSource != nullptr) audioSource->PlayOneShot(audioClipSelect);
}

void JoystickInput::ButtonUp(const std::string& name) {
  engine::Log::Info("myButtonUp = " + name);
  RunIskeyboard(name, true);
  HideCloseWin();
  const std::string& scene = GetEngine().ActiveSceneName();
  if (name == "Up") {
    UpDP = false;
    OnClickUp();
  } else if (name == "Dp") {
    DownDP = false;
    OnClickDp();
  } else if (name == "Lp") {
    LeftDP = false;
    OnClickLp();
  } else if (name == "Rp") {
    RightDP = false;
    OnClickRp();
  } else if (name == "A") {
    A = false;
    if (showUserInfo != nullptr && (helpImage == nullptr || (HelpHidden() && !ExitDialogShown()))) {
      OnClickStart();
    }
  } else if (name == "B") {
    B = false;
    if (!HelpShown()) OnClickBack("B");
  } else if (name == "Y") {
    Y = false;
    if (IsCarouselBrowse(scene) && QuitPanelShown()) {
      if (GameNetwork::isTVBOX) {
        GetEngine().LoadScene(0);
      } else {
        GetEngine().Quit();
      }
    } else if (appQuit == nullptr) {
      if (scene == "browse") {
        OnClicY();
      } else if (showUserInfo == nullptr || scene != "Game" || HelpShown()) {
        ShowHelp(false);
      } else if (ExitDialogShown()) {
        ExitGameOK();
      }
    }
  } else if (name == "X") {
    X = false;
    if (HelpHidden()) ExitGameNo();
    if (IsCarouselBrowse(scene) && QuitPanelShown()) appQuit->SetActive(false);
  } else if (name == "LB") {
    BeginSetAudioVolume(1);
    LB = false;
  } else if (name == "RB") {
    BeginSetAudioVolume(0);
    RB = false;
  } else if (name == "SELECT") {
    SELECT = false;
  } else if (name == "START") {
    START = false;
  }
}

void JoystickInput::OnClickUp() { CategoryStep(-1); }
void JoystickInput::OnClickDp() { CategoryStep(+1); }

void JoystickInput::CategoryStep(int direction) {
  try {
    const std::string& scene = GetEngine().ActiveSceneName();
    if (scene != "Game" && scene != "browse") return;
    ShowUserInfo* panel = GetEngine().FindComponent<ShowUserInfo>();
    if (panel == nullptr) {
      // Without the menu there is no length to wrap at: a step up can only lower the index.
      if (direction > 0 || GameNetwork::isDoules <= 0) return;
      --GameNetwork::isDoules;
    } else {
      const int n = static_cast<int>(panel->btnGameAll.size());
      if (n < 1) return;  // no category to step to
      int& index = GameNetwork::isDoules;
      if (direction < 0) {
        index = index > 0 ? index - 1 : n - 1;
      } else {
        index = index < n - 1 ? index + 1 : 0;
      }
    }
    initList(panel);
    HideQR();
  } catch (const std::exception&) {
    // A step that fails part-way keeps what it did; input handling goes on.
  }
}

void JoystickInput::initList(ShowUserInfo* panel) {
  PlaySelect();
  if (panel == nullptr) return;
  panel->initLeftMenu();
  if (vantrelle_Scroll == nullptr) return;  // no strip to rebuild or select in
  RestartStrip();
  if (!IsInvoking("showBtn")) Invoke("showBtn", 1.0);
}

void JoystickInput::OnClickLp() {
  try {
    if (vantrelle_Scroll == nullptr) return;
    StripPrevious();
    HideQR();
  } catch (const std::exception&) {
  }
}

void JoystickInput::OnClickRp() {
  try {
    if (vantrelle_Scroll == nullptr) return;
    StripNext();
    HideQR();
  } catch (const std::exception&) {
  }
}

void JoystickInput::OnClickStart() {
  try {
    if (vantrelle_Scroll == nullptr) return;
    ClickSelectedTile();
  } catch (const std::exception&) {
  }
}

void JoystickInput::OnClickBack(const std::string& /*key*/) {
  const std::string& scene = GetEngine().ActiveSceneName();
  if (appQuit == nullptr) {
    if (scene == "browse") {
      GetEngine().LoadScene("Main");
    } else if (scene == "Game") {
      GameNetwork::ExitGame(this);
    }
  } else if (IsCarouselBrowse(scene) && !appQuit->ActiveSelf()) {
    appQuit->SetActive(true);
  }
}

void JoystickInput::OnClicY() {
  if (GetEngine().ActiveSceneName() == "Main") GetEngine().LoadScene("browse");
}

void JoystickInput::ExitGameOK() {
  if (showUserInfo == nullptr || HelpShown()) return;
  try {
    showUserInfo->OnClickCancellation();
    PlaySelect();
  } catch (const std::exception&) {
  }
}

void JoystickInput::ExitGameNo() {
  try {
    if (showUserInfo == nullptr) return;
    if (showUserInfo->ExitDialog != nullptr) showUserInfo->ExitDialog->SetActive(false);
    PlaySelect();
  } catch (const std::exception&) {
  }
}

void JoystickInput::ShowHelp(bool show) {
  try {
    if (helpImage == nullptr) return;
    isShowHelp = show;
    helpImage->SetActive(show);
  } catch (const std::exception&) {
  }
}

void JoystickInput::RunIskeyboard(const std::string& key, bool apply) {
  if (GameNetwork::isFirstLogin && apply && GetEngine().ActiveSceneName() == "Main" &&
      engine::Trim(key) != "SELECT") {
    GetEngine().LoadScene("browse");
  }
}

void JoystickInput::HideCloseWin() {
  if (GameNetwork::isResertSystem && GetEngine().ActiveSceneName() == "Main") {
    GetEngine().LoadScene("browse");
  }
}

void JoystickInput::HideQR() {
  for (QR2* pay : GetEngine().FindComponents<QR2>()) {
    if (!pay->IsActiveAndEnabled()) continue;
    if (pay->QRObject != nullptr) pay->QRObject->SetActive(false);
    return;
  }
}

void JoystickInput::IsGoTObrowse() { GetEngine().LoadScene("browse"); }

}  // namespace kiosk
