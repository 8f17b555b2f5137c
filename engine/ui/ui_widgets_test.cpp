// Widget models together: what the scene dump shows, and how canvas groups reach the widgets
// below them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_canvas_group.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_raw_image.h"
#include "engine/ui/ui_text.h"

namespace engine::ui {
namespace {

TEST(UiWidgetsTest, SceneDumpShowsWhatTheScreenHolds) {
  engine::testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  GameObject* panel = engine.CreateObject("Panel");
  auto* name = engine.CreateObject("nickname", panel)->AddComponent<Text>();
  // The quotes and the line break are there to test escaping in the dump.
  name->text = "玩家 \"one\"\nline two";
  name->color = Color{0, 1, 0, 1};
  auto* head = engine.CreateObject("headimgurl", panel)->AddComponent<Image>();
  // The sprite gets no name of its own here; the dump shows its texture's name.
  head->sprite = std::make_shared<Sprite>(std::make_shared<Texture>(8, 8, "head.png"));
  head->SetEnabled(false);
  auto* code = engine.CreateObject("raw_image_qr_code", panel)->AddComponent<RawImage>();
  code->texture = std::make_shared<Texture>(256, 256, "QR code");
  auto* pay = engine.CreateObject("pay", panel)->AddComponent<Button>();
  pay->onClick.AddListener([] {});
  pay->interactable = false;

  const std::string dump = engine.DumpScenes();
  // In a raw string the backslashes are literal, so this expects the line break to appear as a
  // backslash and an n. The single space before "color" also shows that a normal font style adds
  // no word.
  EXPECT_NE(dump.find(R"(text="玩家 \"one\"\nline two" fontSize=14 color=(0, 1, 0, 1))"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find(R"(<engine::ui::Image> [disabled] sprite="head.png")"), std::string::npos)
      << dump;
  EXPECT_NE(dump.find(R"(texture="QR code" 256x256)"), std::string::npos) << dump;
  // The button's colour is never set here, so the dimmed (0.7, 0.7, 0.7, 0.5) goes with it not
  // being interactable. The one listener is the empty one added above.
  EXPECT_NE(dump.find("interactable=false listeners=1 color=(0.7, 0.7, 0.7, 0.5) clickable=false"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("visible=true"), std::string::npos) << dump;
  EXPECT_NE(dump.find("visible=false"), std::string::npos) << dump;  // the disabled image
}

TEST(UiWidgetsTest, VisibilityFollowsAlphaFlagsAndGroupsAbove) {
  engine::testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  GameObject* root = engine.CreateObject("root");
  GameObject* mid = engine.CreateObject("mid", root);
  auto* text = engine.CreateObject("leaf", mid)->AddComponent<Text>();
  auto* outer = root->AddComponent<CanvasGroup>();
  auto* inner = mid->AddComponent<CanvasGroup>();
  outer->alpha = 0.5f;
  inner->alpha = 0.5f;
  // Alphas multiply up the hierarchy: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(*text->GetGameObject()), 0.25f);
  EXPECT_TRUE(text->IsVisible());

  inner->alpha = 0.0f;
  EXPECT_FALSE(text->IsVisible());
  inner->SetEnabled(false);  // a disabled group has no say
  // Only the outer group's 0.5 counts now, which is enough to be visible.
  EXPECT_TRUE(text->IsVisible());
  text->color.a = 0.0f;
  EXPECT_FALSE(text->IsVisible());
  // Restored so that the inactive parent alone explains the next result.
  text->color.a = 1.0f;
  mid->SetActive(false);
  EXPECT_FALSE(text->IsVisible());
}

TEST(UiButtonTest, ClickReachesListenersOnlyWhileClickable) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture and get the button and
    // the group as arguments.
    void (*block)(Button&, CanvasGroup&);
  };
  const Case cases[] = {
      {"not interactable", [](Button& b, CanvasGroup&) { b.interactable = false; }},
      {"disabled", [](Button& b, CanvasGroup&) { b.SetEnabled(false); }},
      {"inactive parent", [](Button&, CanvasGroup& g) { g.GetGameObject()->SetActive(false); }},
      {"group not interactable", [](Button&, CanvasGroup& g) { g.interactable = false; }},
      {"group lets hits through", [](Button&, CanvasGroup& g) { g.blocksRaycasts = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::testing::TestEngine test_engine;
    Engine& engine = *test_engine;
    GameObject* panel = engine.CreateObject("panel");
    // The group sits on the parent, so the group rows test a state that reaches the button from
    // above.
    auto* group = panel->AddComponent<CanvasGroup>();
    auto* button = engine.CreateObject("button", panel)->AddComponent<Button>();
    std::string calls;
    button->onClick.AddListener([&] { calls += "a"; });
    button->onClick.AddListener([&] { calls += "b"; });
    // Clicking before the block proves that the setup works and that listeners run in the order
    // they were added. A later refusal can then only come from the row's own change.
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(calls, "ab");

    c.block(*button, *group);
    // A refused click returns false and runs no listener, so the log stays "ab".
    EXPECT_FALSE(button->Click());
    EXPECT_EQ(calls, "ab");
    button->onClick.Invoke();  // a script call ignores the state
    EXPECT_EQ(calls, "abab");
  }
}

TEST(UiButtonTest, ListenerChangingTheListAffectsOnlyLaterClicks) {
  engine::testing::TestEngine test_engine;
  auto* button = test_engine->CreateObject("button")->AddComponent<Button>();
  int first = 0;
  int second = 0;
  button->onClick.AddListener([&] {
    ++first;
    // Empties the list while one of its own listeners is running. The current round must go on
    // with the listeners it started with.
    button->onClick.RemoveAllListeners();
    // Not part of the current round: if it ran at once, `second` would be 2 after the first click.
    button->onClick.AddListener([&] { ++second; });
  });
  button->onClick.AddListener([&] { ++second; });
  button->Click();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);  // the removed listener still ran in this round
  // The list now holds only the listener added during the first click, so `first` stays at 1 and
  // `second` rises to 2.
  button->Click();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

}  // namespace
}  // namespace engine::ui
