#include "kiosk/CrashLogHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/core/log.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/test_engine.h"

namespace kiosk {
namespace {

using engine::LogType;
using engine::testing::LogCapture;

class CrashHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    object_ = engine().CreateObject("GameNetwork");
    CrashHandler::EnsureOn(*object_);
    handler_ = object_->GetComponent<CrashHandler>();
    ASSERT_NE(handler_, nullptr);
  }
  engine::Engine& engine() { return *test_engine_; }
  std::filesystem::path LogFile() const { return test_engine_.DataFolder() / "crash_log.txt"; }
  std::filesystem::path PreviousFile() const { return test_engine_.DataFolder() / "crash_log.txt.1"; }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string ReadLog() const { return Read(LogFile()); }
  std::uintmax_t Size(const std::filesystem::path& path) const {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
  }

  engine::testing::TestEngine test_engine_;
  engine::GameObject* object_ = nullptr;
  CrashHandler* handler_ = nullptr;
};

TEST_F(CrashHandlerTest, AppendsErrorsAndExceptionsInTheEntryFormat) {
  EXPECT_EQ(handler_->LogPath(), LogFile());
  handler_->HandleLog("first failure", "at Foo()\nat Bar()\n", LogType::kError);
  handler_->HandleLog("second failure", "", LogType::kException);

  // The match covers the whole text, so extra output fails too. The first stack trace ends with
  // its own line break and the layout adds two more, hence three; the second is empty, so the
  // break after the message and the same two follow each other.
  const std::regex entries(
      "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] Error: first failure\n"
      "at Foo\\(\\)\nat Bar\\(\\)\n\n\n"
      "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] Exception: second failure\n\n\n");
  const std::string text = ReadLog();
  EXPECT_TRUE(std::regex_match(text, entries)) << text;
}

// A server-chosen name with control characters in it (a picture name holding a NUL) stays one
// line of one entry.
TEST_F(CrashHandlerTest, ControlCharactersInAMessageAreEscaped) {
  // The explicit length is needed because a plain literal would end at the NUL. In UTF-8 the text
  // is 43 bytes: 37 up to "pic", the NUL, four for ".png" and the final carriage return.
  engine::Log::Error(std::string("图片下载失败(重试2次): x pic\0.png\r", 43));
  engine::Log::Error("next entry");
  const std::string text = ReadLog();
  EXPECT_NE(text.find("Error: 图片下载失败(重试2次): x pic\\x00.png\\x0D\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Error: next entry\n"), std::string::npos);
  EXPECT_EQ(text.find('\0'), std::string::npos);
}

TEST_F(CrashHandlerTest, LoggedErrorsReachTheFileOtherKindsDoNot) {
  engine::Log::Warning("just a warning");
  engine::Log::Info("just information");
  engine::Log::Assert("an assert");
  // The file must not exist at all here: creating the handler does not create it, only a first
  // append does.
  EXPECT_FALSE(std::filesystem::exists(LogFile()));

  engine::Log::Error("logged error");
  engine::Log::Exception(std::runtime_error("thrown thing"));
  const std::string text = ReadLog();
  EXPECT_NE(text.find("] Error: logged error\n"), std::string::npos) << text;
  EXPECT_NE(text.find("] Exception: "), std::string::npos) << text;
  EXPECT_NE(text.find("thrown thing"), std::string::npos) << text;
  EXPECT_EQ(text.find("warning"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
}

TEST_F(CrashHandlerTest, AFailedAppendIsReportedOnceAndNotAppendedInTurn) {
  // A directory where the file should be: the append fails whoever runs the test.
  std::filesystem::create_directory(LogFile());
  LogCapture log;
  engine::Log::Error("first");
  engine::Log::Error("second");
  EXPECT_EQ(log.Count(LogType::kError, "Failed to write crash log: "), 2u);
  EXPECT_EQ(log.Count(LogType::kError), 4u);  // the two errors and one report each
}

TEST_F(CrashHandlerTest, OneHandlerPerProcessKeptAcrossLoadsAndSilentOnceDestroyed) {
  engine::GameObject* other = engine().CreateObject("Other");
  CrashHandler::EnsureOn(*other);
  EXPECT_EQ(other->GetComponent<CrashHandler>(), nullptr);
  EXPECT_EQ(CrashHandler::LiveCount(), 1);

  engine().RegisterScene("Next", 1, [](engine::Engine&) {});
  engine().LoadScene("Next");
  engine().Step();
  EXPECT_EQ(engine().FindObject("GameNetwork"), object_);

  engine().Destroy(object_);
  engine().Step();
  EXPECT_EQ(CrashHandler::LiveCount(), 0);
  engine::Log::Error("after the handler is gone");
  // Nothing was logged as an error while the handler lived, so a file here could only come from a
  // hook that outlived it.
  EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

// The numbers of the "entry N" messages in a log text, in order.
std::vector<int> EntryNumbers(const std::string& text) {
  static const std::regex kEntry(R"(\] Error: entry (\d+)[ \n])");
  std::vector<int> numbers;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kEntry); it != std::sregex_iterator(); ++it) {
    numbers.push_back(std::stoi((*it)[1].str()));
  }
  return numbers;
}

TEST_F(CrashHandlerTest, TheLogMovesToOnePreviousCopyAndTheTwoStayWithinTheBound) {
  constexpr std::uintmax_t kBound = 8192;
  handler_->SetMaxBytes(kBound);
  for (int i = 0; i < 300; ++i) {
    engine::Log::Error("entry " + std::to_string(i));
    ASSERT_LE(Size(LogFile()) + Size(PreviousFile()), kBound) << "after entry " << i;
  }
  const std::string previous = Read(PreviousFile());
  const std::string current = ReadLog();
  ASSERT_FALSE(previous.empty());
  // Both files hold whole entries, and together the newest ones without a gap.
  for (const std::string* text : {&previous, &current}) {
    EXPECT_EQ(text->front(), '[');
    EXPECT_EQ(text->substr(text->size() - 2), "\n\n");
  }
  std::vector<int> numbers = EntryNumbers(previous);
  const std::vector<int> newer = EntryNumbers(current);
  numbers.insert(numbers.end(), newer.begin(), newer.end());
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers.back(), 299);
  for (size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
}

// Whatever lies in the files' places, and however long one entry is, the bound holds and the
// newest entry is in the log.
TEST_F(CrashHandlerTest, TheBoundHoldsForOversizedEntriesAndFilesLeftInThePlaces) {
  constexpr std::uintmax_t kBound = 8192;
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string message;
  };
  const Case cases[] = {
      {"an entry longer than a file may be", [] {}, "entry 1 " + std::string(3 * kBound, 'x')},
      {"a crash log from before the bound",
       [this] { std::ofstream(LogFile()) << std::string(5 * kBound, 'o'); }, "entry 1"},
      {"a folder named as the previous copy",
       [this] {
         std::ofstream(LogFile()) << std::string(kBound / 2 - 10, 'o');
         std::filesystem::create_directories(PreviousFile() / "inside");
       },
       "entry 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(LogFile());
    std::filesystem::remove_all(PreviousFile());
    handler_->SetMaxBytes(kBound);
    c.prepare();
    LogCapture log;
    engine::Log::Error(c.message);
    EXPECT_LE(Size(LogFile()) + Size(PreviousFile()), kBound);
    const std::string text = ReadLog();
    EXPECT_EQ(EntryNumbers(text), std::vector<int>{1}) << text.substr(0, 200);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    EXPECT_EQ(log.Count(LogType::kError, "Failed to write crash log"), 0u);
  }
}

// A kiosk updated from a version without the bound has a log far past it: the newest of its
// entries are the ones the operator needs, so they are what the previous copy keeps.
TEST_F(CrashHandlerTest, ALogFromBeforeTheBoundKeepsItsNewestEntries) {
  constexpr std::uintmax_t kBound = 8192;
  {
    std::ofstream old(LogFile(), std::ios::binary);
    for (int i = 0; i < 500; ++i) {
      old << CrashHandler::FormatEntry("2026-01-01 00:00:00", "Error", "entry " + std::to_string(i),
                                       "at Old()");
    }
  }
  ASSERT_GT(Size(LogFile()), 2 * kBound);
  handler_->SetMaxBytes(kBound);
  engine::Log::Error("entry 500");
  EXPECT_LE(Size(LogFile()) + Size(PreviousFile()), kBound);
  const std::string previous = Read(PreviousFile());
  ASSERT_FALSE(previous.empty());
  EXPECT_EQ(previous.front(), '[');
  std::vector<int> numbers = EntryNumbers(previous);
  const std::vector<int> newer = EntryNumbers(ReadLog());
  numbers.insert(numbers.end(), newer.begin(), newer.end());
  ASSERT_GT(numbers.size(), 10u);
  EXPECT_EQ(numbers.back(), 500);
  for (size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
}

// The settings are read before any handler exists; a file they set aside still reaches the
// crash log once the handler starts.
TEST_F(CrashHandlerTest, ASettingsFileSetAsideAtStartReachesTheCrashLog) {
  const std::filesystem::path settings = test_engine_.DataFolder() / "engine" / "settings.json";
  std::filesystem::create_directories(settings);  // a folder where the file should be
  engine::Engine& restarted = test_engine_.Restart();
  CrashHandler::EnsureOn(*restarted.CreateObject("GameNetwork"));
  const std::string text = ReadLog();
  EXPECT_EQ(std::count(text.begin(), text.end(), '['), 1) << text;
  EXPECT_NE(text.find("] Error: Settings: " + settings.string() + " is not a file; kept it as"),
            std::string::npos)
      << text;
  EXPECT_TRUE(std::filesystem::is_directory(settings.parent_path() / "settings.json.broken"));
}

}  // namespace
}  // namespace kiosk
