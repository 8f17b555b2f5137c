// Application-wide facts and requests: version, quit, background running, data folder, platform.
//
//   engine::Application app(engine::DefaultDataFolder());
//   app.SetRunInBackground(true);
//   std::filesystem::path crash_log = app.DataFolder() / "crash_log.txt";
//   app.Quit();                                   // the frame loop stops after this frame
//
// Lifetime and threading: one instance per engine, owned by it. Quit() and QuitRequested() may be
// used from any thread (a signal handler or a worker may ask to quit); the rest is main-thread only.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class Application {
 public:
  explicit Application(std::filesystem::path data_folder);

  // Defaults to the build's version (KIOSK_VERSION, "1" when the build sets none: the version files compare whole numbers).
  const std::string& Version() const { return version_; }
  void SetVersion(std::string version) { version_ = std::move(version); }

  void Quit();
  bool QuitRequested() const { return quit_count_.load() > 0; }
  int QuitCount() const { return quit_count_.load(); }

  bool RunInBackground() const { return run_in_background_; }
  void SetRunInBackground(bool run) { run_in_background_ = run; }

  const std::filesystem::path& DataFolder() const { return data_folder_; }
  void SetDataFolder(std::filesystem::path folder) { data_folder_ = std::move(folder); }

  std::string_view PlatformName() const { return "Linux"; }
  bool IsAndroid() const { return false; }

 private:
  std::string version_;
  std::atomic<int> quit_count_ = 0;
  bool run_in_background_ = false;
  std::filesystem::path data_folder_;
};

// $XDG_DATA_HOME/kiosk, else ~/.local/share/kiosk; created when missing (a failure is logged and
// the path returned anyway, so that the caller's own file access reports the problem).
std::filesystem::path DefaultDataFolder();

}  // namespace engine
