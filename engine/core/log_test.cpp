/*
 * Sends messages in through the level functions and checks what comes out at the hooks or in a
 * file. Most hook tests read their results from a LogCapture, while some add a plain hook that
 * writes to local variables. The log is one state shared by the whole process, so a test that adds
 * a plain hook has it removed, and the one that opens a file closes it, before the locals go away.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/testing/log_capture.h"
#include "engine/testing/temp_dir.h"

namespace engine {

// Outside an anonymous namespace so that the symbol is exported and shows in stack traces.
[[gnu::noinline]] void LogTestCallSite() {
  // Must be an error, since an info line in the file carries no stack trace and the file test
  // looks for this function right below the text.
  Log::Error("from the call site");
  asm volatile("");  // keeps this frame from becoming a tail call
}

namespace {

using testing::LogCapture;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  // Copies the whole file with its line breaks, so a test can match text that spans two lines. A
  // file that did not open gives an empty string.
  text << in.rdbuf();
  return text.str();
}

TEST(LogTest, EveryLevelReachesEveryHookWithItsKind) {
  LogCapture first;
  LogCapture second;
  Log::Info("i");
  Log::Warning("w");
  Log::Error("e");
  Log::Exception(std::runtime_error("boom"));
  Log::Exception("text exception");
  Log::Assert("a");

  // Two captures are live at once, so each must receive the full sequence in order, not a share of
  // it.
  for (const LogCapture* capture : {&first, &second}) {
    const auto entries = capture->Entries();
    // Stops the test on a wrong count, before the loop below could index past the end of the
    // entries.
    ASSERT_EQ(entries.size(), 6u);
    const std::vector<std::pair<LogType, std::string>> expected = {
        {LogType::kInfo, "i"},           {LogType::kWarning, "w"},
        {LogType::kError, "e"},          {LogType::kException, "boom"},
        {LogType::kException, "text exception"}, {LogType::kAssert, "a"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(entries[i].kind, expected[i].first);
      EXPECT_EQ(entries[i].text, expected[i].second);
    }
  }
}

TEST(LogTest, RemovedHookGetsNothingMore) {
  int calls = 0;
  // The hook holds a reference to the local counter, so it has to be removed before the test
  // returns.
  const int id = Log::AddHook([&](const std::string&, const std::string&, LogType) { ++calls; });
  Log::Info("one");
  Log::RemoveHook(id);
  Log::Info("two");
  EXPECT_EQ(calls, 1);
}

TEST(LogTest, StackTraceStartsAtTheCallerAndIsDemangled) {
  LogCapture capture;
  LogTestCallSite();
  const auto entries = capture.Entries();
  ASSERT_EQ(entries.size(), 1u);
  const std::string& trace = entries[0].stack_trace;
  // Frames are listed innermost first, so the caller of the log leads the trace. The readable name
  // with its parentheses shows that the symbol was demangled.
  EXPECT_TRUE(trace.starts_with("engine::LogTestCallSite()")) << trace;
  EXPECT_EQ(trace.find("engine::Log::"), std::string::npos) << trace;
  EXPECT_TRUE(trace.ends_with("\n"));
}

TEST(LogTest, HookMayLogAndNestingEnds) {
  LogCapture capture;
  // A hook that reports its own failure by logging again, every time.
  const int id = Log::AddHook([](const std::string& text, const std::string&, LogType kind) {
    // Each error produces another: "first" leads to "Failed: first", then "Failed: Failed: first",
    // and only the log's nesting cap ends the chain.
    if (kind == LogType::kError) Log::Error("Failed: " + text);
  });
  Log::Error("first");
  Log::RemoveHook(id);

  const auto count = capture.Count(LogType::kError);
  // The bounds leave the exact cap open: more than 1 shows that a nested message got through,
  // fewer than 10 that the chain was cut.
  EXPECT_GT(count, 1u);
  EXPECT_LT(count, 10u);
  EXPECT_TRUE(capture.Contains(LogType::kError, "Failed: first"));
}

TEST(LogTest, HookMayRemoveItself) {
  int calls = 0;
  int id = 0;
  // Captures id by reference because the hook is built before AddHook returns its value. By the
  // first message the id is set.
  id = Log::AddHook([&](const std::string&, const std::string&, LogType) {
    ++calls;
    // Removes the hook while it is being called, so the log must cope with its hook list changing
    // during a message.
    Log::RemoveHook(id);
  });
  Log::Info("one");
  Log::Info("two");
  EXPECT_EQ(calls, 1);
}

TEST(LogTest, FileSinkWritesLevelAndStackForErrors) {
  testing::TempDir dir;
  const auto path = dir.File("kiosk.log");
  ASSERT_TRUE(Log::OpenFile(path));
  Log::Info("plain line");
  LogTestCallSite();
  // Closed before reading, so that buffered text has reached the file, and so that the next
  // message has no file to go to.
  Log::CloseFile();
  Log::Info("after close");

  const std::string text = ReadFile(path);
  EXPECT_NE(text.find("[Info] plain line\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Error] from the call site\nengine::LogTestCallSite()"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("after close"), std::string::npos);
  // The parent folder does not exist, and opening must report that instead of creating it.
  EXPECT_FALSE(Log::OpenFile(dir.File("missing-folder/kiosk.log")));
}

TEST(LogTest, ConcurrentLoggingLosesNothing) {
  LogCapture capture;
  constexpr int kThreads = 4;
  constexpr int kMessages = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < kMessages; ++i) Log::Warning("worker");
    });
  }
  for (auto& thread : threads) thread.join();
  // All threads are joined by now, so the count is final: 4 threads times 200 messages makes 800.
  EXPECT_EQ(capture.Count(LogType::kWarning, "worker"), std::size_t{kThreads * kMessages});
}

TEST(LogTest, ControlCharactersAreEscapedLineBreaksAndTabsKept) {
  // The explicit length 3 keeps the zero byte, where a plain literal would end at "a". The last
  // two cases must come back unchanged, which shows that bytes of multi-byte UTF-8 characters are
  // not taken for control characters.
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {std::string("a\0b", 3), "a\\x00b"},
      {"carriage\rreturn", "carriage\\x0Dreturn"},
      {"bell\x07 del\x7F", "bell\\x07 del\\x7F"},
      {"line\nbreak\ttab", "line\nbreak\ttab"},
      {"张三", "张三"},
  };
  for (const Case& c : cases) EXPECT_EQ(Log::EscapeControls(c.text), c.shown);
  std::vector<std::string> seen;
  const int id = Log::AddHook([&](const std::string& message, const std::string&, LogType) {
    seen.push_back(message);
  });
  // The same escaping has to happen before hooks are called: three characters go in and the hook
  // sees the six of x\x00y.
  Log::Error(std::string("x\0y", 3));
  Log::RemoveHook(id);
  EXPECT_EQ(seen, std::vector<std::string>{"x\\x00y"});
}

TEST(LogTest, KindNames) {
  EXPECT_EQ(LogTypeName(LogType::kInfo), "Info");
  EXPECT_EQ(LogTypeName(LogType::kWarning), "Warning");
  EXPECT_EQ(LogTypeName(LogType::kError), "Error");
  EXPECT_EQ(LogTypeName(LogType::kException), "Exception");
  EXPECT_EQ(LogTypeName(LogType::kAssert), "Assert");
}

}  // namespace
}  // namespace engine
