// `kiosk run` on a real X display: Xvfb stands in for the screen, xdotool for the person at
// the keyboard. The kiosk runs as its own process against the simulator over loopback HTTP;
// the test reads its log, the simulator's request log and, where it looks at the picture,
// the X server's own framebuffer. No window manager runs, as on a bare kiosk desktop. Skipped
// where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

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

// What a command prints on its standard output.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// An X server of its own, on a display it picks itself (written to a pipe), so two such tests
// at once never share one. Its screen is also kept as a file (-fbdir) that Picture() reads.
class VirtualScreen {
 public:
  VirtualScreen(int width, int height, const fs::path& framebuffer_dir) : framebuffer_dir_(framebuffer_dir) {
    int fds[2];
    if (pipe(fds) != 0) return;
    fs::create_directories(framebuffer_dir);
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -br: a black root window, so whatever no window covers is black.
    xvfb_ = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                                             "0", size, "-nolisten", "tcp", "-br", "-fbdir",
                                                             framebuffer_dir.string()},
                                    std::vector<std::string>{});
    close(fds[1]);
    std::string number;
    char c = 0;
    while (xvfb_->Started() && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  bool Started() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }
  std::string Xdotool() const { return "DISPLAY=" + display_ + " xdotool "; }

  // The screen's pixels as the X server holds them (an XWD image: a big-endian header, a
  // colour map, then rows of 32-bit pixels in the server's byte order).
  struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::array<uint8_t, 3>> rgb;
    std::array<uint8_t, 3> At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
  };
  Picture Screen() const {
    const std::string bytes = ReadAll(framebuffer_dir_ / "Xvfb_screen0");
    Picture picture;
    auto field = [&](int i) -> uint32_t {
      const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + 4 * i;
      return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    };
    if (bytes.size() < 100 || field(11) != 32) return picture;
    const uint32_t header = field(0), width = field(4), height = field(5), lsb_first = field(7) == 0;
    const uint32_t stride = field(12), colours = field(19);
    const size_t start = header + size_t{colours} * 12;
    if (bytes.size() < start + size_t{stride} * height) return picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + start + size_t{y} * stride + 4 * x;
        const uint32_t v = lsb_first ? (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0])
                                     : (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
        picture.rgb.push_back({static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
      }
    }
    return picture;
  }

 private:
  fs::path framebuffer_dir_;
  std::unique_ptr<Child> xvfb_;
  std::string display_;
};

bool Sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// `kiosk run` against `sim` on `screen`, with an empty data folder, logging to `log`.
std::unique_ptr<Child> RunKiosk(const VirtualScreen& screen, const sim::Simulator& sim, const fs::path& data,
                                const fs::path& log, std::vector<std::string> extra) {
  std::vector<std::string> argv = {KIOSK_BINARY, "run", "--backend", sim.BaseUrl(), "--content", sim.BaseUrl(),
                                   "--payment", sim.BaseUrl(), "--data", data.string(), "--log", log.string(),
                                   "--for", "280", "--local-port", "0"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return std::make_unique<Child>(argv, std::vector<std::string>{"DISPLAY=" + screen.Display(), "SDL_AUDIODRIVER=dummy"});
}

// Each test on an X screen of its own, 1280x720, no window manager.
class KioskOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool not installed";
    screen_ = std::make_unique<VirtualScreen>(1280, 720, dir_.File("fb"));
    ASSERT_TRUE(screen_->Started()) << "Xvfb did not start";
  }
  const VirtualScreen& screen() const { return *screen_; }
  // Limits are generous: the machine may be busy with other builds.
  bool WindowOpens(std::chrono::seconds limit = std::chrono::seconds(60)) {
    return WaitFor([&] { return Sh(screen_->Xdotool() + "search --name '^kiosk$'"); }, limit);
  }
  // The provisioning dialog asks for its banner when it opens.
  static bool DialogOpens(sim::Simulator& sim) {
    return WaitFor([&] { return sim.Log().CountFor("/ad/LoadBusiness.png") > 0; }, std::chrono::seconds(60));
  }

  engine::testing::TempDir dir_;
  std::unique_ptr<VirtualScreen> screen_;
};

// A fresh kiosk, nothing stored: the operator types the simulator's default business code into
// the window, and the player then works the session with the keyboard.
TEST_F(KioskOnXvfb, AFreshKioskIsProvisionedInItsWindowAndKeysWorkTheSession) {
  sim::Simulator sim;
  ASSERT_TRUE(sim.Start());
  sim.GenerateCatalogue({.games = 40, .device_number = "3004"});
  const fs::path log = dir_.File("kiosk.log");
  auto kiosk = RunKiosk(screen(), sim, dir_.File("data"), log, {"--size", "960x540"});
  ASSERT_TRUE(kiosk->Started());
  const std::string x = screen().Xdotool();
  auto focus = [&] { Sh(x + "search --name '^kiosk$' windowfocus --sync"); };
  auto key = [&](const char* k) {
    // Focused, so that the key goes to the kiosk's window through the X server.
    focus();
    ASSERT_TRUE(Sh(x + "key " + k));
  };

  ASSERT_TRUE(WindowOpens()) << "the window never opened";
  ASSERT_TRUE(DialogOpens(sim));  // its code field has the focus
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  focus();
  ASSERT_TRUE(Sh(x + "type --delay 80 " + sim::kDefaultBusinessCode));
  key("Return");
  ASSERT_TRUE(WaitFor([&] { return ReadAll(log).find("scene loaded: welcome") != std::string::npos; },
                      std::chrono::seconds(60)))
      << ReadAll(log);
  EXPECT_EQ(sim.Log().CountFor(std::string("/LoadBusiness_") + sim::kDefaultBusinessCode + ".html"), 1u);
  const auto settings = nlohmann::json::parse(ReadAll(dir_.File("data") / "engine" / "settings.json"), nullptr, false);
  EXPECT_EQ(settings.value("businessid", 0), sim::kDefaultBusinessId) << settings.dump();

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
  kiosk->Stop();
}

// --fullscreen on an X server without a window manager: the window covers the whole screen and
// the whole 1920x1080 picture is scaled into it, nothing cut off.
TEST_F(KioskOnXvfb, FullscreenFillsABareScreenWithTheWholePicture) {
  sim::Simulator sim;
  ASSERT_TRUE(sim.Start());
  auto kiosk = RunKiosk(screen(), sim, dir_.File("data"), dir_.File("kiosk.log"), {"--fullscreen"});
  ASSERT_TRUE(kiosk->Started());
  const std::string x = screen().Xdotool();
  ASSERT_TRUE(WindowOpens()) << "the window never opened";
  ASSERT_TRUE(DialogOpens(sim));
  std::this_thread::sleep_for(std::chrono::seconds(2));  // a few frames with the dialog drawn

  const std::string geometry = Output(x + "search --name '^kiosk$' getwindowgeometry");
  EXPECT_NE(geometry.find("Position: 0,0"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 1280x720"), std::string::npos) << geometry;

  // The provisioning screen: a dark ground over the whole picture and the dialog's panel in its
  // middle. Every corner of the screen shows the ground (black where the window does not
  // reach), and the panel sits in the middle, as far from the left edge as from the right
  // (a picture drawn too large for its window runs off to the right).
  const VirtualScreen::Picture shot = screen().Screen();
  ASSERT_EQ(shot.width, 1280);
  ASSERT_EQ(shot.height, 720);
  const auto ground = shot.At(4, 4);
  EXPECT_NE(ground, (std::array<uint8_t, 3>{0, 0, 0}));
  for (const auto& [cx, cy] : {std::pair{1275, 4}, std::pair{4, 715}, std::pair{1275, 715}}) {
    EXPECT_EQ(shot.At(cx, cy), ground) << "corner " << cx << "," << cy;
  }
  const int row = 360;
  int left = 0;
  while (left < shot.width && shot.At(left, row) == ground) ++left;
  int right = shot.width - 1;
  while (right > 0 && shot.At(right, row) == ground) --right;
  // 1100 of 1920 units wide, in the middle: 410 units of ground on either side, 273 pixels here.
  EXPECT_NEAR(left, 273, 3);
  EXPECT_NEAR(shot.width - 1 - right, 273, 3);
  kiosk->Stop();
}

// The recycling-list demo on its own: a window of its own, open until --for has passed.
TEST_F(KioskOnXvfb, TheListDemoShowsItsWindowForAsLongAsAsked) {
  const auto started = steady_clock::now();
  Child demo({KIOSK_BINARY, "demo", "--scene", "demo", "--for", "8", "--size", "640x360"},
             {"DISPLAY=" + screen().Display(), "SDL_AUDIODRIVER=dummy"});
  ASSERT_TRUE(demo.Started());
  ASSERT_TRUE(WindowOpens(std::chrono::seconds(30))) << "the demo opened no window";
  ASSERT_TRUE(WaitFor([&] { return !demo.Running(); }, std::chrono::seconds(60)));
  EXPECT_GE(steady_clock::now() - started, std::chrono::milliseconds(7500)) << "it stopped before --for";
}

}  // namespace
}  // namespace kiosk
