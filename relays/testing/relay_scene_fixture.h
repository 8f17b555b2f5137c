// A carousel scene built by hand for the relay tests: a session panel with four categories and
// its exit dialog, a pay pop-up, JoystickInput with its sounds on "InputHandler", and on request
// the help picture, the quit panel, KeyboardInput and ChangeMode.
//
//   class MyTest : public kiosk::testing::RelaySceneFixture {};
//   JoystickInput& relay = Load("Game", {.help = true});
//
// The input system is reset around each test. Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/input/input_system.h"
#include "engine/media/audio.h"
#include "engine/platform/host_activity.h"
#include "engine/testing/recording_host.h"
#include "engine/testing/test_engine.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/QR2.h"
#include "kiosk/ShowUserInfo.h"
#include "relays/ChangeMode.h"
#include "relays/JoystickInput.h"
#include "relays/KeyboardInput.h"

namespace kiosk::testing {

using engine::input::InputSystem;

inline std::vector<std::string> Clips() {
  std::vector<std::string> clips;
  for (const engine::AudioPlay& play : engine::AudioJournal::Entries()) clips.push_back(play.clip);
  return clips;
}

struct Options {
  bool panel = true;
  bool help = false;
  bool quit_panel = false;
  bool keyboard = false;     // KeyboardInput beside the gamepad relay
  bool mode_switch = false;  // and ChangeMode after both
};

// One carousel scene by hand: a session panel with four categories and its exit dialog, a pay
// pop-up, the relay with its sounds, and optionally the help picture and the quit panel.
class RelaySceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    GameNetwork::ResetSharedStateForTesting();
    JoystickInput::ResetStateForTesting();
    KeyboardInput::ResetStateForTesting();
    JoystickInput::isShowHelp = false;
    engine::AudioJournal::Clear();
    InputSystem::Instance().Reset();
    InputSystem::Install(*test_engine_);
    engine::HostBridge::SetCurrentActivity(host_);
    for (const char* name : {"Main", "browse", "Game"}) {
      const int build_index = std::string(name) == "browse" ? 0 : -1;
      test_engine_->RegisterScene(name, build_index, [this](engine::Engine& e) { Build(e); });
    }
  }
  void TearDown() override {
    engine::HostBridge::SetCurrentActivity(nullptr);
    InputSystem::Instance().Reset();
    GameNetwork::ResetSharedStateForTesting();
    JoystickInput::ResetStateForTesting();
    KeyboardInput::ResetStateForTesting();
    JoystickInput::isShowHelp = false;
  }

  engine::Engine& engine() { return *test_engine_; }

  JoystickInput& Load(const std::string& scene, Options options = {}) {
    options_ = options;
    engine().LoadSceneNow(scene);
    engine().Step();
    engine::AudioJournal::Clear();
    return *relay_;
  }

  void Build(engine::Engine& e) {
    engine::GameObject* panel_object = e.CreateObject("ShowUserInfo");
    panel_ = nullptr;
    if (options_.panel) {
      panel_ = panel_object->AddComponent<ShowUserInfo>();
      panel_->btnGameAll.resize(4);
      panel_->ExitDialog = e.CreateObject("ExitDialog", panel_object);
      panel_->ExitDialog->SetActive(false);
      panel_->audioSource = panel_object->AddComponent<engine::AudioSource>();
    }
    engine::GameObject* pay_object = e.CreateObject("QR2");
    pay_ = pay_object->AddComponent<QR2>();
    pay_->QRObject = e.CreateObject("QRObject", pay_object);

    engine::GameObject* object = e.CreateObject("InputHandler");
    relay_ = object->AddComponent<JoystickInput>();
    relay_->audioSource = object->AddComponent<engine::AudioSource>();
    relay_->audioClipStart = std::make_shared<engine::AudioClip>("start", 0.2);
    relay_->audioClipclose = std::make_shared<engine::AudioClip>("close", 0.2);
    relay_->audioClipSelect = std::make_shared<engine::AudioClip>("select", 0.2);
    relay_->showUserInfo = panel_;
    if (options_.help) {
      relay_->helpImage = e.CreateObject("HelpImage");
      relay_->helpImage->SetActive(false);
    }
    if (options_.quit_panel) {
      relay_->appQuit = e.CreateObject("AppQuit");
      relay_->appQuit->SetActive(false);
    }
    keys_ = options_.keyboard ? object->AddComponent<KeyboardInput>() : nullptr;
    if (options_.mode_switch) object->AddComponent<ChangeMode>();
  }

  bool DialogOpen() const { return panel_->ExitDialog->ActiveSelf(); }

  engine::testing::TestEngine test_engine_;
  std::shared_ptr<engine::testing::RecordingHost> host_ =
      std::make_shared<engine::testing::RecordingHost>();
  Options options_;
  JoystickInput* relay_ = nullptr;
  KeyboardInput* keys_ = nullptr;
  ShowUserInfo* panel_ = nullptr;
  QR2* pay_ = nullptr;
};

}  // namespace kiosk::testing
