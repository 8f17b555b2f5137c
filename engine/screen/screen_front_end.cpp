#include "engine/screen/screen_front_end.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/screen/font_library.h"
#include "engine/screen/pointer_router.h"
#include "engine/screen/scene_renderer.h"
#include "engine/screen/software_target.h"

namespace engine::screen {
namespace {

// Each waiting write keeps a whole picture of the logical size in memory, so this cap bounds what
// a slow disk can pile up.
constexpr int kMaxPendingWrites = 2;

// Scene names are ours, but a file name gets letters, digits, '-' and '_' only.
std::string FileSafe(const std::string& name) {
  // "Red Screen/1" becomes "Red_Screen_1". The test is per byte, so a multi-byte UTF-8 letter
  // turns into several underscores. Two names may end up equal; the running number in front keeps
  // their files apart.
  std::string out;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    out += plain ? c : '_';
  }
  // The result is never empty and never longer than 64 characters.
  return out.empty() ? "scene" : out.substr(0, 64);
}

// The window's contents were lost or its size changed: what it shows must be drawn anew.
bool NeedsRedraw(const SDL_Event& event) {
  if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) return true;
  if (event.type != SDL_WINDOWEVENT) return false;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      return true;
    default:
      return false;
  }
}

// A variable that is set but empty counts as not set.
bool HasEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

struct ScreenFrontEnd::Impl {
  Impl(Engine& engine_in, ScreenOptions options_in)
      : engine(engine_in), options(std::move(options_in)) {}

  // The order matters: the router uses the scene renderer, which uses the SDL renderer and the
  // fonts, and the SDL renderer belongs to the window. The resets are written out because members
  // are destroyed only after this body, when the SDL renderer would already be gone.
  ~Impl() {
    pointer.reset();
    window_scenes.reset();
    snapshot_target.reset();
    fonts.reset();
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    if (video_started) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      // The last user of SDL also releases what its video start made on the side (its desktop
      // bus connection); sound or controllers still open keep it.
      if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
  }

  bool OpenWindow();
  void OnFrameStart();
  void OnFrameEnd();
  std::filesystem::path Snapshot();

  Engine& engine;
  ScreenOptions options;
  std::unique_ptr<FontLibrary> fonts;
  bool video_started = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SceneRenderer> window_scenes;
  std::unique_ptr<PointerRouter> pointer;
  std::unique_ptr<SoftwareTarget> snapshot_target;
  std::vector<std::pair<int, EventHook>> hooks;
  int next_hook = 1;
  int snapshots = 0;
  bool redraw = false;  // the next frame is drawn whether or not anything changed
  int presented = 0;
  // Starts empty, so the first frame end with a named scene counts as a scene load.
  std::string last_scene;
  // In the engine's unscaled time, so slowing or pausing the scaled time does not shift the
  // snapshots.
  double next_snapshot_at = 0;
  // Shared with the write tasks, which may finish after this object is destroyed, and atomic
  // because they count down on the worker.
  std::shared_ptr<std::atomic<int>> pending_writes = std::make_shared<std::atomic<int>>(0);
};

bool ScreenFrontEnd::DisplayAvailable() {
  // Looks at the environment only and connects to nothing, so OpenWindow can still fail after a
  // true here.
  return HasEnv("DISPLAY") || HasEnv("WAYLAND_DISPLAY") || HasEnv("SDL_VIDEODRIVER");
}

bool ScreenFrontEnd::Impl::OpenWindow() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::Warning(std::string("screen: no display (") + SDL_GetError() + "), running headless");
    return false;
  }
  video_started = true;
  int w = options.window_width;
  int h = options.window_height;
  SDL_DisplayMode desktop{};
  const bool desktop_known = SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0;
  if (options.fullscreen && desktop_known) {
    // The window is made the size of the screen: on an X server without a window manager
    // nobody grants the full-screen state, and SDL would draw for a screen-sized window into
    // a smaller one, cutting the picture.
    w = desktop.w;
    h = desktop.h;
  } else if (w <= 0 || h <= 0) {
    // The largest window of the logical shape that leaves a margin of the desktop free.
    w = options.logical_width;
    h = options.logical_height;
    if (desktop_known) {
      const double fit = std::min(0.9 * desktop.w / w, 0.9 * desktop.h / h);
      if (fit < 1) {
        w = static_cast<int>(w * fit);
        h = static_cast<int>(h * fit);
      }
    }
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
  const int at = options.fullscreen ? 0 : SDL_WINDOWPOS_CENTERED;
  window = SDL_CreateWindow("kiosk", at, at, w, h, flags);
  if (window == nullptr) {
    Log::Warning(std::string("screen: no window (") + SDL_GetError() + "), running headless");
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) {
    Log::Warning(std::string("screen: no renderer (") + SDL_GetError() + "), running headless");
    SDL_DestroyWindow(window);
    window = nullptr;
    return false;
  }
  SDL_RenderSetLogicalSize(renderer, options.logical_width, options.logical_height);
  SDL_ShowCursor(SDL_ENABLE);
  window_scenes = std::make_unique<SceneRenderer>(renderer, *fonts);
  pointer = std::make_unique<PointerRouter>(*window_scenes);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  Log::Info(fmt::format("screen: window {}x{}{}, logical {}x{}, {} renderer", w, h,
                        options.fullscreen ? " full screen" : "", options.logical_width,
                        options.logical_height, info.name != nullptr ? info.name : "?"));
  return true;
}

void ScreenFrontEnd::Impl::OnFrameStart() {
  if (window == nullptr) return;
  SDL_Event event;
  // A bounded batch a frame, so a flood of events cannot hold the frame up.
  for (int i = 0; i < 256 && SDL_PollEvent(&event) != 0; ++i) {
    if (event.type == SDL_QUIT) {
      Log::Info("screen: window closed");
      engine.Quit();
      continue;
    }
    if (NeedsRedraw(event)) redraw = true;
    bool taken = false;
    const auto snapshot = hooks;  // a hook may add or remove hooks
    for (const auto& [id, hook] : snapshot) {
      if (hook(event)) {
        taken = true;
        break;
      }
    }
    if (!taken) pointer->HandleEvent(event);
  }
}

void ScreenFrontEnd::Impl::OnFrameEnd() {
  if (window_scenes != nullptr) {
    // A still picture is not drawn again: on a machine without a graphics card every frame
    // drawn costs a share of a core.
    bool drawn = true;
    if (redraw) {
      window_scenes->Draw(engine);
    } else {
      drawn = window_scenes->DrawIfChanged(engine);
    }
    redraw = false;
    if (drawn) {
      SDL_RenderPresent(renderer);
      ++presented;
    }
  }
  if (options.snapshot_dir.empty()) return;
  const std::string& scene = engine.ActiveSceneName();
  const double now = engine.Time().unscaled_time;
  const bool loaded = scene != last_scene;
  const bool timed = options.snapshot_every > 0 && now + kTimeEpsilon >= next_snapshot_at;
  if (!loaded && !timed) return;
  last_scene = scene;
  if (options.snapshot_every > 0) next_snapshot_at = now + options.snapshot_every;
  Snapshot();
}

std::filesystem::path ScreenFrontEnd::Impl::Snapshot() {
  if (options.snapshot_dir.empty()) return {};
  // Checked before drawing, so a skipped snapshot costs no drawing. Only the main thread counts
  // up, so the number cannot rise between this check and the increment below.
  if (pending_writes->load() >= kMaxPendingWrites) {
    Log::Warning("screen: snapshot skipped, the last ones are still being written");
    return {};
  }
  // Made on first use, so a run that takes no snapshot does not pay for it.
  if (snapshot_target == nullptr) {
    try {
      snapshot_target = std::make_unique<SoftwareTarget>(options.logical_width, options.logical_height, *fonts);
    } catch (const std::exception& e) {
      Log::Error(e.what());
      options.snapshot_dir.clear();  // no use trying every frame
      return {};
    }
  }
  snapshot_target->Draw(engine);
  ++snapshots;
  const std::filesystem::path path =
      options.snapshot_dir / fmt::format("{:04}-{}.png", snapshots, FileSafe(engine.ActiveSceneName()));
  auto picture = std::make_shared<Texture>(snapshot_target->ReadPixels(path.filename().string()));
  // Counted before posting; a worker that finished at once would otherwise take the count below
  // zero.
  pending_writes->fetch_add(1);
  // The task captures the picture, the path and the counter but not this object, so it can run on
  // after the front end is destroyed.
  engine.PostToWorker([picture, path, pending = pending_writes] {
    WritePng(*picture, path);
    pending->fetch_sub(1);
  });
  return path;
}

ScreenFrontEnd::ScreenFrontEnd(Engine& engine, ScreenOptions options)
    : impl_(std::make_shared<Impl>(engine, std::move(options))) {
  Impl& impl = *impl_;
  // Comes before OpenWindow, which passes the fonts to the scene renderer.
  impl.fonts = std::make_unique<FontLibrary>();
  if (impl.options.headless) {
    Log::Info("screen: headless, no window (--headless)");
  } else if (!DisplayAvailable()) {
    Log::Info("screen: no display, running headless");
  } else {
    // The result can be ignored: on failure the window stays null and the front end carries on
    // headless.
    impl.OpenWindow();
  }
  if (!impl.options.snapshot_dir.empty()) {
    std::error_code error;
    // With the error_code this does not throw, and a folder that already exists is not an error.
    std::filesystem::create_directories(impl.options.snapshot_dir, error);
    if (error) {
      Log::Error("screen: cannot make the snapshot folder " + impl.options.snapshot_dir.string() +
                 ": " + error.message());
      // An empty folder means snapshots are off for the rest of this object's life.
      impl.options.snapshot_dir.clear();
    } else {
      Log::Info("screen: snapshots into " + impl.options.snapshot_dir.string());
    }
  }
  // A strong pointer here would keep the window open for as long as the engine holds its hooks.
  // The lock inside each hook keeps the Impl alive until that call returns.
  std::weak_ptr<Impl> weak = impl_;
  engine.AddFrameHook(Engine::Hook::kFrameStart, [weak] {
    if (auto self = weak.lock()) self->OnFrameStart();
  });
  engine.AddFrameHook(Engine::Hook::kFrameEnd, [weak] {
    if (auto self = weak.lock()) self->OnFrameEnd();
  });
}

ScreenFrontEnd::~ScreenFrontEnd() = default;

bool ScreenFrontEnd::Windowed() const { return impl_->window != nullptr; }

int ScreenFrontEnd::AddEventHook(EventHook hook) {
  // Ids count up from 1 and are not reused, so an old id cannot remove a newer hook.
  const int id = impl_->next_hook++;
  impl_->hooks.emplace_back(id, std::move(hook));
  return id;
}

void ScreenFrontEnd::RemoveEventHook(int id) {
  auto& hooks = impl_->hooks;
  // An unknown id removes nothing, and the remaining hooks keep their order.
  hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [id](const auto& h) { return h.first == id; }),
              hooks.end());
}

std::filesystem::path ScreenFrontEnd::TakeSnapshot() { return impl_->Snapshot(); }
int ScreenFrontEnd::SnapshotCount() const { return impl_->snapshots; }
int ScreenFrontEnd::FramesPresented() const { return impl_->presented; }
SceneRenderer* ScreenFrontEnd::WindowScenes() { return impl_->window_scenes.get(); }

}  // namespace engine::screen
