#include "relays/JoystickInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/media/audio.h"
#include "engine/core/engine.h"
#include "engine/testing/test_engine.h"
#include "kiosk/GameNetwork.h"

namespace kiosk {
namespace {

// Without a session panel the step has no menu length: it can lower the index but not wrap.
TEST(JoystickInputTest, CategoryStepWithoutPanelLowersButNeverWraps) {
  struct Case {
    const char* scene;
    int before;
    int after;
    bool sound;
  };
  for (const Case& c : {Case{"Game", 2, 1, true}, Case{"browse", 0, 0, false}, Case{"Main", 2, 2, false}}) {
    SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.before));
    GameNetwork::ResetSharedStateForTesting();
    engine::AudioJournal::Clear();
    engine::testing::TestEngine test_engine;
    JoystickInput* relay = nullptr;
    test_engine->RegisterScene(c.scene, -1, [&relay](engine::Engine& e) {
      engine::GameObject* object = e.CreateObject("InputHandler");
      relay = object->AddComponent<JoystickInput>();
      relay->audioSource = object->AddComponent<engine::AudioSource>();
      relay->audioClipSelect = std::make_shared<engine::AudioClip>("select", 0.2);
    });
    test_engine->LoadSceneNow(c.scene);
    GameNetwork::isDoules = c.before;

    relay->OnClickUp();

    EXPECT_EQ(GameNetwork::isDoules, c.after);
    EXPECT_EQ(engine::AudioJournal::Entries().size(), c.sound ? 1u : 0u);
  }
  GameNetwork::ResetSharedStateForTesting();
}

}  // namespace
}  // namespace kiosk
