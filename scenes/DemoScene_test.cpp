// The recycling-list demo on the scene the kiosk registers: contacts, highlight, centring.
#include <gtest/gtest.h>

#include "carousel/PellucorDemo.h"
#include "engine/engine.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "scenes/KioskScenes.h"

namespace kiosk {
namespace {

// Loads the demo scene as the kiosk registers it and checks its contacts, highlight and scroll
// offset. SetUp leaves demo_ pointing at the scene's PellucorDemo, and the helpers reach the list
// through it. A test clicks a cell or calls SelectItem, steps the engine, then reads the cells and
// the offset.
class DemoSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scenes::RegisterKioskScenes(engine(), "kiosk");
    engine().LoadSceneNow(scenes::kDemoScene);
    engine().Step();
    demo_ = engine().FindComponent<PellucorDemo>();
    // A fatal failure here keeps the test body from running, so tests use demo_ without a check.
    ASSERT_NE(demo_, nullptr);
  }
  engine::Engine& engine() { return *test_engine_; }
  DemoCell* CellShowing(int index) {
    for (engine::ui::RecyclingCell* c : demo_->_pellucor->Cells()) {
      // Cells are reused, so an inactive one is passed over whatever index it holds. The cast
      // relies on the demo template putting a DemoCell on each root. An item with no active cell
      // gives null.
      if (c->GetGameObject()->ActiveSelf() && c->CellIndex() == index) return static_cast<DemoCell*>(c);
    }
    return nullptr;
  }
  float Offset() { return demo_->_pellucor->content->anchoredPosition.y; }

  engine::testing::TestEngine test_engine_;
  PellucorDemo* demo_ = nullptr;
};

TEST_F(DemoSceneTest, TwentyContactsWithTheFirstHighlighted) {
  ASSERT_EQ(demo_->Contacts().size(), 20u);
  EXPECT_EQ(demo_->Contacts()[7].Name, "7_Name");
  EXPECT_EQ(demo_->Contacts()[7].Id, "item : 7");
  for (const ContactInfo& c : demo_->Contacts()) EXPECT_TRUE(c.Gender == "Male" || c.Gender == "Female");
  DemoCell* first = CellShowing(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->nameLabel->text, "0_Name");
  EXPECT_EQ(first->GetComponent<engine::ui::Image>()->color, (engine::Color{0.2f, 0.6f, 1, 0.5f}));
  EXPECT_EQ(first->nameLabel->fontStyle, engine::ui::FontStyle::kBold);
  EXPECT_EQ(CellShowing(1)->nameLabel->color, engine::Color::Black());
  EXPECT_EQ(engine().ActiveSceneName(), "demo");
}

TEST_F(DemoSceneTest, ClickSelectsAndCentresWithTheOffsetClamped) {
  engine::testing::LogCapture log;
  // Cells 100 high, spacing 10, viewport 300: item 0 gives 0 - 150 + 55 = -95, clamped to 0.
  CellShowing(0)->GetComponent<engine::ui::Button>()->Click();
  engine().Step();
  EXPECT_FLOAT_EQ(Offset(), 0);
  EXPECT_TRUE(log.Contains(engine::LogType::kInfo, "Index : 0, Name : 0_Name, Gender : "));

  // At offset 0 item 2 covers 220 to 320 and the window ends at 300, so its cell is there to
  // click.
  CellShowing(2)->GetComponent<engine::ui::Button>()->Click();
  engine().Step();
  // The 55 is half the 110 pitch, not half the cell: the window's middle lands on 275, while the
  // cell's own middle is 270.
  EXPECT_FLOAT_EQ(Offset(), 2 * 110 - 150 + 55);  // 125
  EXPECT_EQ(demo_->SelectedIndex(), 2);
  EXPECT_EQ(CellShowing(2)->nameLabel->fontStyle, engine::ui::FontStyle::kBold);
  EXPECT_EQ(CellShowing(1)->nameLabel->fontStyle, engine::ui::FontStyle::kNormal);

  // Centring would give 19 * 110 - 150 + 55 = 1995, past the end, so the offset stops at 1890.
  demo_->SelectItem(19);  // the last: flush with the end, content 2190 - viewport 300
  engine().Step();
  EXPECT_FLOAT_EQ(Offset(), 1890);
  engine().Step();
  ASSERT_NE(CellShowing(19), nullptr);
  demo_->SelectItem(25);  // outside the contacts: highlight index only, no centring
  engine().Step();
  EXPECT_FLOAT_EQ(Offset(), 1890);
}

}  // namespace
}  // namespace kiosk
