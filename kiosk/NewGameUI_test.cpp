#include "kiosk/NewGameUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/animation.h"
#include "engine/engine.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/ui_image.h"

namespace kiosk {
namespace {

constexpr engine::Color kSceneRed{1, 0, 0, 1};

class NewGameUITest : public ::testing::Test {
 protected:
  engine::Engine& engine() { return *test_engine_; }

  // A strip of `count` items; item 0 carries a look of the scene's own (red, mark shown,
  // animation playing) that the strip must leave alone. Runs the first frame.
  NewGameUI* MakeStrip(int count) {
    NewGameUI* strip = nullptr;
    {
      engine::Engine::CreationBatch batch(engine());
      engine::GameObject* root = engine().CreateObject("tabs");
      strip = root->AddComponent<NewGameUI>();
      for (int i = 0; i < count; ++i) {
        engine::GameObject* tab = engine().CreateObject("tab" + std::to_string(i), root);
        newGame_switch item;
        item.img = tab->AddComponent<engine::ui::Image>();
        item.animation = tab->AddComponent<engine::Animation>();
        item.yellowImg = engine().CreateObject("yellow", tab)->AddComponent<engine::ui::Image>();
        item.BackgroundImg = engine().CreateObject("bg", tab)->AddComponent<engine::ui::Image>();
        if (i == 0) {
          item.img->color = kSceneRed;
          item.BackgroundImg->color = kSceneRed;
          item.animation->Play();
        }
        strip->btnGameAll.push_back(item);
      }
    }
    engine().RunFrames(1);
    return strip;
  }

  static bool MarkShown(const newGame_switch& item) {
    return item.yellowImg->GetGameObject()->ActiveSelf();
  }

  // Items 1..n-1 against the selected index; item 0 as the scene left it.
  static void ExpectLook(const NewGameUI& strip, int selected) {
    const newGame_switch& first = strip.btnGameAll[0];
    EXPECT_EQ(first.img->color, kSceneRed);
    EXPECT_EQ(first.BackgroundImg->color, kSceneRed);
    EXPECT_TRUE(MarkShown(first));
    EXPECT_TRUE(first.animation->IsPlaying());
    EXPECT_EQ(first.animation->PlayCount(), 1);
    for (size_t i = 1; i < strip.btnGameAll.size(); ++i) {
      const newGame_switch& item = strip.btnGameAll[i];
      const bool on = static_cast<int>(i) == selected;
      EXPECT_EQ(MarkShown(item), on) << "item " << i;
      EXPECT_EQ(item.BackgroundImg->color, on ? NewGameUI::kDark : NewGameUI::kMuted) << "item " << i;
      EXPECT_EQ(item.img->color, on ? NewGameUI::kYellow : NewGameUI::kWhite) << "item " << i;
      EXPECT_EQ(item.animation->IsPlaying(), on) << "item " << i;
    }
  }

  engine::testing::TestEngine test_engine_;
};

TEST_F(NewGameUITest, FirstFrameSelectsItemTwoAndLeavesItemZeroAlone) {
  NewGameUI* strip = MakeStrip(5);
  ExpectLook(*strip, 2);
  EXPECT_EQ(NewGameUI::kDark, (engine::Color{30 / 255.0f, 37 / 255.0f, 55 / 255.0f, 1}));
  EXPECT_EQ(NewGameUI::kYellow, (engine::Color{1, 235 / 255.0f, 4 / 255.0f, 1}));
  engine().RunFrames(5);  // styled once, not every frame
  EXPECT_EQ(strip->btnGameAll[2].animation->PlayCount(), 1);
}

TEST_F(NewGameUITest, SelectionMovesTheLookAndTheAnimation) {
  NewGameUI* strip = MakeStrip(5);
  // 0 and out-of-range indexes select nothing among the styled items.
  for (int index : {4, 1, 0, 5, -1, 3}) {
    SCOPED_TRACE("index " + std::to_string(index));
    strip->SetSelectIndex(index);
    ExpectLook(*strip, index);
  }
}

TEST_F(NewGameUITest, ShortStripsHaveNoSelectedItem) {
  for (int count : {1, 2}) {
    SCOPED_TRACE("items " + std::to_string(count));
    ExpectLook(*MakeStrip(count), 2);
  }
}

}  // namespace
}  // namespace kiosk
