/*
 * Collects log messages through a hook that lives as long as the capture. The hook appends to a
 * list under a mutex, and the queries take the same mutex, so they see whole entries while other
 * threads log.
 */
#include "engine/testing/log_capture.h"

#include <mutex>

namespace engine::testing {

struct LogCapture::Shared {
  mutable std::mutex mutex;
  std::vector<LogEntry> entries;
};

LogCapture::LogCapture() : shared_(std::make_shared<Shared>()) {
  hook_id_ = Log::AddHook([shared = shared_](const std::string& text,
                                             const std::string& stack_trace, LogType kind) {
    std::lock_guard lock(shared->mutex);
    shared->entries.push_back({text, stack_trace, kind});
  });
}

LogCapture::~LogCapture() { Log::RemoveHook(hook_id_); }

// Returns a copy, because a reference would be read after the lock is released.
std::vector<LogEntry> LogCapture::Entries() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->entries;
}

// An empty `part` is found in any text, so the default argument counts every message of that kind.
std::size_t LogCapture::Count(LogType kind, std::string_view part) const {
  std::lock_guard lock(shared_->mutex);
  std::size_t count = 0;
  for (const LogEntry& entry : shared_->entries) {
    if (entry.kind == kind && entry.text.find(part) != std::string::npos) ++count;
  }
  return count;
}

void LogCapture::Clear() {
  std::lock_guard lock(shared_->mutex);
  shared_->entries.clear();
}

}  // namespace engine::testing
