// Records every log message while it lives, for assertions in tests.
//
//   engine::testing::LogCapture log;
//   settings.Save();
//   EXPECT_TRUE(log.Contains(engine::LogType::kWarning, "settings.json"));
//
// Lifetime and threading: the capture adds a log hook in its constructor and removes it in its
// destructor. The recorded messages live in state shared with the hook, so a message logged on
// another thread while the capture is being destroyed never touches freed memory. All methods may
// be called from any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"

namespace engine::testing {

struct LogEntry {
  std::string text;
  std::string stack_trace;
  LogType kind;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> Entries() const;
  // Messages of `kind` whose text contains `part`.
  std::size_t Count(LogType kind, std::string_view part = {}) const;
  bool Contains(LogType kind, std::string_view part) const { return Count(kind, part) > 0; }
  void Clear();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  int hook_id_;
};

}  // namespace engine::testing
