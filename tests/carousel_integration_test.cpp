// The carousel of "Game" against the simulator: the strip built from the catalogue, the
// preview of a new selection through the video cache, and a launch from the selected tile.
#include <gtest/gtest.h>

#include <string>

#include "carousel/MyCustomElementUI.h"
#include "carousel/Vantrelle_Scroll.h"
#include "engine/media/video_player.h"
#include "engine/ui/ui_image.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/GetMD5.h"
#include "tests/kiosk_harness.h"

namespace kiosk {
namespace {

using testing::KioskHarness;

bool HasIcon(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(GameNetwork::myICONLock);
  return GameNetwork::myICON.count(name) > 0;
}

TEST(CarouselOverLoopback, GameStripPreviewAndLaunch) {
  KioskHarness k;
  // Category 0 holds games 1, 14 and 27.
  k.sim.GenerateCatalogue({.games = 30, .device_number = "3003"});
  k.StartKiosk();
  ASSERT_TRUE(k.RunUntil([&] { return k.engine().ActiveSceneName() == "Main"; }));
  ASSERT_TRUE(k.RunUntil([&] {
    return HasIcon("game_001.png") && HasIcon("game_014.png") && HasIcon("game_027.png");
  }, std::chrono::seconds(30)));

  const std::string device = GameNetwork::GetMacAddress();
  k.sim.State().StartSessionFor(device, 600);
  ASSERT_TRUE(k.RunUntil([&] { return k.engine().ActiveSceneName() == "Game"; }));
  Vantrelle_Scroll* carousel = nullptr;
  ASSERT_TRUE(k.RunUntil([&] {
    carousel = Vantrelle_Scroll::instance.Get();
    return carousel != nullptr && carousel->buttons.size() == 3 && carousel->selectedElementID == 0;
  }));
  EXPECT_EQ(carousel->elements[0]->path, "cloud/games/game_001");
  EXPECT_EQ(carousel->elements[1]->path, "cloud/games/game_014");
  EXPECT_NE(carousel->elements[1]->image->sprite, nullptr);

  // A move: about 1.7 s later the new tile's preview plays from the video cache.
  carousel->SelectUpOrRightButton_Click();
  MyCustomElementUI* tile = carousel->elements[1];
  auto* player = k.engine().FindComponent<engine::VideoPlayer>();
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(k.RunUntil([&] {
    return GameNetwork::videopath == tile->gamevideo || GameNetwork::videopath == tile->smallgamevideo;
  }));
  const std::string url = GameNetwork::videopath;
  ASSERT_TRUE(k.RunUntil([&] { return player->IsOpen(); }));
  EXPECT_NE(player->CurrentPath().find(GetMD5::RemoveSpecialCharacters(url)), std::string::npos)
      << player->CurrentPath();

  // The second click on the selected tile launches its game through the host.
  tile->SelectThis_Click();
  ASSERT_EQ(k.host->Count("StartOtherActivityMethod"), 1u);
  const auto arguments = k.host->CallsOf("StartOtherActivityMethod")[0].arguments;
  ASSERT_EQ(arguments.size(), 11u);
  EXPECT_EQ(arguments[1], "tenant-014");
  EXPECT_EQ(arguments[7], device);
  tile->SelectThis_Click();  // a second confirm within the lock starts nothing more
  EXPECT_EQ(k.host->Count("StartOtherActivityMethod"), 1u);
}

}  // namespace
}  // namespace kiosk
