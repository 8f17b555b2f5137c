#include "kiosk/CrashLogHandler.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include <unistd.h>

#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/core/game_object.h"
#include "engine/platform/settings.h"

namespace kiosk {

namespace {

// Set while this thread reports a failed append, so that the report is not appended in turn.
thread_local bool reporting_failure = false;

// Writes the newest whole entries of the log at `from`, `size` bytes long, as the file `to`,
// at most `bound` bytes, and syncs it: the log may be begun again after that, and a crash or a
// power cut at any point leaves the entries in one of the two files.
bool WriteNewestEntries(const std::filesystem::path& from, std::uintmax_t size,
                        const std::filesystem::path& to, std::uintmax_t bound) {
  std::string tail(static_cast<size_t>(bound), '\0');
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  const bool read = fseeko(in, static_cast<off_t>(size - bound), SEEK_SET) == 0 &&
                    std::fread(tail.data(), 1, tail.size(), in) == tail.size();
  std::fclose(in);
  if (!read) return false;
  // An entry begins after the empty line that ends the one before; the cut one goes.
  const size_t start = tail.find("\n\n[");
  tail.erase(0, start == std::string::npos ? tail.size() : start + 2);
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (out == nullptr) {
    std::error_code ignored;
    std::filesystem::remove_all(to, ignored);  // a folder in its place
    out = std::fopen(to.c_str(), "wb");
    if (out == nullptr) return false;
  }
  const bool written = std::fwrite(tail.data(), 1, tail.size(), out) == tail.size() &&
                       std::fflush(out) == 0 && ::fsync(fileno(out)) == 0;
  return std::fclose(out) == 0 && written;
}

}  // namespace

CrashHandler::CrashHandler() : state_(std::make_shared<State>()) { ++live_count_; }

CrashHandler::~CrashHandler() {
  // Covers a handler destroyed without OnDestroyed; that method zeroes the id, so the hook is not
  // removed twice.
  if (hook_id_ != 0) engine::Log::RemoveHook(hook_id_);
  --live_count_;
}

void CrashHandler::EnsureOn(engine::GameObject& object) {
  // Any live handler counts, even one on another object, so repeated calls do not register a
  // second hook and double the entries.
  if (live_count_ > 0) return;
  object.AddComponent<CrashHandler>();
}

void CrashHandler::OnCreate() {
  engine::Engine& engine = GetEngine();
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->path = engine.App().DataFolder() / kFileName;
    state_->previous_path = engine.App().DataFolder() / kPreviousFileName;
  }
  hook_id_ = engine::Log::AddHook(
      [state = state_](const std::string& text, const std::string& stack_trace,
                       engine::LogType kind) { Append(*state, text, stack_trace, kind); });
  // The settings are read when the engine starts, before any handler exists: a settings file
  // they had to set aside is written here, with the other errors the operator reads.
  if (const std::string report = engine.settings().TakeLoadReport(); !report.empty()) {
    Append(*state_, report, {}, engine::LogType::kError);
  }
  engine.KeepAcrossLoads(GetGameObject());
}

void CrashHandler::OnDestroyed() {
  // A hook left behind would outlive the handler; its state is shared, so a call already
  // running on another thread finishes safely.
  if (hook_id_ != 0) engine::Log::RemoveHook(hook_id_);
  hook_id_ = 0;
}

const std::filesystem::path& CrashHandler::LogPath() const { return state_->path; }

void CrashHandler::HandleLog(const std::string& logString, const std::string& stackTrace,
                             engine::LogType type) {
  Append(*state_, logString, stackTrace, type);
}

std::string CrashHandler::FormatEntry(std::string_view time, std::string_view kind,
                                      std::string_view message, std::string_view stack_trace) {
  // The two closing newlines leave a blank line between entries.
  return fmt::format("[{0}] {1}: {2}\n{3}\n\n", time, kind, message, stack_trace);
}

std::string CrashHandler::FormatLocalTime(std::time_t when) {
  std::tm local{};
  // Fills a local buffer, unlike localtime, whose shared result another logging thread could
  // overwrite.
  localtime_r(&when, &local);
  char text[32];
  // The text takes 19 characters, as in "2024-05-01 10:00:00", and fits the buffer; the returned
  // length excludes the terminator.
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, length);
}

void CrashHandler::SetMaxBytes(std::uintmax_t bytes) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->file_bound = std::max<std::uintmax_t>(bytes / 2, 64);
}

std::string CrashHandler::FitEntry(std::string entry, std::uintmax_t file_bound) {
  if (entry.size() <= file_bound) return entry;
  // Still an entry: it ends with its empty line.
  entry.resize(static_cast<size_t>(file_bound) - 2);
  entry += "\n\n";
  return entry;
}

std::FILE* CrashHandler::OpenForEntry(const State& state, std::uintmax_t entry_bytes) {
  const std::uintmax_t file_bound = state.file_bound;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(state.path, ec);
  if (ec || size + entry_bytes <= file_bound) return std::fopen(state.path.c_str(), "ab");
  // A file from before the bound, or from a larger one, leaves its newest entries.
  if (size > file_bound &&
      WriteNewestEntries(state.path, size, state.previous_path, file_bound)) {
    return std::fopen(state.path.c_str(), "wb");
  }
  if (std::rename(state.path.c_str(), state.previous_path.c_str()) != 0) {
    // Something else holds the previous copy's name (a folder): it goes, so the bound holds.
    std::filesystem::remove_all(state.previous_path, ec);
    if (std::rename(state.path.c_str(), state.previous_path.c_str()) != 0) {
      return std::fopen(state.path.c_str(), "wb");
    }
  }
  // Its newest entries could not be copied: the bound holds all the same.
  if (size > file_bound) std::filesystem::resize_file(state.previous_path, file_bound, ec);
  return std::fopen(state.path.c_str(), "ab");
}

void CrashHandler::Append(State& state, const std::string& message,
                          const std::string& stack_trace, engine::LogType type) {
  if (type != engine::LogType::kError && type != engine::LogType::kException) return;
  if (reporting_failure) return;
  std::string formatted =
      FormatEntry(FormatLocalTime(std::chrono::system_clock::to_time_t(
                      std::chrono::system_clock::now())),
                  engine::LogTypeName(type), message, stack_trace);
  std::string failure;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.path.empty()) return;
    const std::string entry = FitEntry(std::move(formatted), state.file_bound);
    std::FILE* file = OpenForEntry(state, entry.size());
    if (file == nullptr) {
      failure = state.path.string() + ": " + std::strerror(errno);
    } else {
      const bool written = std::fwrite(entry.data(), 1, entry.size(), file) == entry.size();
      const int write_errno = errno;
      const bool closed = std::fclose(file) == 0;
      if (!written || !closed) {
        failure = state.path.string() + ": " + std::strerror(written ? errno : write_errno);
      }
    }
  }
  if (failure.empty()) return;
  reporting_failure = true;
  engine::Log::Error("Failed to write crash log: " + failure);
  reporting_failure = false;
}

}  // namespace kiosk
