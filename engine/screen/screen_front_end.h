// The screen of the running kiosk: a window when a display is there (or no window, headless),
// and PNG snapshots of what it shows, in either mode.
//
//   engine::screen::ScreenOptions options;
//   options.snapshot_dir = "/tmp/shots";
//   options.snapshot_every = 5;                                  // and at every scene load
//   engine::screen::ScreenFrontEnd screen(engine, options);       // logs which mode it runs in
//   int id = screen.AddEventHook([](const SDL_Event& e) { return HandleKey(e); });
//   engine.RunRealTime(0);                                        // drawn at every frame's end
//
// Each frame, at its start, the window's events go first to the hooks (keyboards and game
// controllers register there; a hook returning true keeps the event for itself), then pointer
// events to the widgets (PointerRouter); closing the window quits the engine. At the frame's
// end the window shows the loaded scenes: a logical 1920 x 1080 picture scaled to fit the
// window, black bars where the shapes differ. A frame whose picture would be the last one
// again (SceneRenderer::DrawIfChanged) is neither drawn nor presented, unless the window was
// exposed, shown or resized since. Headless, nothing is drawn unless a snapshot is due. A snapshot is drawn in software into a picture of the logical size and written on a
// worker thread as NNNN-<scene>.png; at most two writes wait at once, later ones are skipped.
//
// Lifetime and threading: main thread only. Create it after the engine and destroy it before;
// the engine's frame hooks it registers do nothing once it is gone.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class Engine;
}  // namespace engine

namespace engine::screen {

class SceneRenderer;

struct ScreenOptions {
  bool headless = false;          // no window even when a display is there
  int window_width = 0;           // 0: fit the display
  int window_height = 0;
  bool fullscreen = false;
  int logical_width = 1920;
  int logical_height = 1080;
  std::filesystem::path snapshot_dir;  // empty: no snapshots
  double snapshot_every = 0;           // seconds; 0: at scene loads only
};

class ScreenFrontEnd {
 public:
  using EventHook = std::function<bool(const SDL_Event&)>;

  ScreenFrontEnd(Engine& engine, ScreenOptions options);
  ~ScreenFrontEnd();
  ScreenFrontEnd(const ScreenFrontEnd&) = delete;
  ScreenFrontEnd& operator=(const ScreenFrontEnd&) = delete;

  // Whether a display is there: DISPLAY or WAYLAND_DISPLAY set, or an SDL video driver named
  // through SDL_VIDEODRIVER.
  static bool DisplayAvailable();

  bool Windowed() const;
  // Returns an id for RemoveEventHook (never 0).
  int AddEventHook(EventHook hook);
  void RemoveEventHook(int id);

  // Draws the scenes in software and writes a snapshot now; returns its path (empty when
  // snapshots are off or the picture could not be made). The file appears once written.
  std::filesystem::path TakeSnapshot();
  int SnapshotCount() const;
  // Frames drawn into the window and presented.
  int FramesPresented() const;
  // The window's renderer, or null headless.
  SceneRenderer* WindowScenes();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine::screen
