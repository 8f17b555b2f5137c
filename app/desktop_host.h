// The host activity of the `kiosk` executable on a desktop: it logs every call, answers a
// cloud-game start with the "game returned" message after a while, and turns a restart
// request into a fresh start of the kiosk process once the engine has shut down.
//
//   int main(int argc, char** argv) {
//     auto host = std::make_shared<app::DesktopHost>(app::DesktopHostOptions{
//         .argv = std::vector<std::string>(argv, argv + argc)});
//     {
//       engine::Engine engine(options);
//       engine::HostBridge::SetCurrentActivity(host);
//       ... engine.RunRealTime(0) ...          // restartApplication() quits the loop
//       engine::HostBridge::SetCurrentActivity(nullptr);
//     }                                         // the engine is gone
//     if (host->RestartRequested()) {
//       app::RestartPlan plan = host->PlanRestart(now, deadline);   // waits the asked delay,
//       ...sleep plan.wait_seconds...                                // keeps --for's end
//       if (plan.restart) return host->ExecRestart(plan.argv);      // returns only on failure
//     }
//   }
//
// A restart waits the time the kiosk asks for (restartApplication(120000): two minutes), and a
// restart without a time waits restart_pause_seconds, so a backend that keeps failing sees a
// restart every few seconds at most. A run bounded by --for ends on time across restarts: the
// new process is given what is left of the run, and no restart happens past its end.
//
// Package starts and installs are only logged: a desktop has no packages. The game-returned
// message ("0" through GetAndroidCallBack, to engine::HostBridge::kCallbackObjectName) is
// timed by a small component on a kept object of the engine that was current at the start,
// so it dies with that engine and never fires into a later one.
//
// Lifetime and threading: main thread only. The host holds no engine pointer; it uses
// Engine::Current() at each call, so it may outlive the engine (the kiosk keeps a copy of it).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/platform/host_activity.h"

namespace app {

class HostCallbackTimer;

struct DesktopHostOptions {
  // The process's own command line, for the restart.
  std::vector<std::string> argv;
  std::string package_name = "com.kiosk.launcher";
  // How long a started cloud game "plays" before the host reports it returned.
  double game_seconds = 10.0;
  // Pause before a restart asked for without a time.
  double restart_pause_seconds = 5.0;
};

// What to do once the engine is gone after a restart request.
struct RestartPlan {
  bool restart = false;             // false: the run's end comes first
  double wait_seconds = 0;          // sleep this long, then exec
  std::vector<std::string> argv;    // the command line for the new process
};

class DesktopHost : public engine::HostActivity {
 public:
  explicit DesktopHost(DesktopHostOptions options);

  void startnApk(const std::string& packageName, const std::string& path) override;
  void setVolume(int type) override;
  void StartOtherActivityMethod(const std::array<std::string, 11>& arguments) override;
  void restartApplication() override;
  void restartApplication(int time) override;
  void InstallApk(const std::string& path) override;
  std::string getPackageName() override;
  void startActivity(const engine::InstallIntent& intent) override;

  bool RestartRequested() const { return restart_requested_; }
  // The delay the last restart request asked for.
  double RestartDelaySeconds() const { return restart_delay_seconds_; }
  const std::vector<std::string>& SavedArgv() const { return options_.argv; }
  // `now` and `run_end` in seconds on one clock; without a run end the run is open.
  RestartPlan PlanRestart(double now, std::optional<double> run_end) const;
  // Replaces this process with a fresh start of the same executable and the given (by default
  // the saved) command line. Call it only after the engine has been destroyed. Returns (with an
  // exit code) only when that fails.
  int ExecRestart() const { return ExecRestart(options_.argv); }
  int ExecRestart(const std::vector<std::string>& argv) const;

 private:
  void RequestRestart(double delay_seconds);

  DesktopHostOptions options_;
  bool restart_requested_ = false;
  double restart_delay_seconds_ = 0;
  engine::WeakRef<HostCallbackTimer> timer_;
};

}  // namespace app
