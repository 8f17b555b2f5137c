// Process-wide log with message hooks and console/file sinks.
//
//   engine::Log::Info("serverUrl = " + url);
//   engine::Log::Warning("GetGameInfo Exception = " + std::string(e.what()));
//   int id = engine::Log::AddHook([](const std::string& text, const std::string& stack_trace,
//                                    engine::LogType kind) { ... });
//   engine::Log::RemoveHook(id);
//   engine::Log::SetConsole(engine::LogConsole::kStderr);   // the executable; tests stay quiet
//   engine::Log::OpenFile("/tmp/kiosk.log");
//
// Lifetime and threading: the log is a static facility that exists for the whole process
// (its state is never destroyed, so logging from static destructors is safe). Every function may
// be called from any thread. Hooks run on the thread that logged, outside the log's lock, so a
// hook may log in turn (nesting is capped so that a hook that always logs cannot recurse without
// end). RemoveHook does not wait for a call of that hook already running on another thread: a
// hook that may be removed while other threads log must own what it touches (see LogCapture).
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogType { kInfo, kWarning, kError, kException, kAssert };

// "Info", "Warning", "Error", "Exception", "Assert".
std::string_view LogTypeName(LogType kind);

enum class LogConsole { kOff, kStderr, kStdout };

class Log {
 public:
  using Hook =
      std::function<void(const std::string& text, const std::string& stack_trace, LogType kind)>;

  Log() = delete;

  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Exception(const std::exception& error);
  static void Exception(std::string_view text);
  static void Assert(std::string_view text);
  static void Write(LogType kind, std::string_view text);
  // The text with control characters other than line breaks and tabs written as \xNN.
  static std::string EscapeControls(std::string_view text);

  // Returns an id (never 0) for RemoveHook. Hooks are called in the order they were added.
  static int AddHook(Hook hook);
  static void RemoveHook(int id);

  // Console sink; off by default so that test runs stay quiet.
  static void SetConsole(LogConsole console);
  // File sink: appends one line per message (with the stack trace for errors, exceptions and
  // asserts). Returns false, and leaves the previous file in place, when the file cannot be opened.
  static bool OpenFile(const std::filesystem::path& path);
  static void CloseFile();

  // The current call stack, one frame per line, each line ending with '\n', innermost first;
  // frames inside the log itself are left out.
  static std::string CaptureStackTrace();
  // Loads the unwinder behind stack traces and reads the symbol names of the loaded objects,
  // which would otherwise cost the first errors logged inside a frame about a millisecond. The
  // engine calls it when it starts; calling it again does nothing.
  static void PrepareStackTraces();
};

}  // namespace engine
