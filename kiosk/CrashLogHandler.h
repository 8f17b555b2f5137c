// Crash log: every error and exception logged anywhere in the process is appended to
// "crash_log.txt" in the persistent data folder.
//
//   kiosk::CrashHandler::EnsureOn(*session_object);   // adds one unless one exists already
//   engine::Log::Error("Render failed");             // appended as
//   // [2026-12-27 18:40:02] Error: Render failed
//   // <stack trace>
//   // <empty line>
//
// Warnings, asserts and information messages are not written. The log is bounded: when an
// entry would take "crash_log.txt" past half of the bound (kDefaultMaxBytes unless SetMaxBytes
// says otherwise), the file becomes the previous copy "crash_log.txt.1" (replacing the one
// before) and a new file is begun, so the newest entries are always kept and the two files
// together stay within the bound. A file already past its half (from before the bound) leaves
// its newest whole entries that fit as the previous copy.
//
// Lifetime and threading: the handler subscribes to the log when created and keeps its object
// across scene loads; it unsubscribes when destroyed. Log hooks run on whichever thread logged,
// so the hook owns its state (the file path and a mutex that serialises the appends) through a
// shared pointer and never touches the component. A failed append is reported once as an error
// that the handler itself does not append again. EnsureOn and the component's notifications are
// main-thread only; HandleLog may be called from any thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/log.h"

namespace kiosk {

class CrashHandler : public engine::Component {
 public:
  CrashHandler();
  ~CrashHandler() override;

  // Adds a handler to `object` unless one exists anywhere in the process.
  static void EnsureOn(engine::GameObject& object);
  static int LiveCount() { return live_count_; }

  void OnCreate() override;
  void OnDestroyed() override;

  void HandleLog(const std::string& logString, const std::string& stackTrace, engine::LogType type);

  // One crash-log entry: "[{0}] {1}: {2}\n{3}\n\n".
  static std::string FormatEntry(std::string_view time, std::string_view kind,
                                 std::string_view message, std::string_view stack_trace);
  // Local date and time as written in an entry ("2026-12-27 18:40:02").
  static std::string FormatLocalTime(std::time_t when);

  // Empty until created.
  const std::filesystem::path& LogPath() const;

  static constexpr const char* kFileName = "crash_log.txt";
  static constexpr const char* kPreviousFileName = "crash_log.txt.1";
  // Both files together; an entry longer than half of it is cut to fit.
  static constexpr std::uintmax_t kDefaultMaxBytes = std::uintmax_t{4} << 20;
  void SetMaxBytes(std::uintmax_t bytes);

 private:
  struct State {
    std::mutex mutex;  // serialises appends from several threads
    std::filesystem::path path;
    std::filesystem::path previous_path;
    std::uintmax_t file_bound = kDefaultMaxBytes / 2;  // each of the two files
  };
  static void Append(State& state, const std::string& message, const std::string& stack_trace,
                     engine::LogType type);
  // Opens the log for appending `entry_bytes`, first moving a full file to the previous copy.
  static std::FILE* OpenForEntry(const State& state, std::uintmax_t entry_bytes);
  static std::string FitEntry(std::string entry, std::uintmax_t file_bound);

  std::shared_ptr<State> state_;
  int hook_id_ = 0;
  static inline int live_count_ = 0;
};

}  // namespace kiosk
