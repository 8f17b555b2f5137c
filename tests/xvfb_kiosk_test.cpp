// `kiosk run` on a real X display: Xvfb stands in for the screen, xdotool for the person at
// the keyboard. The kiosk runs as its own process against the simulator over loopback HTTP;
// the test reads its log and the simulator's request log. Skipped where Xvfb or xdotool is
// missing.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/temp_dir.h"
#include "sim/simulator.h"

extern char** environ;

namespace kiosk {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

bool OnPath(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A child process, ended (by its id) when it goes out of scope.
class Child {
 public:
  Child(std::vector<std::string> argv, std::vector<std::string> extra_env) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (char** e = environ; *e != nullptr; ++e) env_.emplace_back(*e);
    for (std::string& e : extra_env) env_.push_back(std::move(e));
    std::vector<char*> envp;
    for (std::string& e : env_) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
  }
  ~Child() { Stop(); }
  bool Started() const { return pid_ > 0; }
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }
  void Stop() {
    if (!Running()) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100 && Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (Running()) kill(pid_, SIGKILL);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::vector<std::string> env_;
};

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto give_up = steady_clock::now() + limit;
  while (!done()) {
    if (steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The last "selectedElementID = N" the carousel logged, or -1.
int LastSelection(const std::string& log) {
  static const std::regex kLine(R"(selectedElementID = (-?\d+))");
  int last = -1;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), kLine); it != std::sregex_iterator(); ++it) {
    last = std::stoi((*it)[1].str());
  }
  return last;
}

TEST(KioskOnXvfb, KeysSentToTheWindowWorkTheSession) {
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool not installed";
  // Xvfb picks a free display itself and writes its number to the pipe: two such tests at once
  // never share a display.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Child xvfb({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x720x24", "-nolisten", "tcp"},
             {});
  close(fds[1]);
  ASSERT_TRUE(xvfb.Started());
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  const std::string name = ":" + number;

  sim::Simulator sim;
  ASSERT_TRUE(sim.Start());
  sim.GenerateCatalogue({.games = 40, .device_number = "3004"});
  engine::testing::TempDir dir;
  const fs::path log = dir.File("kiosk.log");
  // A provisioned device: business id -16, the number of a merchant without an id of its own.
  fs::create_directories(dir.File("data") / "engine");
  std::ofstream(dir.File("data") / "engine" / "settings.json") << R"({"businessid": -16})" << "\n";
  Child kiosk({KIOSK_BINARY, "run", "--backend", sim.BaseUrl(), "--content", sim.BaseUrl(), "--payment",
               sim.BaseUrl(), "--data", dir.File("data").string(), "--log", log.string(), "--for", "280",
               "--size", "960x540", "--local-port", "0"},
              {"DISPLAY=" + name, "SDL_AUDIODRIVER=dummy"});
  ASSERT_TRUE(kiosk.Started());
  const std::string x = "DISPLAY=" + name + " xdotool ";
  auto sh = [](const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; };
  auto key = [&](const char* k) {
    // Focused, so that the key goes to the kiosk's window through the X server.
    sh(x + "search --name '^kiosk$' windowfocus --sync");
    ASSERT_TRUE(sh(x + "key " + k));
  };

  // Limits are generous: the machine may be busy with other builds.
  ASSERT_TRUE(WaitFor([&] { return sh(x + "search --name '^kiosk$'"); }, std::chrono::seconds(60)))
      << "the window never opened";
  // A first run: the agreement takes any key; then the attract screen.
  ASSERT_TRUE(WaitFor([&] {
    if (ReadAll(log).find("scene loaded: Main") != std::string::npos) return true;
    key("q");
    return false;
  }, std::chrono::seconds(90))) << ReadAll(log);

  // A paid session for whatever device id the kiosk polls with.
  ASSERT_TRUE(WaitFor([&] { return sim.Log().CountFor("/api-business/wx/gameuserinfo") > 0; },
                      std::chrono::seconds(60)));
  const std::string device = sim.Log().EntriesFor("/api-business/wx/gameuserinfo").back().Query("device");
  sim.State().StartSessionFor(device, 600);
  ASSERT_TRUE(WaitFor([&] { return ReadAll(log).find("scene loaded: Game") != std::string::npos; },
                      std::chrono::seconds(60)));
  ASSERT_TRUE(WaitFor([&] { return LastSelection(ReadAll(log)) >= 0; }, std::chrono::seconds(60)));
  // The help picture of a first carousel scene takes the first keys until it has closed.
  std::this_thread::sleep_for(std::chrono::seconds(10));

  // The arrows move the selection.
  const int before = LastSelection(ReadAll(log));
  key("Right");
  ASSERT_TRUE(WaitFor([&] { return LastSelection(ReadAll(log)) != before; }, std::chrono::seconds(30)))
      << "Right did not move the selection from " << before;
  const int after_right = LastSelection(ReadAll(log));
  key("Left");
  ASSERT_TRUE(WaitFor([&] { return LastSelection(ReadAll(log)) != after_right; }, std::chrono::seconds(30)));
  EXPECT_EQ(LastSelection(ReadAll(log)), before) << "Left goes back";

  // Esc opens the exit dialog, Y confirms it: the session is cancelled with the backend.
  key("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  key("y");
  EXPECT_TRUE(WaitFor([&] { return sim.Log().CountFor("/api-business/wx/cancellation") >= 1; },
                      std::chrono::seconds(60)))
      << ReadAll(log).substr(0, 20000);
  kiosk.Stop();
  xvfb.Stop();
}

}  // namespace
}  // namespace kiosk
