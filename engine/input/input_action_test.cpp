#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/input/input_action.h"
#include "engine/input/input_system.h"
#include "engine/testing/test_engine.h"

namespace engine::input {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One action of each kind the engine offers, on controls of all three devices.
constexpr const char* kAsset = R"({
  "name": "Test",
  "maps": [
    {"name": "Play", "id": "m1", "actions": [
      {"name": "jump", "type": "Button", "id": "a1", "expectedControlType": "Button",
       "processors": "", "interactions": "", "initialStateCheck": false},
      {"name": "fire", "type": "Button", "id": "a2", "expectedControlType": "Button",
       "initialStateCheck": false},
      {"name": "move", "type": "Value", "id": "a3", "expectedControlType": "Stick",
       "initialStateCheck": true},
      {"name": "throttle", "type": "Value", "id": "a4", "expectedControlType": "Button",
       "initialStateCheck": true},
      {"name": "menu", "type": "PassThrough", "id": "a5", "expectedControlType": "Button",
       "initialStateCheck": false},
      {"name": "ok", "type": "Button", "id": "a6", "expectedControlType": "Button",
       "initialStateCheck": false},
      {"name": "wheel", "type": "Value", "id": "a7", "expectedControlType": "",
       "initialStateCheck": true}
    ], "bindings": [
      {"name": "", "id": "b1", "path": "<Gamepad>/buttonSouth", "interactions": "",
       "processors": "", "groups": "", "action": "jump", "isComposite": false,
       "isPartOfComposite": false},
      {"id": "b2", "path": "<Keyboard>/space", "action": "fire"},
      {"id": "b3", "path": "<Gamepad>/leftStick", "action": "move"},
      {"id": "b4", "path": "<Gamepad>/rightTrigger", "action": "throttle"},
      {"id": "b5", "path": "<Gamepad>/select", "action": "menu"},
      {"id": "b6", "path": "<Keyboard>/enter", "action": "ok"},
      {"id": "b7", "path": "<Keyboard>/numpadEnter", "action": "ok"},
      {"id": "b8", "path": "<Mouse>/scroll", "action": "wheel"}
    ]},
    {"name": "Other", "id": "m2", "actions": [
      {"name": "jump", "type": "Button", "id": "a8", "initialStateCheck": false}
    ], "bindings": [{"id": "b9", "path": "<Gamepad>/buttonSouth", "action": "jump"}]}
  ],
  "controlSchemes": []
})";

// Only a performed event carries its value, as in "jump performed 1". The value is read as a float
// first; a 2D control answers that with InputError, and the catch reads it as a vector instead.
std::string Describe(const CallbackContext& context) {
  static const char* const kPhases[] = {"started", "performed", "canceled"};
  std::string text = context.Action().Name() + " " + kPhases[static_cast<int>(context.Phase())];
  if (context.Phase() != ActionPhase::kPerformed) return text;
  try {
    return text + fmt::format(" {:g}", context.ReadValue<float>());
  } catch (const InputError&) {
    glm::vec2 v = context.ReadValue<glm::vec2>();
    return text + fmt::format(" ({:g},{:g})", v.x, v.y);
  }
}

class InputActionTest : public ::testing::Test {
 protected:
  // Install() comes first because Fresh() already steps the engine and relies on its hook to run
  // an update.
  InputActionTest() {
    InputSystem::Install(*engine_);
    Fresh();
  }
  ~InputActionTest() override {
    asset_.reset();
    system().Reset();
  }

  static InputSystem& system() { return InputSystem::Instance(); }

  // New devices at rest and a new asset whose map "Play" is enabled and whose every event is
  // written to the log.
  void Fresh() {
    asset_.reset();
    system().Reset();
    pad_ = &system().AddGamepad();
    keys_ = &system().AddKeyboard();
    mouse_ = &system().AddMouse();
    asset_ = InputActionAsset::FromJson(kAsset);
    for (const auto& map : asset_->Maps()) {
      for (const auto& action : map->Actions()) {
        for (ActionEvent* event : {&action->Started(), &action->Performed(), &action->Canceled()}) {
          event->Add([this, map = map.get()](const CallbackContext& context) {
            // Events of "Play" are logged bare and those of another map with its name in front, so
            // a stray event would show up as "Other.jump started".
            log_.push_back((map->Name() == "Play" ? "" : map->Name() + ".") + Describe(context));
          });
        }
      }
    }
    // This step uses up the initial check that enabling asks for and the re-evaluation that
    // Reset() asks for while the controls are at rest, so the first step of a test shows only the
    // test's own changes.
    play().Enable();
    engine_->Step();
    log_.clear();
  }

  InputActionMap& play() { return asset_->FindMap("Play"); }
  // Each call returns what was logged since the previous one, so successive expectations don't
  // overlap.
  std::vector<std::string> TakeLog() { return std::exchange(log_, {}); }

  testing::TestEngine engine_;
  std::unique_ptr<InputActionAsset> asset_;
  Gamepad* pad_ = nullptr;
  Keyboard* keys_ = nullptr;
  Mouse* mouse_ = nullptr;
  std::vector<std::string> log_;
};

// A scripted run on fresh devices. The devices come in as arguments because Fresh() replaces them
// before each case; a reference captured when the table is built would dangle.
struct ScriptCase {
  std::string name;
  // One entry per frame: the changes made before that frame's input update.
  std::vector<std::function<void(Gamepad&, Keyboard&, Mouse&)>> frames;
  std::vector<std::string> expected;
};

TEST_F(InputActionTest, EventRulesOfTheThreeActionTypes) {
  using G = Gamepad&;
  using K = Keyboard&;
  using M = Mouse&;
  // In the analog case 0.4 leaves rest and starts, 0.6 is past the press point of 0.5 and
  // performs, the second 0.4 is still above the release point of 0.375 and reports nothing, and
  // 0.3 cancels. The stick at (0.1,0) has length 0.1, inside the rest zone of 0.125. Repeating
  // (0.5,0.5) is no change and gives no second event. In the scroll case (0,-1) takes the place of
  // the reset to zero, so no cancel comes between the two performed events.
  const std::vector<ScriptCase> cases = {
      {"button press and release",
       {[](G g, K, M) { g.Press("buttonSouth"); }, [](G, K, M) {},
        [](G g, K, M) { g.Release("buttonSouth"); }},
       {"jump started", "jump performed 1", "jump canceled"}},
      {"press and release within one frame",
       {[](G, K k, M) { k.Press("space"); k.Release("space"); }},
       {"fire started", "fire performed 1", "fire canceled"}},
      {"pass-through reports press and release as performed",
       {[](G g, K, M) { g.Press("select"); }, [](G g, K, M) { g.Release("select"); }},
       {"menu performed 1", "menu performed 0"}},
      {"stick: every position, canceled at the centre",
       {[](G g, K, M) { g.SetStick("leftStick", {0.0f, -1.0f}); },
        [](G g, K, M) { g.SetStick("leftStick", {0.5f, 0.5f}); },
        [](G g, K, M) { g.SetStick("leftStick", {0.5f, 0.5f}); },
        [](G g, K, M) { g.SetStick("leftStick", {0.0f, 0.0f}); }},
       {"move started", "move performed (0,-1)", "move performed (0.5,0.5)", "move canceled"}},
      {"stick inside its rest zone reports nothing",
       {[](G g, K, M) { g.SetStick("leftStick", {0.1f, 0.0f}); }},
       {}},
      {"slow trigger squeeze",
       {[](G g, K, M) { g.SetAxis("rightTrigger", 0.2f); },
        [](G g, K, M) { g.SetAxis("rightTrigger", 0.6f); },
        [](G g, K, M) { g.SetAxis("rightTrigger", 0.0f); }},
       {"throttle started", "throttle performed 0.2", "throttle performed 0.6",
        "throttle canceled"}},
      {"analog button: press point and release point",
       {[](G g, K, M) { g.SetButton("buttonSouth", 0.4f); },
        [](G g, K, M) { g.SetButton("buttonSouth", 0.6f); },
        [](G g, K, M) { g.SetButton("buttonSouth", 0.4f); },
        [](G g, K, M) { g.SetButton("buttonSouth", 0.3f); }},
       {"jump started", "jump performed 0.6", "jump canceled"}},
      {"two keys of one action: pressed until both are up",
       {[](G, K k, M) { k.Press("enter"); }, [](G, K k, M) { k.Press("numpadEnter"); },
        [](G, K k, M) { k.Release("enter"); }, [](G, K k, M) { k.Release("numpadEnter"); }},
       {"ok started", "ok performed 1", "ok canceled"}},
      {"changes of one frame report in the order they were made",
       {[](G g, K k, M) { k.Press("space"); g.Press("buttonSouth"); }},
       {"fire started", "fire performed 1", "jump started", "jump performed 1"}},
      {"scroll is a one-frame delta",
       {[](G, K, M m) { m.SetStick("scroll", {0.0f, 1.0f}); },
        [](G, K, M m) { m.SetStick("scroll", {0.0f, -1.0f}); }, [](G, K, M) {}},
       {"wheel started", "wheel performed (0,1)", "wheel performed (0,-1)", "wheel canceled"}},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Some cases end with controls still held, such as space and buttonSouth after the frame-order
    // case; without new devices the next case would start from them.
    Fresh();
    for (const auto& frame : c.frames) {
      frame(*pad_, *keys_, *mouse_);
      engine_->Step();
    }
    EXPECT_EQ(TakeLog(), c.expected);
  }
}

TEST_F(InputActionTest, DisabledMapReportsNothingAndDisablingCancelsWhatIsHeld) {
  // "Other" was never enabled: the shared button reaches only "Play".
  pad_->Press("buttonSouth");
  pad_->Press("select");
  pad_->SetStick("leftStick", {1.0f, 0.0f});
  engine_->Step();
  TakeLog();

  play().Disable();  // reports at once, before any update
  // Disable() sends the cancels itself, in the order of the actions in the map, jump before move.
  // The pass-through action menu is held too but has no cancel to send.
  EXPECT_THAT(TakeLog(), ElementsAre("jump canceled", "move canceled"));
  pad_->Release("buttonSouth");
  pad_->Release("select");
  pad_->SetStick("leftStick", {0.0f, 0.0f});
  engine_->Step();
  EXPECT_THAT(TakeLog(), IsEmpty());
  EXPECT_FALSE(play().FindAction("jump").Enabled());
}

TEST_F(InputActionTest, EnablingLooksAtWhatIsAlreadyHeld) {
  play().Disable();
  // Pressed and applied while the map is disabled, so both controls are already held when Enable()
  // runs.
  pad_->Press("buttonSouth");
  pad_->SetStick("leftStick", {0.0f, 1.0f});
  engine_->Step();
  play().Enable();
  EXPECT_THAT(TakeLog(), IsEmpty());
  engine_->Step();
  // The stick checks its initial state; the button held at enabling is ignored, release too.
  EXPECT_THAT(TakeLog(), ElementsAre("move started", "move performed (0,1)"));
  pad_->Release("buttonSouth");
  engine_->Step();
  EXPECT_THAT(TakeLog(), IsEmpty());
  pad_->Press("buttonSouth");
  engine_->Step();
  EXPECT_THAT(TakeLog(), ElementsAre("jump started", "jump performed 1"));
}

// Keeps a map on while it is enabled, as a relay keeps its action set.
class MapHolder : public Component {
 public:
  InputActionMap* map = nullptr;
  void OnEnable() override { map->Enable(); }
  void OnDisable() override { map->Disable(); }
};

TEST_F(InputActionTest, SceneChangeDropsWhatIsHeld) {
  auto next = InputActionAsset::FromJson(kAsset);  // the next scene's set
  auto pointer = InputActionAsset::FromJson(R"({"name": "P", "maps": [{"name": "Play",
      "actions": [{"name": "point", "type": "Value", "initialStateCheck": true}],
      "bindings": [{"path": "<Mouse>/position", "action": "point"}]}]})");
  for (InputAction* action : next->Actions()) {
    for (ActionEvent* event : {&action->Started(), &action->Performed(), &action->Canceled()}) {
      event->Add([this](const CallbackContext& c) { log_.push_back("next " + Describe(c)); });
    }
  }
  pointer->Actions()[0]->Performed().Add(
      [this](const CallbackContext& c) { log_.push_back("next " + Describe(c)); });
  auto scene = [](InputActionMap& map) {
    return [&map](Engine& e) { e.CreateObject("Relay")->AddComponent<MapHolder>()->map = &map; };
  };
  engine_->RegisterScene("Old", -1, scene(play()));
  engine_->RegisterScene("New", -1, [&](Engine& e) {
    scene(next->FindMap("Play"))(e);
    scene(pointer->FindMap("Play"))(e);
  });
  asset_->FindMap("Other").Enable();  // a set that stays on across the change
  engine_->LoadSceneNow("Old");
  pad_->Press("buttonSouth");
  pad_->Press("select");
  pad_->SetStick("leftStick", {0.0f, 1.0f});
  pad_->SetAxis("rightTrigger", 0.8f);
  keys_->Press("enter");
  mouse_->SetStick("position", {10.0f, 20.0f});
  engine_->Step();
  TakeLog();

  engine_->LoadScene("New");
  engine_->Step();
  engine_->Step();
  // The old set was disabled with its scene and the new one checked what it found: only the
  // pointer, which nobody holds, is reported.
  EXPECT_THAT(TakeLog(), ElementsAre("next point performed (10,20)"));
  pad_->SetStick("leftStick", {0.5f, 0.5f});  // moved on while still held
  engine_->Step();
  pad_->Release("buttonSouth");
  pad_->Release("select");
  pad_->SetStick("leftStick", {0.0f, 0.0f});
  pad_->SetAxis("rightTrigger", 0.0f);
  keys_->Release("enter");
  engine_->Step();
  EXPECT_THAT(TakeLog(), IsEmpty()) << "the releases act nowhere";

  pad_->Press("buttonSouth");
  pad_->SetStick("leftStick", {1.0f, 0.0f});
  engine_->Step();
  EXPECT_THAT(TakeLog(), ElementsAre("Other.jump started", "Other.jump performed 1",
                                     "next jump started", "next jump performed 1",
                                     "next move started", "next move performed (1,0)"))
      << "what is pressed after the change counts";
  engine_.Restart();  // the scene ends with the engine, the button still held
  EXPECT_THAT(TakeLog(), IsEmpty());
}

// A binding names a layout, not a device, so the press on the second pad reaches
// "<Gamepad>/buttonSouth" in both assets. The first asset logs it once because its map "Other"
// stays disabled.
TEST_F(InputActionTest, TwoGamepadsAndTwoAssetsAllReceive) {
  Gamepad& second = system().AddGamepad();
  auto other = InputActionAsset::FromJson(kAsset);
  int other_performed = 0;
  for (const char* map : {"Play", "Other"}) {
    other->FindMap(map).FindAction("jump").Performed().Add(
        [&](const CallbackContext&) { ++other_performed; });
  }
  other->Enable();
  second.Press("buttonSouth");
  engine_->Step();
  EXPECT_THAT(TakeLog(), ElementsAre("jump started", "jump performed 1"));
  EXPECT_EQ(other_performed, 2);  // "Play" and "Other" of the second asset
  EXPECT_TRUE(second.IsPressed("buttonSouth"));
  EXPECT_FALSE(pad_->IsPressed("buttonSouth"));
}

TEST_F(InputActionTest, HandlersAreRemovableAndAFailingHandlerDoesNotStopTheOthers) {
  InputAction& jump = play().FindAction("jump");
  int calls = 0;
  // Stands for the failing handler by asking a button for a 2D value. It is added before the
  // counting one, so a count of 1 shows that the dispatch went on past the exception.
  jump.Performed().Add([](const CallbackContext& context) { context.ReadValue<glm::vec2>(); });
  ActionEvent::HandlerId id = jump.Performed().Add([&](const CallbackContext&) { ++calls; });
  pad_->Press("buttonSouth");
  engine_->Step();
  EXPECT_EQ(calls, 1);
  jump.Performed().Remove(id);
  // The button has to come up first: setting a pressed button to 1 again is no change and would
  // raise no event with or without Remove().
  pad_->Release("buttonSouth");
  engine_->Step();
  pad_->Press("buttonSouth");
  engine_->Step();
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(jump.ReadValue<float>(), 1.0f);
  EXPECT_THROW(play().FindAction("move").ReadValue<float>(), InputError);
}

// The fixture's log handler was added earlier, so "jump started" is logged before Disable() sends
// "jump canceled" from inside the event. No performed follows, and the space press later in the
// same batch finds the map disabled, so "fire" stays silent.
TEST_F(InputActionTest, AHandlerMayDisableTheMapMidEvent) {
  play().FindAction("jump").Started().Add([this](const CallbackContext&) { play().Disable(); });
  pad_->Press("buttonSouth");
  keys_->Press("space");
  engine_->Step();
  EXPECT_THAT(TakeLog(), ElementsAre("jump started", "jump canceled"));
}

// A map lookup that finds nothing throws, while the asset's FindAction() returns null unless its
// second argument is true. It takes an id or "map/action", which tells the two jump actions apart.
// Names are case-sensitive.
TEST_F(InputActionTest, LookupsByNameAndId) {
  EXPECT_EQ(&asset_->FindMap("Other"), asset_->Maps()[1].get());
  EXPECT_EQ(asset_->FindAction("a3"), &play().FindAction("move"));
  EXPECT_EQ(asset_->FindAction("Other/jump"), asset_->Maps()[1]->Actions()[0].get());
  EXPECT_EQ(asset_->FindAction("nothing"), nullptr);
  EXPECT_THROW(asset_->FindAction("nothing", true), InputError);
  EXPECT_THROW(asset_->FindMap("Gameplay"), InputError);
  EXPECT_THROW(play().FindAction("Jump"), InputError);
  EXPECT_EQ(asset_->Bindings().size(), 9u);
}

// The exceptions come from the calls themselves, with no update in between. Paths must match in
// full, so one extra letter is refused.
TEST_F(InputActionTest, DevicesRefuseUnknownControlsAndWrongKinds) {
  EXPECT_THROW(pad_->Press("buttonSouthx"), InputError);
  EXPECT_THROW(pad_->Press("leftStick"), InputError);
  EXPECT_THROW(pad_->SetStick("rightTrigger", {1.0f, 0.0f}), InputError);
  EXPECT_THROW(keys_->ReadVector("space"), InputError);
  EXPECT_EQ(system().keyboard(), keys_);
}

TEST(InputActionAssetTest, BadTextsAreRefused) {
  // Wraps one action list and one binding list in a small asset with a single map, so a case
  // spells out only the part it gets wrong.
  auto text = [](const std::string& action, const std::string& binding) {
    return R"({"name": "T", "maps": [{"name": "M", "actions": [)" + action +
           R"(], "bindings": [)" + binding + "]}]}";
  };
  const std::string ok_action = R"({"name": "go", "type": "Button"})";
  const std::string ok_binding = R"({"path": "<Keyboard>/space", "action": "go"})";
  // The unaltered pieces must load first. Otherwise the refusals below could come from the wrapper
  // and not from the piece a case changes.
  ASSERT_NO_THROW(InputActionAsset::FromJson(text(ok_action, ok_binding)));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not JSON", "{\"name\": "},
      {"no maps", R"({"name": "T"})"},
      {"unknown type", text(R"({"name": "go", "type": "Toggle"})", ok_binding)},
      {"duplicate action", text(ok_action + "," + ok_action, ok_binding)},
      {"unknown control", text(ok_action, R"({"path": "<Keyboard>/spaces", "action": "go"})")},
      {"unknown layout", text(ok_action, R"({"path": "<Joystick>/trigger", "action": "go"})")},
      {"bad path", text(ok_action, R"({"path": "Keyboard/space", "action": "go"})")},
      {"binding of no action", text(ok_action, R"({"path": "<Keyboard>/space", "action": "x"})")},
      {"composite",
       text(ok_action, R"({"path": "2DVector", "action": "go", "isComposite": true})")},
      {"interaction", text(R"({"name": "go", "type": "Button", "interactions": "Hold"})",
                           ok_binding)},
  };
  for (const auto& [name, json] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(InputActionAsset::FromJson(json), InputError);
  }
}

}  // namespace
}  // namespace engine::input
