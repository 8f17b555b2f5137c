// A kiosk on virtual time with the scenes the session road passes through, a recording host
// and a scripted backend, for tests of polling and launching.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/media/audio.h"
#include "engine/engine.h"
#include "engine/platform/host_activity.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/recording_host.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/OpenIE.h"
#include "kiosk/QR2.h"
#include "kiosk/ShowUserInfo.h"
#include "kiosk/testing/catalogue_fixture.h"
#include "kiosk/testing/kiosk_fixture.h"
#include "relays/JoystickInput.h"

namespace kiosk::testing {

// Adds scripted answers and four scenes to the base fixture. A test sets poll_answer,
// catalogue_answer or carousel_scene, then moves the clock or changes the scene; the transport
// handler and the scene builders read these fields when they run, so a change acts on what comes
// after it.
class SessionFixture : public KioskFixture {
 protected:
  struct SceneOptions {
    // By default a scene has the user panel and neither the queue panel nor the payment popup.
    bool panel = true;
    bool queue_panel = false;
    bool pay_popup = false;
  };

  void SetUp() override {
    // The base goes first: it resets the shared state and sets the server addresses, which have to
    // be in place before the network component is created below.
    KioskFixture::SetUp();
    JoystickInput::isShowHelp = false;
    engine::AudioJournal::Clear();
    // One handler answers every request, checked in order by a part of the address. It reads the
    // optional answers at the time of the call, so a test can replace them while the kiosk runs.
    net().RespondWith([this](const engine::TransportRequest& r)
                          -> std::optional<engine::testing::FakeResponse> {
      // With no poll answer set, a poll falls through to the empty object at the end.
      if (r.url.find("api-business/wx/gameuserinfo") != std::string::npos && poll_answer) {
        return *poll_answer;
      }
      if (r.url.find("api-business/wx/gameinfo") != std::string::npos) {
        // No catalogue unless a test asks for one: its media queue would start a poll chain.
        return catalogue_answer ? *catalogue_answer : engine::testing::FakeResponse::Never();
      }
      return engine::testing::FakeResponse::Ok("{}");
    });
    for (const char* name : {"Welcome", "Main", "Game", "browse"}) {
      // The name is captured by value; it points to a string literal, so it stays valid whenever
      // the scene is built later.
      engine().RegisterScene(name, -1, [this, name](engine::Engine& e) { BuildScene(e, name); });
    }
    engine().LoadSceneNow("Main");
    network = engine().CreateObject("GameNetwork")->AddComponent<GameNetwork>();
    // One frame lets the new component do its first-frame work before the test body starts.
    engine().RunFrames(1);
  }
  void TearDown() override {
    KioskFixture::TearDown();
    JoystickInput::isShowHelp = false;
  }

  void BuildScene(engine::Engine& e, const std::string& name) {
    // Only "Game" and "browse" follow carousel_scene; "Welcome" and "Main" are built with the
    // defaults. Set the options before going to the scene, since they are read while it is built.
    const SceneOptions& o = name == "Game" || name == "browse" ? carousel_scene : SceneOptions{};
    if (o.panel) {
      // The panel's object takes its name from the host bridge's constant, so both sides keep
      // using the same name.
      engine::GameObject* object = e.CreateObject(engine::HostBridge::kCallbackObjectName);
      auto* panel = object->AddComponent<ShowUserInfo>();
      panel->ExitDialog = e.CreateObject("ExitDialog", object);
      panel->ExitDialog->SetActive(false);
      panel->surplusTime = e.CreateObject("surplusTime", object)->AddComponent<engine::ui::Text>();
      panel->surplusTime->text = "12分钟";
      panel->myObject = {e.CreateObject("part", object)};
      panel->audioSource = object->AddComponent<engine::AudioSource>();
      panel->audioGameOver = {std::make_shared<engine::AudioClip>("warning0", 2.0),
                              std::make_shared<engine::AudioClip>("warning1", 2.0)};
      e.CreateObject("Background");
    }
    if (o.queue_panel) {
      engine::GameObject* object = e.CreateObject("OpenIE");
      auto* queue = object->AddComponent<OpenIE>();
      queue->showPaidui = e.CreateObject("showPaidui", object);
      queue->showPaidui->SetActive(false);
      queue->ShowPaiduiMsgUI = e.CreateObject("msg", object)->AddComponent<engine::ui::Text>();
    }
    if (o.pay_popup) {
      engine::GameObject* object = e.CreateObject("QR2");
      auto* pay = object->AddComponent<QR2>();
      pay->audioSource = object->AddComponent<engine::AudioSource>();
      pay->audioClipStart = std::make_shared<engine::AudioClip>("pay", 1.0);
      pay->QRObject = e.CreateObject("QRObject", object);
      pay->QRObject->SetActive(false);
      pay->QRSelectObject = {e.CreateObject("local", object), e.CreateObject("other", object)};
    }
  }

  void GoToScene(const std::string& name) {
    engine().LoadScene(name);
    // The scene change is carried out by the frame loop, so one frame has to run before the name
    // is checked. A failed ASSERT leaves only this helper, and the calling test goes on.
    engine().RunFrames(1);
    ASSERT_EQ(engine().ActiveSceneName(), name);
  }

  // A poll answer with a running session that ends `seconds_left` from now.
  static std::string SessionAnswer(int64_t end_time, const std::string& extra = "") {
    // end_time is written as given, as a number, while isKill and id are strings. The extra text
    // lands inside "result" right after the id, so it must begin with a comma, for example
    // ,"sex":"1".
    return R"({"code":0,"result":{"begintime":"2026-01-01 10:00","headimgurl":"https://media.test/h.png",)"
           R"("nickname":"Ann","openid":"oid-1","endTime":)" +
           std::to_string(end_time) + R"(,"isKill":"false","id":"57")" + extra + "}}";
  }
  // Serves `catalogue` (games without videos, so the poll starts with it) and waits until the
  // catalogue is published.
  void LoadCatalogue(nlohmann::json catalogue) {
    // The catalogue was taken by value, so blanking the videos does not touch the caller's copy.
    for (auto& game : catalogue) {
      game["gamevideo"] = "";
      game["smallgamevideo"] = "";
    }
    catalogue_answer = engine::testing::FakeResponse::Ok(catalogue.dump());
    // Drops a delayed fetch that is still waiting, so it does not follow the direct call below.
    // The answer is set before either step, because the call may send its request at once.
    network->CancelInvoke("GetGameInfo");
    network->CallMethod("GetGameInfo");
    // Stops as soon as the list is filled and gives up after 100 frames; the assertion then tells
    // the two endings apart.
    for (int i = 0; i < 100 && GameNetwork::myCustomGameTypeList.empty(); ++i) engine().RunFrames(1);
    ASSERT_FALSE(GameNetwork::myCustomGameTypeList.empty());
  }
  void AnswerPolls(const std::string& body) {
    // Stays in force for later polls until a test sets another body.
    poll_answer = engine::testing::FakeResponse::Ok(body);
  }
  int64_t Now() { return GameNetwork::GetNowTime(); }

  std::vector<engine::testing::FakeTransport::SentRequest> Sent(const std::string& path) {
    // The server address already ends in a slash, so the path must not begin with one.
    return net().RequestsTo(std::string(kTestServer) + path);
  }
  // Looked up on each call, because a scene change replaces the panel and a kept pointer would
  // dangle.
  ShowUserInfo* Panel() { return engine().FindComponent<ShowUserInfo>(); }

  std::optional<engine::testing::FakeResponse> poll_answer;
  std::optional<engine::testing::FakeResponse> catalogue_answer;
  SceneOptions carousel_scene;
  GameNetwork* network = nullptr;
};

}  // namespace kiosk::testing
