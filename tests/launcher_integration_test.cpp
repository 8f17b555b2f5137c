// The set-top-box profile against the simulator over loopback: the launcher menu's version
// check, its menu table, launches, entry 0, and the update, with the simulator's faults.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/testing/file_io.h"
#include "kiosk/GameNetwork.h"
#include "relays/JoyUIBoxstickInput.h"
#include "tests/kiosk_harness.h"

namespace kiosk {
namespace {

using testing::KioskHarness;

constexpr const char* kMenuPath = "/api-business/wx/QueryUIGameinfo";

class LauncherOverLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    JoyUIBoxstickInput::ResetSharedStateForTesting();
    k.sim.GenerateCatalogue({.games = 4});  // the session object of the launcher asks for it
  }
  void TearDown() override { JoyUIBoxstickInput::ResetSharedStateForTesting(); }

  JoyUIBoxstickInput* Menu() { return k.engine().FindComponent<JoyUIBoxstickInput>(); }
  bool TipShown() { return Menu() != nullptr && Menu()->tips[0]->ActiveSelf(); }

  KioskHarness k;
};

TEST_F(LauncherOverLoopback, MenuTableArrivesTipCountsDownAndEntriesStart) {
  k.sim.State().SetLauncherPackage(engine::testing::RecordingHost::kDefaultPackageName);
  k.engine().settings().SetInt("businessid", 7);
  k.StartKiosk("tvbox");
  ASSERT_EQ(k.engine().ActiveSceneName(), "launcher");
  ASSERT_TRUE(TipShown());
  ASSERT_TRUE(k.RunUntil([&] { return JoyUIBoxstickInput::UIMenu.size() == 8; }));
  EXPECT_EQ(k.sim.Log().EntriesFor("/versionBusiness7.html").size(), 1u);
  const auto menu_request = k.sim.Log().EntriesFor(kMenuPath);
  ASSERT_EQ(menu_request.size(), 1u);
  EXPECT_EQ(menu_request[0].method, "POST");
  EXPECT_EQ(menu_request[0].Query("Businessid"), "7");
  EXPECT_EQ(JoyUIBoxstickInput::UIMenu[3].packageName, "com.example.app3");

  // The tip counts down and hides by itself about 9 s after the start.
  k.engine().Advance(9.5);
  EXPECT_FALSE(TipShown());

  JoyUIBoxstickInput* menu = Menu();
  menu->OnClickDp();
  menu->OnClickDp();
  menu->OnClickOpenApp();
  k.engine().Advance(3.2);
  EXPECT_EQ(k.host->CallsOf("startnApk"),
            (std::vector<engine::testing::HostCall>{
                {"startnApk", {"com.example.app2", "com.example.app2.MainActivity"}}}));

  menu->OnClickUp();
  menu->OnClickUp();
  menu->OnClickOpenApp();  // entry 0: this application's kiosk screens
  k.engine().Advance(3.2);
  EXPECT_NE(k.engine().ActiveSceneName(), "launcher");  // "welcome", and on from there
  ASSERT_TRUE(k.RunUntil([&] { return k.sim.Log().CountFor("/api-business/wx/updatedeviceinfo") == 1; }));
}

TEST_F(LauncherOverLoopback, FaultsOfTheVersionFileAndTheMenuTable) {
  k.engine().settings().SetInt("businessid", 7);
  k.sim.Faults().Add("/versionBusiness7.html", sim::Fault::Status(503), 1);
  k.StartKiosk("tvbox");
  ASSERT_TRUE(k.RunUntil([&] { return k.host->Count("restartApplication") == 1; }));
  EXPECT_EQ(k.sim.Log().CountFor("/versionBusiness7.html"), 1u);
  EXPECT_EQ(k.host->CallsOf("restartApplication")[0].arguments,
            (std::vector<std::string>{"120000"}));
  EXPECT_TRUE(Menu()->timeTextObj->ActiveSelf());
  EXPECT_EQ(GameNetwork::downloadName, JoyUIBoxstickInput::kOfflineText);

  // A second later the check runs again; this time the menu answer is blank.
  k.sim.Faults().Add(kMenuPath, sim::Fault::Blank(" \n"), 1);
  ASSERT_TRUE(k.RunUntil([&] { return k.sim.Log().CountFor(kMenuPath) == 1; }));
  k.engine().Advance(1);
  EXPECT_FALSE(Menu()->timeTextObj->ActiveSelf());
  EXPECT_TRUE(JoyUIBoxstickInput::UIMenu.empty());
  EXPECT_EQ(k.sim.Log().CountFor(kMenuPath), 1u);  // no retry of its own
}

TEST_F(LauncherOverLoopback, ADifferentVersionFetchesTheSetTopBoxPackageForTheHost) {
  k.engine().settings().SetInt("businessid", 7);
  k.sim.State().SetVersion(7, "5");
  k.sim.State().SetUpdatePackageSize(300000);
  k.StartKiosk("tvbox");
  ASSERT_TRUE(k.RunUntil([&] { return k.host->Count("InstallApk") == 1; }));
  const std::filesystem::path saved = k.engine().App().DataFolder() / "tvbox-7-release.apk";
  EXPECT_EQ(k.host->CallsOf("InstallApk")[0].arguments, (std::vector<std::string>{saved.string()}));
  EXPECT_EQ(std::filesystem::file_size(saved), 300000u);
  EXPECT_EQ(k.sim.Log().CountFor(kMenuPath), 0u);
  EXPECT_EQ(k.sim.Log().CountFor("/launcher-7-release.apk"), 0u);
}

}  // namespace
}  // namespace kiosk
