// The category menu of the carousel scene the kiosk builds, worked with the pointer on what the
// screen draws: tab i shows category i, highlighted; the last tab shows the customer-service
// card with the merchant's number.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/screen/font_library.h"
#include "engine/screen/pointer_router.h"
#include "engine/screen/software_target.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_raw_image.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ShowUserInfo.h"
#include "relays/JoystickInput.h"
#include "scenes/KioskScenes.h"

namespace kiosk {
namespace {

constexpr engine::Color kGreen{0, 1, 0, 1};
constexpr engine::Color kWhite{1, 1, 1, 1};

class CategoryMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameNetwork::ResetSharedStateForTesting();
    JoystickInput::ResetStateForTesting();
    GameNetwork::tel = "400-123-4567";
    scenes::RegisterKioskScenes(engine(), "kiosk");
    engine().LoadScene("browse");
    engine().Step();
    engine().Advance(1.0);
    panel_ = engine().FindComponent<ShowUserInfo>();
    ASSERT_NE(panel_, nullptr);
    target_.Draw(engine());
  }
  void TearDown() override {
    GameNetwork::ResetSharedStateForTesting();
    JoystickInput::ResetStateForTesting();
  }
  engine::Engine& engine() { return *test_engine_; }

  // A left click in the middle of where the screen drew `object`.
  void Click(engine::GameObject* object) {
    glm::vec2 at{-1, -1};
    for (const engine::screen::HitRect& hit : target_.Scenes().HitRects()) {
      if (hit.object.Get() == object) at = (hit.corners[0] + hit.corners[2]) * 0.5f;
    }
    ASSERT_GE(at.x, 0) << object->Name() << " is not drawn";
    pointer_.Press(at, engine::ui::PointerButton::kLeft);
    pointer_.Release(at, engine::ui::PointerButton::kLeft);
    engine().RunFrames(2);
    target_.Draw(engine());
  }
  engine::GameObject* Tab(int i) { return panel_->btnGameAll[static_cast<size_t>(i)].btn->GetGameObject(); }
  engine::GameObject* ServiceCard() { return panel_->CustomerService[static_cast<size_t>(GameNetwork::CustomerService)]; }

  engine::testing::TestEngine test_engine_;
  engine::screen::FontLibrary fonts_;
  engine::screen::SoftwareTarget target_{1920, 1080, fonts_};
  engine::screen::PointerRouter pointer_{target_.Scenes()};
  ShowUserInfo* panel_ = nullptr;
};

TEST_F(CategoryMenuTest, TabIShowsCategoryIHighlighted) {
  ASSERT_EQ(panel_->btnGameAll.size(), 14u);
  for (int i : {3, 0, 1, 12, 13, 5}) {
    SCOPED_TRACE("tab " + std::to_string(i));
    Click(Tab(i));
    EXPECT_EQ(GameNetwork::isDoules, i);
    for (int j = 0; j < 14; ++j) {
      const Game_switch& tab = panel_->btnGameAll[static_cast<size_t>(j)];
      EXPECT_EQ(tab.txt1->color, j == i ? kGreen : kWhite) << "tab " << j;
      EXPECT_EQ(tab.img->color, j == i ? kGreen : kWhite) << "tab " << j;
      EXPECT_EQ(tab.BackgroundImg->GetGameObject()->ActiveSelf(), j == i) << "tab " << j;
    }
    // The customer-service tab is the one without games: its card covers the strip.
    EXPECT_EQ(ServiceCard()->ActiveInHierarchy(), i == 13);
  }
}

TEST_F(CategoryMenuTest, CustomerServiceCardShowsTheMerchantsNumberOrWhoToAsk) {
  Click(Tab(13));
  ASSERT_TRUE(ServiceCard()->ActiveInHierarchy());
  EXPECT_EQ(ServiceCard()->FindChild("Phone")->GetComponent<engine::ui::Text>()->text, "400-123-4567");
  // The card is drawn over the preview's place, so nothing of the last game shows through.
  engine::GameObject* preview = engine().FindObject("GameVideo");
  ASSERT_NE(preview, nullptr);
  preview->GetComponent<engine::ui::RawImage>()->texture = std::make_shared<engine::Texture>(4, 4, "last frame");
  target_.Draw(engine());
  glm::vec2 centre{-1, -1};
  for (const engine::screen::HitRect& hit : target_.Scenes().HitRects()) {
    if (hit.object.Get() == preview) centre = (hit.corners[0] + hit.corners[2]) * 0.5f;
  }
  ASSERT_GE(centre.x, 0);
  EXPECT_EQ(target_.Scenes().HitTest(centre), ServiceCard());

  Click(Tab(2));
  GameNetwork::tel = " ";
  Click(Tab(13));
  EXPECT_EQ(ServiceCard()->FindChild("Phone")->GetComponent<engine::ui::Text>()->text, "请联系店内工作人员");
}

}  // namespace
}  // namespace kiosk
