#include "app/demo.h"
#include "app/demo_input.h"

#include <fmt/format.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <unistd.h>

#include "app/desktop_host.h"
#include "carousel/MyCustomData.h"
#include "carousel/MyCustomElementUI.h"
#include "carousel/PellucorDemo.h"
#include "carousel/Vantrelle_Scroll.h"
#include "engine/ui/rect_transform.h"
#include "scenes/KioskScenes.h"
#include "app/kiosk_app.h"
#include "engine/media/audio.h"
#include "engine/engine.h"
#include "engine/platform/host_activity.h"
#include "engine/core/log.h"
#include "engine/platform/web_view.h"
#include "engine/screen/audio_output.h"
#include "engine/screen/screen_front_end.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/LocalWebServer.h"
#include "kiosk/userXieyi.h"
#include "relays/JoyUIBoxstickInput.h"
#include "engine/ui/ui_text.h"
#include "sim/simulator.h"

namespace app {

namespace {

// Kept across scene loads: plays the part of a player and reports what reached the simulated
// backend and what the kiosk made of it, twice a second.
class Narrator : public engine::Component {
 public:
  Narrator(sim::Simulator* simulator, int session_seconds, int games, int local_port)
      : simulator_(simulator),
        session_seconds_(session_seconds),
        local_port_(local_port),
        picture_paths_(FromList(sim::Scenario::GeneratedPicturePaths(games))),
        video_paths_(FromList(sim::Scenario::GeneratedVideoPaths(games))) {}

  void OnCreate() override {
    GetEngine().KeepAcrossLoads(GetGameObject());
    RegisterMethod("Report", [this] { Report(); });
    InvokeRepeating("Report", 0.5, 0.5);
    // Sounds are told as they happen, not at the next poll. The listener captures this, so its id
    // is kept for OnDestroyed; left registered, it would be called on a destroyed component.
    audio_listener_ = engine::AudioJournal::AddListener([this](const engine::AudioPlay& play) {
      Say(fmt::format("sound \"{}\" on {}", play.clip, play.object));
    });
  }
  void OnDestroyed() override { engine::AudioJournal::RemoveListener(audio_listener_); }

 private:
  void Report() {
    for (const sim::LoggedRequest& r : simulator_->Log().Entries()) {
      if (r.seq <= last_seq_) continue;
      last_seq_ = r.seq;
      if (r.path == "/api-business/wx/gameuserinfo") {
        if (polls_++ == 0) Say("backend <- the session poll begins, once a second");
        continue;
      }
      if (picture_paths_.count(r.path) != 0) {
        pictures_asked_.insert(r.path);
        continue;
      }
      if (video_paths_.count(r.path) != 0) {
        videos_asked_.insert(r.path);
        ++video_requests_;
        continue;
      }
      if (r.path.rfind("/media/", 0) == 0) continue;  // the player's head picture
      Say(fmt::format("backend <- {} {}", r.method, r.target));
    }
    if (pictures_asked_.size() != pictures_said_ || video_requests_ != video_requests_said_) Progress();
    engine::Engine& engine = GetEngine();
    ReportLocalServer(engine);
    const std::string scene = engine.ActiveSceneName();
    if (scene != scene_) {
      scene_ = scene;
      Say(fmt::format("scene \"{}\"", scene));
    }
    if (auto* menu = engine.FindComponent<kiosk::JoyUIBoxstickInput>()) WorkMenu(*menu);
    auto* network = engine.FindComponent<kiosk::GameNetwork>();
    const size_t categories = kiosk::GameNetwork::myCustomGameTypeList.size();
    if (categories != categories_ && network != nullptr) {
      categories_ = categories;
      Say(fmt::format("catalogue published: {} games in {} categories, backend number {}",
                      network->AllGames().size(), categories, kiosk::GameNetwork::deviceid));
    }
    if (kiosk::GameNetwork::downloadName != status_) {
      status_ = kiosk::GameNetwork::downloadName;
      Say(fmt::format("status line: {}", status_));
    }
    // The player pays once the poll runs; the scripted player works the controls (demo_input).
    // On a set-top box the player pays once the kiosk screens are open, not at the menu.
    if (scene != "launcher" && scene != "welcome") kiosk_screens_ = true;
    if (polls_ > 0 && !paid_ && kiosk_screens_) {
      paid_ = true;
      // A plain name: the simulator's own default player carries "&#" to try the URL encoding.
      sim::Session session;
      session.nickname = kPlayerName;
      session.begin_unix = simulator_->State().Now();
      session.end_time = session.begin_unix + session_seconds_;
      simulator_->State().StartSession(kiosk::GameNetwork::GetMacAddress(), std::move(session));
      Say(fmt::format("the player {} pays for {} s (simulator: session started)", kPlayerName, session_seconds_));
    }
    ReportCarousel();
  }
  // Where the device-id server answers, once it does.
  void ReportLocalServer(engine::Engine& engine) {
    if (local_server_said_) return;
    auto* server = engine.FindComponent<kiosk::LocalWebServer>();
    if (server == nullptr || !server->IsListening()) return;
    local_server_said_ = true;
    const int port = server->BoundPort();
    Say(fmt::format("the device-id server answers on http://127.0.0.1:{}/{}", port,
                    local_port_ != 0 && port != local_port_
                        ? fmt::format(" (port {} is taken)", local_port_)
                        : ""));
  }
  // What the carousel shows: the strip, the selection and the preview that starts.
  void ReportCarousel() {
    kiosk::Vantrelle_Scroll* carousel = kiosk::Vantrelle_Scroll::instance.Get();
    if (carousel == nullptr) {
      tiles_ = 0;
      selected_ = -1;
      return;
    }
    if (carousel->buttons.size() != tiles_) {
      tiles_ = carousel->buttons.size();
      Say(fmt::format("carousel: strip built with {} tiles of category {}", tiles_,
                      kiosk::GameNetwork::isDoules));
    }
    if (carousel->selectedElementID != selected_ && carousel->selectedElementID >= 0 &&
        static_cast<size_t>(carousel->selectedElementID) < carousel->elements.size()) {
      selected_ = carousel->selectedElementID;
      const kiosk::MyCustomElementUI* tile = carousel->elements[static_cast<size_t>(selected_)];
      Say(fmt::format("carousel: selection moves to tile {} \"{}\" ({})", selected_, tile->showText,
                      tile->myCustomData != nullptr ? tile->myCustomData->versionData : ""));
    }
    if (kiosk::GameNetwork::videopath != preview_) {
      preview_ = kiosk::GameNetwork::videopath;
      if (!preview_.empty()) Say(fmt::format("carousel: preview starts: {}", preview_));
    }
  }
  // The set-top box: the operator waits out the first-run tip, starts an application with the
  // remote, then opens the kiosk screens from entry 0.
  void WorkMenu(kiosk::JoyUIBoxstickInput& menu) {
    const auto& table = kiosk::JoyUIBoxstickInput::UIMenu;
    if (table.size() != menu_entries_) {
      menu_entries_ = table.size();
      std::string names;
      for (const auto& [code, entry] : table) names += fmt::format(" {}={}", code, entry.packageName);
      Say(fmt::format("launcher menu table: {} entries:{}", table.size(), names));
    }
    const bool tip = !menu.tips.empty() && menu.tips[0]->ActiveSelf();
    if (tip && menu.tip0Text != nullptr && menu.tip0Text->text != tip_text_) {
      tip_text_ = menu.tip0Text->text;
      Say("first-run tip counting down: " + tip_text_);
    }
    if (menu.GetIstips() || table.empty()) return;
    const double now = GetEngine().Time().time;
    if (menu_step_ == 0) {
      menu_step_ = 1;
      menu_step_at_ = now;
      Say("the operator presses DOWN twice and OK on the remote");
      menu.OnClickDp();
      menu.OnClickDp();
      menu.OnClickOpenApp();
    } else if (menu_step_ == 1 && now - menu_step_at_ > 5) {
      menu_step_ = 2;
      Say("the operator goes back to entry 0 and presses OK: the kiosk screens open in 3 s");
      menu.OnClickUp();
      menu.OnClickUp();
      menu.OnClickOpenApp();
    }
  }
  void Say(const std::string& text) {
    EndProgressLine();
    SayAt(GetEngine(), text);
  }
  // Media downloads on one line that keeps being rewritten on a terminal; elsewhere (a pipe,
  // a file) a line every five seconds at most.
  void Progress() {
    const double now = GetEngine().Time().time;
    if (!terminal_ && now - progress_said_at_ < 5.0) return;
    pictures_said_ = pictures_asked_.size();
    video_requests_said_ = video_requests_;
    progress_said_at_ = now;
    // Files asked for out of the catalogue's, and the requests the videos took (checks and
    // ranges, and the previews' playback).
    const std::string line = fmt::format(
        "[demo {:6.1f}s] media asked for so far: {} of {} pictures, {} of {} videos in {} requests", now,
        pictures_asked_.size(), picture_paths_.size(), videos_asked_.size(), video_paths_.size(),
        video_requests_);
    if (terminal_) {
      std::cout << "\r" << line << "\x1b[K" << std::flush;
      progress_open_ = true;
    } else {
      std::cout << line << "\n" << std::flush;
    }
  }
  void EndProgressLine() {
    if (!progress_open_) return;
    progress_open_ = false;
    std::cout << "\n";
  }

 public:
  // Static and public so that RunDemo can hand it to the scripted player, which has no narrator to
  // call.
  static void SayAt(engine::Engine& engine, const std::string& text) {
    std::cout << fmt::format("[demo {:6.1f}s] {}\n", engine.Time().time, text) << std::flush;
  }

 private:
  static std::set<std::string> FromList(const std::vector<std::string>& paths) {
    return std::set<std::string>(paths.begin(), paths.end());
  }
  static constexpr const char* kPlayerName = "小明";

  sim::Simulator* simulator_;
  int session_seconds_;
  int local_port_;
  const std::set<std::string> picture_paths_;
  const std::set<std::string> video_paths_;
  uint64_t last_seq_ = 0;
  size_t polls_ = 0;
  std::set<std::string> pictures_asked_;
  std::set<std::string> videos_asked_;
  size_t pictures_said_ = 0;
  size_t video_requests_ = 0, video_requests_said_ = 0;
  bool local_server_said_ = false;
  std::string scene_;
  std::string status_;
  size_t categories_ = 0;
  bool paid_ = false;
  size_t tiles_ = 0;
  // -1 stands for no selection, so that tile 0 counts as a change the first time it is selected.
  int selected_ = -1;
  std::string preview_;
  int audio_listener_ = 0;
  bool kiosk_screens_ = false;
  size_t menu_entries_ = 0;
  std::string tip_text_;
  int menu_step_ = 0;
  double menu_step_at_ = 0;
  const bool terminal_ = isatty(fileno(stdout)) != 0;
  bool progress_open_ = false;
  // Far enough in the past for the first progress line to pass the five-second limit at once: at
  // 0.5 s the difference is already 100.5.
  double progress_said_at_ = -100;
};

// The recycling-list demo: clicks a few cells and tells where the list stands.
class ListNarrator : public engine::Component {
 public:
  void OnCreate() override {
    RegisterMethod("Step", [this] { Step(); });
    InvokeRepeating("Step", 0.5, 0.5);
  }

 private:
  void Step() {
    auto* demo = GetEngine().FindComponent<kiosk::PellucorDemo>();
    // Returning before step_ is raised means no step is used up while the list does not exist yet.
    if (demo == nullptr || demo->_pellucor == nullptr) return;
    if (step_ == 0) {
      Say(fmt::format("recycling list: {} contacts in {} pooled cells", demo->Contacts().size(),
                      demo->_pellucor->Cells().size()));
    }
    // Where the previous click left the list (it centres at the end of the click's frame).
    if (step_ >= 2 && step_ <= 5) {
      Say(fmt::format("list offset {:g}, first shown item {}", demo->_pellucor->content->anchoredPosition.y,
                      demo->_pellucor->FirstShown()));
    }
    const int picks[] = {0, 2, 10, 19};
    if (step_ > 0 && step_ <= 4) {
      // Step 1 takes picks[0] and step 4 takes picks[3], which is item 19, so the demo needs at
      // least 20 contacts.
      const int index = picks[step_ - 1];
      Say(fmt::format("click on item {} \"{}\"", index, demo->Contacts()[static_cast<size_t>(index)].Name));
      demo->SelectItem(index);
    }
    ++step_;
  }
  void Say(const std::string& text) {
    std::cout << fmt::format("[demo {:6.1f}s] {}\n", GetEngine().Time().time, text) << std::flush;
  }

  int step_ = 0;
};

int RunListDemo(const DemoOptions& options) {
  std::string screen_error;
  const auto screen_options = ToScreenOptions(options.screen, &screen_error);
  if (!screen_options) {
    std::cerr << "demo: " << screen_error << "\n";
    return 2;
  }
  engine::EngineOptions engine_options;
  engine_options.virtual_time = false;
  engine_options.data_folder =
      std::filesystem::temp_directory_path() / fmt::format("kiosk-list-demo-{}", ::getpid());
  {
    engine::Engine engine(engine_options);
    scenes::RegisterKioskScenes(engine, options.profile);
    engine.LoadSceneNow(scenes::kDemoScene);
    std::cout << fmt::format("demo: scene \"{}\"\n", engine.ActiveSceneName());
    engine.CreateObject("ListNarrator")->AddComponent<ListNarrator>();
    // The list in a window when a display is there: its cells take mouse clicks too.
    engine::screen::ScreenFrontEnd screen(engine, *screen_options);
    std::cout << (screen.Windowed() ? "demo: the list is in its window\n" : "demo: no window (headless)\n")
              << std::flush;
    if (options.stop_flag != nullptr) {
      engine.AddFrameHook(engine::Engine::Hook::kFrameEnd, [&engine, flag = options.stop_flag] {
        if (*flag) engine.Quit();
      });
    }
    engine.RunRealTime(options.seconds);
  }
  std::filesystem::remove_all(engine_options.data_folder);
  std::cout << "demo: done\n";
  return 0;
}

}  // namespace

int RunDemo(const DemoOptions& options) {
  if (options.scene == scenes::kDemoScene) return RunListDemo(options);
  sim::Simulator simulator;
  simulator.GenerateCatalogue({.games = options.games});
  const DesktopHostOptions host_options{.game_seconds = 5.0};
  // Entry 0 of the launcher menu names this application, as the desktop host reports it.
  simulator.State().SetLauncherPackage(host_options.package_name);
  if (!simulator.Start()) {
    std::cerr << "demo: the simulator could not bind a loopback port\n";
    return 1;
  }
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / fmt::format("kiosk-demo-{}", simulator.Port());
  std::filesystem::remove_all(data);
  std::cout << fmt::format("demo: simulator at {}, data folder {}\n", simulator.BaseUrl(),
                           data.string());
  // The terminal tells the story; every line the kiosk logs goes to a file, by default one in
  // the data folder that goes with it at the end.
  std::error_code made_error;
  std::filesystem::create_directories(data, made_error);
  const std::filesystem::path log_path = !options.log_file.empty() ? options.log_file : data / "kiosk.log";
  if (engine::Log::OpenFile(log_path)) {
    engine::Log::SetConsole(engine::LogConsole::kOff);
    std::cout << fmt::format("demo: the kiosk's own log goes to {}{}\n", log_path.string(),
                             options.log_file.empty() ? " (removed at the end; --log FILE keeps one)" : "");
  } else {
    std::cout << fmt::format("demo: cannot write {}; the kiosk's log stays on the terminal\n",
                             log_path.string());
  }
  std::string screen_error;
  const auto screen_options = ToScreenOptions(options.screen, &screen_error);
  if (!screen_options) {
    std::cerr << "demo: " << screen_error << "\n";
    simulator.Stop();
    engine::Log::CloseFile();
    std::filesystem::remove_all(data);
    return 2;
  }
  if (!screen_options->snapshot_dir.empty()) {
    std::cout << fmt::format("demo: snapshots of the screen go to {}\n", screen_options->snapshot_dir.string());
  }

  engine::EngineOptions engine_options;
  engine_options.virtual_time = false;
  engine_options.services = engine::MakePlatformServices;
  engine_options.data_folder = data;
  auto host = std::make_shared<DesktopHost>(host_options);
  {
    // The kiosk's sounds and the videos' sound tracks, where there is an audio device.
    engine::AudioOutput audio;
    audio.Open();
    engine::Engine engine(engine_options);
    engine::HostBridge::SetCurrentActivity(host);
    const int listener = engine::WebView::AddListener(
        [](const std::string& url) { std::cout << "[demo] in-app browser: " << url << "\n"; });
    KioskConfig config;
    config.backend = simulator.BaseUrl();
    config.content = simulator.BaseUrl();
    config.payment = simulator.BaseUrl();
    config.profile = options.profile;
    config.local_port = options.local_port;
    // Beside a running kiosk or another demo the device-id server takes a free port.
    kiosk::LocalWebServer::fallBackToFreePort = true;
    engine.CreateObject("DemoNarrator")
        ->AddComponent<Narrator>(&simulator, options.session_seconds, options.games, options.local_port);
    // The player works the carousel with a gamepad; the agreement takes any key.
    engine.settings().SetString("Input", "Joystick");
    // A provisioned kiosk: with no business id stored the first screen would wait for a code.
    // -16 is the number the kiosk uses for a merchant without an id of its own.
    if (!engine.settings().HasKey("businessid")) engine.settings().SetInt("businessid", -16);
    AddScriptedPlayer(engine, [&engine](const std::string& text) { Narrator::SayAt(engine, text); });
    StartKiosk(engine, config);
    engine::screen::ScreenFrontEnd screen(engine, *screen_options);
    std::cout << (screen.Windowed() ? "demo: the kiosk's screen is in its window\n"
                                    : "demo: no window (headless)\n")
              << std::flush;
    if (options.stop_flag != nullptr) {
      engine.AddFrameHook(engine::Engine::Hook::kFrameEnd, [&engine, flag = options.stop_flag] {
        if (*flag) engine.Quit();
      });
    }
    engine.RunRealTime(options.seconds);
    engine::WebView::RemoveListener(listener);
    engine::HostBridge::SetCurrentActivity(nullptr);
    kiosk::GameNetwork::CleanupAndroidJavaObjects();
    kiosk::LocalWebServer::fallBackToFreePort = false;
  }
  simulator.Stop();
  engine::Log::CloseFile();
  std::filesystem::remove_all(data);
  std::cout << "demo: done\n";
  return 0;
}

}  // namespace app
