/*
 * Checks that errors and exceptions reach the crash log file in the expected layout and that other
 * kinds of message stay out of it. The fixture attaches a handler to a new object in a test
 * engine, so a test starts with a live subscription and reads the file back from that engine's
 * data folder. The first test calls the handler directly; the others log through the engine and so
 * cover the subscription as well.
 */
#include "kiosk/CrashLogHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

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
  std::string ReadLog() const {
    // Binary mode keeps line ends and NUL bytes as they were written. A missing file reads as an
    // empty string.
    std::ifstream in(LogFile(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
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

}  // namespace
}  // namespace kiosk
