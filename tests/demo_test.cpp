// `kiosk demo` run as a person would run it, twice at once on a port another program holds:
// both run clean, each device-id server on a port of its own, and nothing is left behind.
#include <gtest/gtest.h>

#define ASIO_STANDALONE 1
#include <asio.hpp>

#include <filesystem>
#include <future>
#include <regex>
#include <string>

#include "engine/testing/file_io.h"
#include "engine/testing/temp_dir.h"
#include "tests/command_output.h"

namespace {

using kiosk::testing::CommandOutput;

std::string Found(const std::string& text, const std::string& pattern) {
  std::smatch match;
  return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : "";
}

TEST(KioskDemo, TwoRunsAtOnceOnATakenPortBothRunClean) {
  asio::io_context io;
  asio::ip::tcp::acceptor other(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  const std::string taken = std::to_string(other.local_endpoint().port());
  engine::testing::TempDir dir;
  const std::string kept_log = dir.File("kept.log").string();
  // The first keeps its log where it is told; the second uses the default one.
  const std::string base = std::string(KIOSK_BINARY) + " demo --for 8 --headless --local-port " + taken;
  auto first = std::async(std::launch::async,
                          [&] { return CommandOutput(base + " --log '" + kept_log + "' 2>&1"); });
  auto second = std::async(std::launch::async, [&] { return CommandOutput(base + " 2>&1"); });
  const std::string stories[] = {first.get(), second.get()};

  std::string ports[2];
  for (int i = 0; i < 2; ++i) {
    const std::string& story = stories[i];
    SCOPED_TRACE(story);
    EXPECT_NE(story.find("demo: done"), std::string::npos);
    EXPECT_NE(story.find("backend <- the session poll begins"), std::string::npos);
    EXPECT_EQ(story.find("ALSA lib"), std::string::npos) << "the sound library's own noise";
    EXPECT_EQ(story.find("already in use"), std::string::npos);
    ports[i] = Found(story, R"(device-id server answers on http://127\.0\.0\.1:(\d+)/ \(port (?:\d+) is taken\))");
    EXPECT_NE(ports[i], "");
    EXPECT_NE(ports[i], taken);
    const std::string data = Found(story, R"(data folder (\S+))");
    ASSERT_NE(data, "");
    EXPECT_FALSE(std::filesystem::exists(data)) << "the demo's data folder, with its default log, is gone";
  }
  EXPECT_NE(ports[0], ports[1]);
  const std::string log = engine::testing::ReadFile(kept_log);
  EXPECT_NE(log.find("Local web server started."), std::string::npos);
  EXPECT_EQ(log.find("HttpListener"), std::string::npos) << log;
}

double SecondOf(const std::string& story, const std::string& line_pattern) {
  const std::string at = Found(story, R"(\[demo +([0-9.]+)s\] )" + line_pattern);
  return at.empty() ? -1 : std::stod(at);
}

// The story a newcomer reads: a plain player name, counts that say what they count, and the
// three-minute warning a few seconds into the session, not at its start.
TEST(KioskDemo, TheStoryTellsItself) {
  const std::string story = CommandOutput(std::string(KIOSK_BINARY) + " demo --for 16 --headless --local-port 0 2>&1");
  SCOPED_TRACE(story);
  ASSERT_NE(story.find("demo: done"), std::string::npos);
  EXPECT_EQ(story.find("&#"), std::string::npos);
  EXPECT_EQ(story.find("%26%23"), std::string::npos);
  EXPECT_NE(Found(story, R"(media asked for so far: (\d+ of 45 pictures, \d+ of 90 videos in \d+ requests))"), "");
  const double paid = SecondOf(story, "the player 小明 pays for 185 s");
  const double warned = SecondOf(story, R"(sound "gameover1")");
  ASSERT_GT(paid, 0);
  ASSERT_GT(warned, 0);
  EXPECT_GT(warned - paid, 3.0);
  EXPECT_EQ(story.find(R"(sound "gameover0")"), std::string::npos) << "no one-minute warning yet";
}

}  // namespace
