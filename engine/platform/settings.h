// Persistent key-value settings kept in one JSON file, "settings.json", in a data folder.
//
//   engine::Settings settings(data_folder);       // reads settings.json when it exists
//   int business = settings.GetInt("businessid", 999);
//   settings.SetString("physicalAddress", id);
//   settings.Save();                              // also done by the destructor when needed
//
// Each key holds an int, a float or a text; a getter of one type returns its default for a key
// that holds another type. The file is replaced atomically (temp file, fsync, rename, fsync of
// the folder), so a crash or power loss at any point leaves either the old or the new file.
//
// A settings file that cannot be used (unreadable, not a file, not a JSON object, nested deeper
// than a network answer may be, or larger than kMaxFileBytes) is renamed to kBrokenFileName,
// replacing an older one there, so that the operator still has it; the settings start empty and
// the error is logged. TakeLoadReport() keeps that error for whoever writes the crash log, which
// starts after the settings have been read.
//
// Lifetime and threading: one instance per engine, owned by it and used on the main thread only.
// The destructor saves unsaved changes. The folder should not be one that a cache clean-up
// sweeps, since settings.json is only rewritten when something changes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

class Settings {
 public:
  static constexpr std::string_view kFileName = "settings.json";
  static constexpr std::string_view kTempFileName = "settings.json.tmp";
  static constexpr std::string_view kBrokenFileName = "settings.json.broken";
  // A handful of short values is a few hundred bytes; a file far beyond that is not ours.
  static constexpr std::size_t kMaxFileBytes = 256 * 1024;

  explicit Settings(std::filesystem::path folder);
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  void SetInt(std::string_view key, int value);
  int GetInt(std::string_view key, int default_value = 0) const;
  void SetFloat(std::string_view key, float value);
  float GetFloat(std::string_view key, float default_value = 0.0f) const;
  void SetString(std::string_view key, std::string_view value);
  std::string GetString(std::string_view key, std::string_view default_value = {}) const;

  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the file when there are unsaved changes. Returns false (and logs an error) when the
  // file could not be written; the changes stay pending for the next Save.
  bool Save();
  bool HasUnsavedChanges() const { return dirty_; }
  std::filesystem::path FilePath() const { return folder_ / kFileName; }
  // The error logged when the file found at construction could not be used and was set aside,
  // handed out once; empty when the file was fine or absent.
  std::string TakeLoadReport() { return std::exchange(load_report_, {}); }

  // Test hook: makes every following Save stop at `step` as if the process had died there,
  // leaving the files as they are at that moment. For kWriteTemp the first `after_bytes` bytes
  // of the temp file are written first.
  enum class SaveStep { kWriteTemp, kSyncTemp, kRename, kSyncFolder };
  struct SimulatedCrash {
    SaveStep step;
    std::size_t after_bytes = 0;
  };
  void SetSimulatedCrashForTesting(std::optional<SimulatedCrash> crash) { crash_ = crash; }

 private:
  void Load();
  // Why the file at `path` cannot be used, or empty when `values` now holds its settings.
  static std::string ReadFile(const std::filesystem::path& path, nlohmann::json& values);
  void SetAside(const std::string& problem);
  // Stores `value` under `key`, marking the store changed only when it differs.
  void Put(std::string_view key, nlohmann::json value);
  bool CrashesAt(SaveStep step) const { return crash_ && crash_->step == step; }

  std::filesystem::path folder_;
  nlohmann::json values_ = nlohmann::json::object();
  bool dirty_ = false;
  std::string load_report_;
  std::optional<SimulatedCrash> crash_;
};

}  // namespace engine
