#include "engine/core/log.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/core/symbol_table.h"

namespace engine {
namespace {

constexpr int kMaxFrames = 64;
constexpr std::size_t kMaxCachedSymbols = 1 << 16;
// A hook that logs is fine; a hook that logs from every nested call would never end.
constexpr int kMaxHookNesting = 4;

struct Frame {
  std::string function;  // demangled; empty when the symbol is unknown
  std::string text;      // the line shown for this frame
};

struct HookEntry {
  int id;
  std::shared_ptr<const Log::Hook> hook;
};

struct LogState {
  std::mutex mutex;
  std::vector<HookEntry> hooks;
  int next_hook_id = 1;
  LogConsole console = LogConsole::kOff;
  std::FILE* file = nullptr;

  // Symbolising costs far more than capturing, and code addresses repeat: keep each frame's text.
  std::mutex symbols_mutex;
  std::unordered_map<void*, Frame> symbols;
};

// Never destroyed: components and threads may log while static objects are torn down.
LogState& State() {
  static LogState* state = new LogState;
  return *state;
}

thread_local int hook_nesting = 0;

std::string LocalTimeText() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  return fmt::format("{}.{:03}", buffer, millis);
}

std::string Demangle(const std::string& mangled) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> text(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
  return status == 0 && text ? std::string(text.get()) : mangled;
}

Frame NamedFrame(const std::string& module, const std::string& mangled, const std::string& offset) {
  std::string function = Demangle(mangled);
  std::string text = fmt::format("{} ({}{})", function, module, offset);
  return {std::move(function), std::move(text)};
}

// The form backtrace_symbols gives, from the symbol table.
Frame TableFrame(const SymbolMatch& match, const void* address) {
  const std::string offset = fmt::format("+{:#x}", match.offset);
  if (match.mangled.empty()) {
    return {"", fmt::format("{}({}) [{}]", match.module, offset, address)};
  }
  return NamedFrame(match.module, match.mangled, offset);
}

// backtrace_symbols gives "module(mangled+0xoffset) [0xaddress]"; the symbol part may be empty.
Frame ParseFrame(const char* raw) {
  const std::string line(raw);
  const auto open = line.find('(');
  const auto plus = line.find('+', open == std::string::npos ? 0 : open);
  const auto close = line.find(')', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) return {"", line};
  const std::string module = line.substr(0, open);
  const auto symbol_end = plus != std::string::npos && plus < close ? plus : close;
  const std::string mangled = line.substr(open + 1, symbol_end - open - 1);
  const std::string offset =
      symbol_end < close ? line.substr(symbol_end, close - symbol_end) : std::string();
  if (mangled.empty()) return {"", line};
  return NamedFrame(module, mangled, offset);
}

bool WantsStackInFile(LogType kind) { return kind != LogType::kInfo && kind != LogType::kWarning; }

}  // namespace

std::string_view LogTypeName(LogType kind) {
  switch (kind) {
    case LogType::kInfo: return "Info";
    case LogType::kWarning: return "Warning";
    case LogType::kError: return "Error";
    case LogType::kException: return "Exception";
    case LogType::kAssert: return "Assert";
  }
  return "Unknown";
}

void Log::PrepareStackTraces() {
  static const bool prepared = [] {
    void* address = nullptr;
    (void)SymbolTable::Loaded();
    return backtrace(&address, 1) >= 0;
  }();
  (void)prepared;
}

std::string Log::CaptureStackTrace() {
  void* addresses[kMaxFrames];
  const int count = backtrace(addresses, kMaxFrames);
  std::vector<Frame> frames;
  frames.reserve(static_cast<std::size_t>(count));
  {
    LogState& state = State();
    std::lock_guard lock(state.symbols_mutex);
    if (state.symbols.size() > kMaxCachedSymbols) state.symbols.clear();
    std::vector<void*> missing;
    const SymbolTable& table = SymbolTable::Loaded();
    std::optional<bool> table_valid;  // asked once, and only when a name is missing
    for (int i = 0; i < count; ++i) {
      if (state.symbols.contains(addresses[i])) continue;
      if (!table_valid) table_valid = table.StillValid();
      std::optional<SymbolMatch> match;
      if (*table_valid) match = table.Find(addresses[i]);
      if (match) {
        state.symbols.emplace(addresses[i], TableFrame(*match, addresses[i]));
      } else {
        missing.push_back(addresses[i]);  // in an object loaded later: the loader names it
      }
    }
    if (!missing.empty()) {
      std::unique_ptr<char*, decltype(&std::free)> symbols(
          backtrace_symbols(missing.data(), static_cast<int>(missing.size())), &std::free);
      if (!symbols) return {};
      for (std::size_t i = 0; i < missing.size(); ++i) {
        state.symbols.emplace(missing[i], ParseFrame(symbols.get()[i]));
      }
    }
    for (int i = 0; i < count; ++i) frames.push_back(state.symbols.at(addresses[i]));
  }

  // The caller wants to see where it logged from: drop the log's own frames and anything above
  // them (a sanitizer's interceptor of backtrace, for one).
  auto is_log_frame = [](const Frame& frame) { return frame.function.starts_with("engine::Log::"); };
  auto first = std::find_if(frames.begin(), frames.end(), is_log_frame);
  if (first == frames.end()) {
    first = frames.begin();  // no symbols: keep everything rather than guess
  } else {
    first = std::find_if_not(first, frames.end(), is_log_frame);
  }
  std::string trace;
  for (auto it = first; it != frames.end(); ++it) {
    trace += it->text;
    trace += '\n';
  }
  return trace;
}

std::string Log::EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Line breaks and tabs are the system's own layout; every other control character (a NUL
    // that would cut the line, a carriage return that would overwrite it) is shown escaped.
    if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F) {
      out += fmt::format("\\x{:02X}", byte);
    } else {
      out += c;
    }
  }
  return out;
}

void Log::Write(LogType kind, std::string_view text) {
  LogState& state = State();
  // Messages carry names and texts from outside (a picture name with a NUL in it).
  const std::string message = EscapeControls(text);
  // Information and warnings come often and nothing reads their trace (the crash log takes
  // errors and exceptions); symbolising a trace costs tens of microseconds.
  const std::string stack_trace = WantsStackInFile(kind) ? CaptureStackTrace() : std::string();

  std::vector<HookEntry> hooks;
  {
    std::lock_guard lock(state.mutex);
    if (state.console != LogConsole::kOff || state.file) {
      const std::string line =
          fmt::format("{} [{}] {}\n", LocalTimeText(), LogTypeName(kind), message);
      if (state.console != LogConsole::kOff) {
        std::FILE* out = state.console == LogConsole::kStderr ? stderr : stdout;
        std::fputs(line.c_str(), out);
        std::fflush(out);
      }
      if (state.file) {
        std::fputs(line.c_str(), state.file);
        if (WantsStackInFile(kind)) std::fputs(stack_trace.c_str(), state.file);
        std::fflush(state.file);
      }
    }
    if (hook_nesting < kMaxHookNesting) hooks = state.hooks;
  }

  // Outside the lock: a hook may log, add or remove hooks.
  ++hook_nesting;
  for (const HookEntry& entry : hooks) (*entry.hook)(message, stack_trace, kind);
  --hook_nesting;
}

void Log::Info(std::string_view text) { Write(LogType::kInfo, text); }
void Log::Warning(std::string_view text) { Write(LogType::kWarning, text); }
void Log::Error(std::string_view text) { Write(LogType::kError, text); }
void Log::Exception(const std::exception& error) { Write(LogType::kException, error.what()); }
void Log::Exception(std::string_view text) { Write(LogType::kException, text); }
void Log::Assert(std::string_view text) { Write(LogType::kAssert, text); }

int Log::AddHook(Hook hook) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  const int id = state.next_hook_id++;
  state.hooks.push_back({id, std::make_shared<const Hook>(std::move(hook))});
  return id;
}

void Log::RemoveHook(int id) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  std::erase_if(state.hooks, [id](const HookEntry& entry) { return entry.id == id; });
}

void Log::SetConsole(LogConsole console) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.console = console;
}

bool Log::OpenFile(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (!file) return false;
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.file) std::fclose(state.file);
  state.file = file;
  return true;
}

void Log::CloseFile() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.file) std::fclose(state.file);
  state.file = nullptr;
}

}  // namespace engine
