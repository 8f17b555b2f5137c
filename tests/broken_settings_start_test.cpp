// `kiosk run` started on a broken settings file, as a corrupted disk or a hand edit leaves it: cut
// short, overwritten with garbage, a folder in its place, or a value nested 100,000 deep. Every
// start must run to its end, keep the broken file aside for the operator and begin again from
// defaults, so that no settings file can put the kiosk into a crash loop.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "engine/platform/settings.h"
#include "engine/testing/file_io.h"
#include "engine/testing/temp_dir.h"
#include "sim/simulator.h"

namespace {

namespace fs = std::filesystem;
using engine::testing::ReadFile;
using engine::testing::WriteFile;

struct Start {
  std::string kind;
  std::string content;  // the broken file's bytes; unused for a folder
  bool folder = false;
  fs::path data;
  int exit_code = -1;
};

// A settings file as the kiosk writes one.
std::string GoodSettingsFile(const fs::path& scratch) {
  engine::Settings settings(scratch);
  settings.SetInt("businessid", -16);
  settings.SetString("physicalAddress", "0123456789abcdef0123456789abcdef");
  settings.SetInt("isuserXieyiFirst", 1);
  settings.SetString("Input", "Joystick");
  settings.Save();
  return ReadFile(settings.FilePath());
}

TEST(KioskOnBrokenSettings, EveryStartRunsAndKeepsTheBrokenFileAside) {
  sim::Simulator sim;
  ASSERT_TRUE(sim.Start());
  sim.GenerateCatalogue({.games = 8});
  engine::testing::TempDir dir;
  const std::string good = GoodSettingsFile(dir.File("scratch"));
  ASSERT_GT(good.size(), 2u);

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::vector<Start> starts(25);
  for (size_t i = 0; i < starts.size(); ++i) {
    Start& s = starts[i];
    s.data = dir.File("data" + std::to_string(i));
    switch (i % 4) {
      case 0: {
        // Any cut but the last line break's leaves no complete object.
        const size_t length = std::uniform_int_distribution<size_t>(0, good.size() - 2)(random);
        s.kind = "cut after " + std::to_string(length) + " bytes";
        s.content = good.substr(0, length);
        break;
      }
      case 1: {
        s.kind = "garbage";
        s.content.resize(std::uniform_int_distribution<size_t>(1, 4096)(random));
        for (char& c : s.content) c = static_cast<char>(random());
        s.content[0] = '\xff';
        break;
      }
      case 2:
        s.kind = "a folder";
        s.folder = true;
        break;
      case 3:
        s.kind = "100,000 levels deep";
        s.content = "{\"businessid\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
        break;
    }
    const fs::path settings = s.data / "engine" / "settings.json";
    fs::create_directories(settings.parent_path());
    if (s.folder) {
      fs::create_directories(settings / "inside");
    } else {
      WriteFile(settings, s.content);
    }
  }

  // A few at a time: each start runs about a second.
  constexpr size_t kAtOnce = 5;
  for (size_t first = 0; first < starts.size(); first += kAtOnce) {
    std::vector<std::future<void>> running;
    for (size_t i = first; i < std::min(first + kAtOnce, starts.size()); ++i) {
      running.push_back(std::async(std::launch::async, [&s = starts[i], &sim] {
        const std::string command = std::string(KIOSK_BINARY) + " run --backend " + sim.BaseUrl() +
                                    " --content " + sim.BaseUrl() + " --payment " + sim.BaseUrl() +
                                    " --data '" + s.data.string() + "' --log '" +
                                    (s.data / "kiosk.log").string() +
                                    "' --for 1 --headless --local-port 0 >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        s.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }));
    }
    for (auto& r : running) r.get();
  }

  for (const Start& s : starts) {
    SCOPED_TRACE(s.kind);
    const fs::path folder = s.data / "engine";
    EXPECT_EQ(s.exit_code, 0);
    const std::string log = ReadFile(s.data / "kiosk.log");
    EXPECT_NE(log.find("[Info] kiosk stopped"), std::string::npos) << log.substr(0, 2000);
    EXPECT_NE(log.find("kept it as " + (folder / "settings.json.broken").string()), std::string::npos);
    if (s.folder) {
      EXPECT_TRUE(fs::is_directory(folder / "settings.json.broken" / "inside"));
    } else {
      // Compared whole, without printing kilobytes of garbage.
      EXPECT_TRUE(ReadFile(folder / "settings.json.broken") == s.content) << "not kept as it was";
    }
    EXPECT_NE(ReadFile(s.data / "crash_log.txt").find("] Error: Settings: "), std::string::npos);
    // What the kiosk wrote in its place is a good settings file again.
    engine::Settings after(folder);
    EXPECT_TRUE(after.TakeLoadReport().empty());
    EXPECT_TRUE(after.HasKey("physicalAddress"));
  }
}

}  // namespace
