#include "engine/platform/settings.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "engine/core/log.h"
#include "engine/platform/json_text.h"

namespace engine {
namespace {

// Writes all of `data`, or fails with errno set.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // write may take fewer bytes than asked, so the loop moves on by what was taken. A signal that
    // interrupts it before any byte is written just means another try.
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool SyncFolder(const std::filesystem::path& folder) {
  // A folder can be opened for reading only, and that is enough for fsync.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::string ErrnoText() { return std::strerror(errno); }

// What ReadFile gives when there is no settings file at all: a first run, not a fault.
constexpr std::string_view kNoFile = "does not exist";

}  // namespace

Settings::Settings(std::filesystem::path folder) : folder_(std::move(folder)) { Load(); }

Settings::~Settings() {
  if (!dirty_) return;
  // An exception leaving a destructor would end the program. A save that merely returns false has
  // already logged its reason.
  try {
    Save();
  } catch (const std::exception& error) {
    Log::Error(fmt::format("Settings: saving at shutdown failed: {}", error.what()));
  }
}

void Settings::Load() {
  const std::filesystem::path path = FilePath();
  nlohmann::json parsed;
  const std::string problem = ReadFile(path, parsed);
  if (problem.empty()) {
    values_ = std::move(parsed);
  } else if (problem == kNoFile) {
    Log::Info(fmt::format("Settings: no {} yet; starting with no settings", path.string()));
  } else {
    SetAside(problem);
  }
}

std::string Settings::ReadFile(const std::filesystem::path& path, nlohmann::json& values) {
  // Non-blocking, so that a pipe in the file's place cannot hold up the start.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::string(kNoFile) : "cannot be opened: " + ErrnoText();
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const std::string problem = "cannot be read: " + ErrnoText();
    ::close(fd);
    return problem;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return "is not a file";
  }
  const std::string too_large = fmt::format("is larger than {} bytes", kMaxFileBytes);
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) {
    ::close(fd);
    return too_large;
  }
  // One byte over the bound is read, in case the file grew since fstat.
  std::string text(kMaxFileBytes + 1, '\0');
  std::size_t used = 0;
  while (used < text.size()) {
    const ssize_t got = ::read(fd, text.data() + used, text.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const std::string problem = "cannot be read: " + ErrnoText();
      ::close(fd);
      return problem;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  ::close(fd);
  if (used > kMaxFileBytes) return too_large;
  text.resize(used);
  if (text.empty()) return "is empty";
  // The same depth bound as network answers: the settings tree is written back recursively.
  try {
    values = ParseJson(text);
  } catch (const JsonParseError& error) {
    return std::string("is not JSON: ") + error.what();
  }
  if (!values.is_object()) return "is not a settings object";
  return {};
}

void Settings::SetAside(const std::string& problem) {
  const std::filesystem::path path = FilePath();
  const std::filesystem::path aside = folder_ / kBrokenFileName;
  // The newest broken file replaces an older one; a folder in either place needs the older one
  // out of the way first.
  bool kept = ::rename(path.c_str(), aside.c_str()) == 0;
  if (!kept && (errno == EISDIR || errno == ENOTDIR || errno == ENOTEMPTY || errno == EEXIST)) {
    std::error_code ignored;
    std::filesystem::remove_all(aside, ignored);
    kept = ::rename(path.c_str(), aside.c_str()) == 0;
  }
  const std::string rename_error = kept ? std::string() : ErrnoText();
  load_report_ =
      kept ? fmt::format("Settings: {} {}; kept it as {} and started from defaults", path.string(),
                         problem, aside.string())
           : fmt::format("Settings: {} {}; it could not be kept aside ({}); started from defaults",
                         path.string(), problem, rename_error);
  Log::Error(load_report_);
}

void Settings::SetInt(std::string_view key, int value) { Put(key, value); }

int Settings::GetInt(std::string_view key, int default_value) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return default_value;
  // A hand-edited file may hold integers beyond int; those count as absent.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    return value <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
               ? static_cast<int>(value)
               : default_value;
  }
  if (it->is_number_integer()) {
    const auto value = it->get<std::int64_t>();
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()
               ? static_cast<int>(value)
               : default_value;
  }
  return default_value;
}

void Settings::SetFloat(std::string_view key, float value) { Put(key, value); }

float Settings::GetFloat(std::string_view key, float default_value) const {
  const auto it = values_.find(key);
  // A whole number written without a fraction, such as 2, is an integer to the parser and gives
  // the default. Saved floats keep their kind, as 2 is written as 2.0.
  return it != values_.end() && it->is_number_float() ? it->get<float>() : default_value;
}

void Settings::SetString(std::string_view key, std::string_view value) {
  Put(key, std::string(value));
}

void Settings::Put(std::string_view key, nlohmann::json value) {
  // Writing back the value already held changes nothing on disk: no save (and no fsync on the
  // main thread) for a scene that stores the same input mode each time it starts.
  nlohmann::json& slot = values_[std::string(key)];
  if (slot == value && slot.type() == value.type()) return;
  slot = std::move(value);
  dirty_ = true;
}

std::string Settings::GetString(std::string_view key, std::string_view default_value) const {
  const auto it = values_.find(key);
  return it != values_.end() && it->is_string() ? it->get<std::string>()
                                                : std::string(default_value);
}

bool Settings::HasKey(std::string_view key) const { return values_.contains(key); }

void Settings::DeleteKey(std::string_view key) {
  const auto it = values_.find(key);
  // Leaves dirty_ as it was, so deleting an absent key causes no write.
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void Settings::DeleteAll() {
  if (values_.empty()) return;
  values_ = nlohmann::json::object();
  dirty_ = true;
}

bool Settings::Save() {
  if (!dirty_) return true;
  // Invalid UTF-8 in a text becomes U+FFFD rather than making the whole save fail.
  const std::string text =
      values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  const std::filesystem::path temp_path = folder_ / kTempFileName;
  const std::filesystem::path path = FilePath();
  // Logs before removing the temp file, because the removal may change errno.
  auto fail = [&](std::string_view what) {
    Log::Error(fmt::format("Settings: {} {} failed: {}", what, temp_path.string(), ErrnoText()));
    std::error_code ignored;
    std::filesystem::remove(temp_path, ignored);
    return false;
  };

  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) {
    Log::Error(fmt::format("Settings: cannot create {}: {}", folder_.string(), error.message()));
    return false;
  }

  // O_TRUNC clears what an interrupted save may have left under the same name.
  const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("opening");
  // The simulated crashes return without fail, so the temp file stays behind as it would after a
  // real one. This one leaves at most after_bytes of the text in it.
  if (CrashesAt(SaveStep::kWriteTemp)) {
    WriteAll(fd, text.data(), std::min(crash_->after_bytes, text.size()));
    ::close(fd);
    return false;
  }
  if (!WriteAll(fd, text.data(), text.size())) {
    ::close(fd);
    return fail("writing");
  }
  if (CrashesAt(SaveStep::kSyncTemp)) {
    ::close(fd);
    return false;
  }
  // Without this the rename could reach the disk before the data does.
  if (::fsync(fd) != 0) {
    ::close(fd);
    return fail("syncing");
  }
  // Some file systems report a write error as late as close, so this must succeed before the old
  // file is replaced.
  if (::close(fd) != 0) return fail("closing");
  if (CrashesAt(SaveStep::kRename)) return false;
  // Replaces an existing file in one step, so readers see the old content or the new, not a
  // mixture.
  if (::rename(temp_path.c_str(), path.c_str()) != 0) return fail("renaming");
  // The new file is in place from here on. The failures above leave dirty_ set, so a later Save or
  // the destructor tries again; a failed folder sync below just warns, and the save still counts
  // as done.
  dirty_ = false;
  if (CrashesAt(SaveStep::kSyncFolder)) return false;
  // The rename itself is only durable once the folder's entry is on disk.
  if (!SyncFolder(folder_)) {
    Log::Warning(fmt::format("Settings: syncing folder {} failed: {}", folder_.string(), ErrnoText()));
  }
  return true;
}

}  // namespace engine
