#include "app/desktop_host.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/core/component.h"
#include "engine/engine.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"

namespace app {

// Sends the host's message after a delay. It lives on a kept object, so a scene load does not
// cut a game short, and it dies with its engine.
class HostCallbackTimer : public engine::Component {
 public:
  void SendLater(double seconds, std::string text) {
    StartRoutine(Send(seconds, std::move(text)), "SendLater");
  }

 private:
  engine::Routine Send(double seconds, std::string text) {
    // Real time: a paused or slowed game clock must not hold the returned game back.
    co_await engine::WaitRealSeconds(seconds);
    engine::Log::Info("host: GetAndroidCallBack(" + text + ")");
    engine::HostBridge::SendCallBack(GetEngine(), text);
  }
};

namespace {

constexpr const char* kTimerObjectName = "DesktopHost";

}  // namespace

DesktopHost::DesktopHost(DesktopHostOptions options) : options_(std::move(options)) {}

void DesktopHost::startnApk(const std::string& packageName, const std::string& path) {
  engine::Log::Info(fmt::format("host: startnApk({0}, {1})", packageName, path));
}

void DesktopHost::setVolume(int type) { engine::Log::Info(fmt::format("host: setVolume({0})", type)); }

void DesktopHost::StartOtherActivityMethod(const std::array<std::string, 11>& arguments) {
  // Argument 3 is the game's secret: it stays out of the log.
  std::string shown;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) shown += ", ";
    shown += i == 2 ? std::string("***") : arguments[i];
  }
  engine::Log::Info("host: StartOtherActivityMethod(" + shown + ")");
  engine::Engine* engine = engine::Engine::Current();
  if (engine == nullptr) return;
  HostCallbackTimer* timer = timer_.Get();
  if (timer == nullptr) {
    engine::GameObject* object = engine->CreateObject(kTimerObjectName);
    engine->KeepAcrossLoads(object);
    timer = object->AddComponent<HostCallbackTimer>();
    timer_ = timer->GetWeakRef<HostCallbackTimer>();
  }
  timer->SendLater(options_.game_seconds, engine::HostBridge::kGameReturned);
}

void DesktopHost::restartApplication() {
  engine::Log::Info("host: restartApplication()");
  RequestRestart(options_.restart_pause_seconds);
}

void DesktopHost::restartApplication(int time) {
  engine::Log::Info(fmt::format("host: restartApplication({0})", time));
  RequestRestart(std::max(time, 0) / 1000.0);
}

void DesktopHost::InstallApk(const std::string& path) {
  engine::Log::Info("host: InstallApk(" + path + ")");
}

std::string DesktopHost::getPackageName() {
  engine::Log::Info("host: getPackageName() = " + options_.package_name);
  return options_.package_name;
}

void DesktopHost::startActivity(const engine::InstallIntent& intent) {
  engine::Log::Info(fmt::format("host: startActivity({0}, {1}, {2}, {3})", intent.action,
                                intent.data, intent.type, intent.flags));
}

void DesktopHost::RequestRestart(double delay_seconds) {
  // The first request decides: the engine is already on its way out.
  if (!restart_requested_) restart_delay_seconds_ = delay_seconds;
  restart_requested_ = true;
  // The process is replaced only after the engine has shut down cleanly (settings saved,
  // sockets and files closed), so main() does the exec.
  if (engine::Engine* engine = engine::Engine::Current()) engine->Quit();
}

RestartPlan DesktopHost::PlanRestart(double now, std::optional<double> run_end) const {
  RestartPlan plan;
  plan.wait_seconds = restart_delay_seconds_;
  plan.argv = options_.argv;
  if (!run_end) {
    plan.restart = true;
    return plan;
  }
  const double left = *run_end - (now + plan.wait_seconds);
  if (left <= 0) {
    // The run ends before the restart is due: sleep only to the end, then stop.
    plan.wait_seconds = std::max(0.0, *run_end - now);
    return plan;
  }
  plan.restart = true;
  // The new process runs for what is left; its own "--for" replaces any earlier one.
  std::vector<std::string> argv;
  for (size_t i = 0; i < plan.argv.size(); ++i) {
    const std::string& arg = plan.argv[i];
    if (i > 0 && arg == "--for") {
      ++i;
      continue;
    }
    if (i > 0 && arg.rfind("--for=", 0) == 0) continue;
    argv.push_back(arg);
  }
  argv.push_back("--for");
  argv.push_back(fmt::format("{:.3f}", left));
  plan.argv = std::move(argv);
  return plan;
}

int DesktopHost::ExecRestart(const std::vector<std::string>& argv) const {
  if (argv.empty()) {
    engine::Log::Error("host: restart failed: no command line saved");
    return 1;
  }
  engine::Log::Info("host: restarting");
  engine::Log::CloseFile();  // the new process opens it again; the descriptor must not leak
  std::fflush(nullptr);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execv("/proc/self/exe", args.data());
  const int error = errno;
  engine::Log::Error(std::string("host: restart failed: ") + std::strerror(error));
  return 1;
}

}  // namespace app
