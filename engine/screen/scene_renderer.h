// Draws the loaded scenes into an SDL renderer, from the UI geometry the widgets keep.
//
//   engine::screen::FontLibrary fonts;
//   engine::screen::SceneRenderer scenes(renderer, fonts);
//   scenes.Draw(engine);              // clears, draws camera canvases, then overlay canvases
//   SDL_RenderPresent(renderer);
//   for (const auto& hit : scenes.HitRects()) ...   // what was drawn, last on top
//
// What is drawn: every canvas that is not inside another canvas (camera and world canvases
// first, then overlay canvases, each by sorting order, then in scene order, the kept scene's
// after the active one's),
// and inside each its objects depth first in sibling order. An inactive object, a disabled
// widget, an object whose destruction is pending, or a branch whose canvas groups multiply
// its alpha down to 0 draws nothing. Rectangles come from anchors, pivot, size, position,
// rotation and scale; a scroll view clips what lies inside its viewport to the viewport's
// bounds on screen.
//
// Mapping to the target: an overlay canvas's rectangle (as the scene sized it, 1920 x 1080)
// is stretched over the whole target, so the layout scales with the window; a camera canvas is
// projected by its camera (its own or the main one) onto the screen of Canvas::ScreenWidth x
// ScreenHeight, which is then stretched over the target. Target pixels run from the upper
// left, y down.
//
// Widgets: Image (its sprite's texture, or its colour alone), RawImage (its texture, or its
// colour), Text (wrapped and aligned in its rectangle, in the font from FontLibrary), and the
// tint of a Button on the same object. Input fields and dropdowns draw through the Image and
// Text objects they are made of; an opened dropdown's list of options is drawn over everything,
// one row of the dropdown's size per option below it (at most kMaxDropdownRows).
//
// Lifetime and threading: main thread only. The renderer and the fonts must outlive it; its
// uploaded textures go with it. Draw reads the scenes and changes nothing in them.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/handle.h"
#include "engine/screen/texture_cache.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace engine::ui {
class Dropdown;
}  // namespace engine::ui

namespace engine::screen {

class FontLibrary;

// One drawn graphic that pointer hits may stop on: its quad in target pixels (lower left,
// upper left, upper right, lower right of its rectangle) and the clip it was drawn under.
struct HitRect {
  WeakRef<GameObject> object;
  std::array<glm::vec2, 4> corners;
  SDL_FRect clip;     // w < 0: no clip
  bool Contains(const glm::vec2& point) const;
};

// One quad of a frame, as it is handed to SDL: the frames' lists are compared to find out
// whether anything drawn changed.
struct DrawCommand {
  SDL_Texture* texture = nullptr;  // null: a plain fill
  std::array<glm::vec2, 4> corners;
  SDL_Color color;
  SDL_FRect clip;
  bool opaque = false;
  bool operator==(const DrawCommand& other) const;
};

struct DrawStats {
  int canvases = 0;
  int images = 0;
  int texts = 0;
};

class SceneRenderer {
 public:
  static constexpr int kMaxDropdownRows = 12;

  SceneRenderer(SDL_Renderer* renderer, FontLibrary& fonts);
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Clears the target to black and draws the scenes; sweeps unused textures afterwards.
  void Draw(const Engine& engine);
  // The same, but leaves the target alone when it would show what the last draw showed: the
  // same quads, in the same places, tints and clips, over textures whose pixels did not
  // change. True when it drew. The scenes are walked either way (hits, the texture sweep),
  // so what changed is found wherever it was set.
  bool DrawIfChanged(const Engine& engine);

  // Graphics that take pointer hits, in drawing order (the last is on top).
  const std::vector<HitRect>& HitRects() const { return hits_; }
  // The topmost object drawn at `point` (target pixels), or null.
  GameObject* HitTest(const glm::vec2& point) const;

  // The dropdown whose list shows from the next Draw on (the pointer opens and closes it).
  void OpenDropdown(ui::Dropdown* dropdown);
  void CloseDropdown() { open_dropdown_ = {}; }
  ui::Dropdown* OpenedDropdown() const;
  // The option row of the open list at `point` (target pixels), or -1.
  int DropdownRowAt(const glm::vec2& point) const;

  const DrawStats& Stats() const { return stats_; }
  const TextureCache& Textures() const { return textures_; }
  // Size of the target in (logical) pixels.
  glm::vec2 TargetSize() const;

 private:
  struct Context;
  // Walks the scenes into commands_; Show hands them to SDL.
  void Record(const Engine& engine);
  void Show();
  void DrawObject(GameObject& object, const glm::mat4& world, Context context);
  void DrawQuad(SDL_Texture* texture, const std::array<glm::vec2, 4>& corners, SDL_Color color,
                const SDL_FRect& clip, bool opaque = false);
  void Issue(const DrawCommand& command);
  void SetClip(const SDL_FRect& clip);
  void Clear();
  void DrawDropdownList();

  SDL_Renderer* renderer_;
  FontLibrary& fonts_;
  TextureCache textures_;
  std::vector<HitRect> hits_;
  DrawStats stats_;
  uint64_t frame_ = 0;
  glm::vec2 target_{0, 0};
  SDL_FRect current_clip_{0, 0, -1, -1};
  bool needs_clear_ = false;  // the target is cleared before the first draw, unless that covers it
  std::vector<DrawCommand> commands_;  // this frame's
  std::vector<DrawCommand> shown_;     // what the target shows
  uint64_t shown_changes_ = 0;         // the texture cache's changes when it was shown
  bool shown_once_ = false;
  std::vector<GameObject*> overlay_roots_;
  std::vector<GameObject*> camera_roots_;
  WeakRef<Component> open_dropdown_;
  SDL_FRect dropdown_bounds_{0, 0, -1, -1};  // where the open dropdown was drawn; w < 0: not
  float dropdown_font_scale_ = 1;
  std::vector<SDL_FRect> dropdown_rows_;
};

}  // namespace engine::screen
