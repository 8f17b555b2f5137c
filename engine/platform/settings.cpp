#include "engine/platform/settings.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "engine/core/log.h"

namespace engine {
namespace {

// Writes all of `data`, or fails with errno set.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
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
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

Settings::Settings(std::filesystem::path folder) : folder_(std::move(folder)) { Load(); }

Settings::~Settings() {
  if (!dirty_) return;
  try {
    Save();
  } catch (const std::exception& error) {
    Log::Error(fmt::format("Settings: saving at shutdown failed: {}", error.what()));
  }
}

void Settings::Load() {
  const std::filesystem::path path = FilePath();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
      Log::Warning(fmt::format("Settings: cannot read {}; starting with no settings", path.string()));
    } else {
      Log::Info(fmt::format("Settings: no {} yet; starting with no settings", path.string()));
    }
    return;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.empty()) {
    Log::Warning(fmt::format("Settings: {} is empty; starting with no settings", path.string()));
    return;
  }
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) {
    Log::Warning(fmt::format("Settings: {} is not a settings object; starting with no settings",
                             path.string()));
    return;
  }
  values_ = std::move(parsed);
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

  const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("opening");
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
  if (::close(fd) != 0) return fail("closing");
  if (CrashesAt(SaveStep::kRename)) return false;
  if (::rename(temp_path.c_str(), path.c_str()) != 0) return fail("renaming");
  dirty_ = false;
  if (CrashesAt(SaveStep::kSyncFolder)) return false;
  // The rename itself is only durable once the folder's entry is on disk.
  if (!SyncFolder(folder_)) {
    Log::Warning(fmt::format("Settings: syncing folder {} failed: {}", folder_.string(), ErrnoText()));
  }
  return true;
}

}  // namespace engine
