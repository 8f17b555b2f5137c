// `kiosk demo --snapshots DIR` run as a person would run it, headless: the snapshots show the
// payment code of "Main" (decodable back to the device's payment page) and the session panel
// of "Game" with the remaining paid time.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/media/image_codec.h"
#include "engine/testing/file_io.h"
#include "engine/testing/temp_dir.h"
#include "tests/command_output.h"

namespace {

using kiosk::testing::CommandOutput;

// The dash before the scene name belongs to the match, so "x-Main.png" counts for "Main" but
// "xMain.png" does not.
std::vector<std::filesystem::path> SnapshotsOf(const std::filesystem::path& dir, const std::string& scene) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > scene.size() + 4 && name.ends_with("-" + scene + ".png")) found.push_back(entry.path());
  }
  // Directory iteration has no defined order; sorting by path makes the result repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

// Pixels of the accent colour (the remaining-time line) inside the session band's time row.
int AccentPixelsInTimeRow(const std::filesystem::path& png) {
  const std::string bytes = engine::testing::ReadFile(png);
  engine::DecodeResult picture =
      engine::DecodePicture(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  // A picture that fails to decode gives -1, which the caller's running maximum, starting at 0,
  // ignores.
  if (!picture.Ok()) return -1;
  const engine::Texture& t = *picture.texture;
  int accent = 0;
  for (int y = 930; y < 1010; ++y) {
    for (int x = 240; x < 1020; ++x) {
      const engine::Rgba8 p = t.GetPixel(x, y);
      // A colour range instead of one exact value: (255, 180, 0) counts, while white fails on both
      // green and blue.
      if (p.r > 200 && p.g > 120 && p.g < 220 && p.b < 60) ++accent;
    }
  }
  return accent;
}

TEST(ScreenSnapshots, DemoShowsTheDecodablePaymentCodeAndTheRemainingTime) {
  if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no zbarimg";
  engine::testing::TempDir dir;
  const std::filesystem::path shots = dir.File("shots");
  const std::string command = std::string(KIOSK_BINARY) + " demo --for 20 --headless --snapshots '" +
                              shots.string() + "' --snapshot-every 1 --log '" +
                              dir.File("kiosk.log").string() + "' 2>&1";
  const std::string story = CommandOutput(command);
  ASSERT_NE(story.find("demo: done"), std::string::npos) << story;
  EXPECT_NE(story.find("demo: the kiosk's own log goes to"), std::string::npos);
  EXPECT_EQ(story.find("[Info]"), std::string::npos) << "the kiosk's log stays out of the story";

  std::smatch base;
  ASSERT_TRUE(std::regex_search(story, base, std::regex(R"(simulator at (http://[^ ,]+/))"))) << story;
  std::smatch device;
  ASSERT_TRUE(std::regex_search(story, device, std::regex(R"(queryvideo\?deviceid=([0-9a-zA-Z]+))"))) << story;
  const std::string payment_page = base[1].str() + "api-wx/wx/lakalawxinfo6/" + device[1].str();

  const auto main_shots = SnapshotsOf(shots, "Main");
  ASSERT_FALSE(main_shots.empty()) << "no snapshot of Main";
  bool decoded = false;
  for (const auto& shot : main_shots) {
    std::string text = CommandOutput("zbarimg --raw -q -Sbinary '" + shot.string() + "' 2>/dev/null");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text == payment_page) decoded = true;
  }
  EXPECT_TRUE(decoded) << "no snapshot of Main decodes to " << payment_page;

  const auto game_shots = SnapshotsOf(shots, "Game");
  ASSERT_FALSE(game_shots.empty()) << "no snapshot of Game";
  int best = 0;
  for (const auto& shot : game_shots) best = std::max(best, AccentPixelsInTimeRow(shot));
  EXPECT_GT(best, 300) << "no snapshot of Game shows the remaining-time line";
}

}  // namespace
