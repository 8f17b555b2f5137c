#include "engine/screen/scene_renderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/screen/font_library.h"
#include "engine/ui/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_canvas_group.h"
#include "engine/ui/ui_dropdown.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_input_field.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_raw_image.h"
#include "engine/ui/ui_text.h"

namespace engine::screen {
namespace {

// A negative width means no clipping. Zero width is a real clip that hides everything, so the two
// must not be mixed up.
constexpr SDL_FRect kNoClip{0, 0, -1, -1};

bool HasClip(const SDL_FRect& clip) { return clip.w >= 0; }

SDL_FRect Intersect(const SDL_FRect& a, const SDL_FRect& b) {
  if (!HasClip(a)) return b;
  if (!HasClip(b)) return a;
  const float x0 = std::max(a.x, b.x);
  const float y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w);
  const float y1 = std::min(a.y + a.h, b.y + b.h);
  // {0, 0, 100, 100} with {60, 20, 100, 50} gives {60, 20, 40, 50}. Rectangles that do not meet
  // get size zero, because a negative width would read as no clip.
  return SDL_FRect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

SDL_FRect Bounds(const std::array<glm::vec2, 4>& corners) {
  float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
  for (const glm::vec2& c : corners) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  return SDL_FRect{x0, y0, x1 - x0, y1 - y0};
}

// Clamped first, so that bright or negative values cannot wrap around in a byte; 0.5 gives 128.
Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

SDL_Color ToSdl(const Color& c, float alpha) {
  return SDL_Color{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a * alpha)};
}

Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

glm::mat4 LocalMatrix(const Transform& t) {
  // Read from the right: scale, then rotate, then move. Another order would scale or turn the
  // offset too.
  return glm::translate(glm::mat4(1.0f), t.LocalPosition()) * glm::mat4_cast(t.localRotation) *
         glm::scale(glm::mat4(1.0f), t.localScale);
}

template <typename T>
bool Usable(const T* component) {
  // Asks for Enabled() alone, because the walks that use it have already turned back at inactive
  // objects.
  return component != nullptr && component->Enabled() && !component->IsDestroyPending();
}

float Cross(const glm::vec2& a, const glm::vec2& b) { return a.x * b.y - a.y * b.x; }

}  // namespace

// The clip's right and lower edges are outside, while a point on the quad's own edge gives a zero
// cross product, counts for neither side and is inside.
bool HitRect::Contains(const glm::vec2& point) const {
  if (HasClip(clip) && (point.x < clip.x || point.y < clip.y || point.x >= clip.x + clip.w ||
                        point.y >= clip.y + clip.h)) {
    return false;
  }
  // Inside a convex quad: on the same side of all four edges, whichever way they wind.
  int positive = 0;
  int negative = 0;
  for (int i = 0; i < 4; ++i) {
    // For corners (0, 10), (0, 0), (10, 0), (10, 10), the point (5, 5) gives 50 four times and is
    // inside. The point (15, 5) gives 150, 50, -50 and 50: mixed signs, so outside.
    const float side = Cross(corners[(i + 1) % 4] - corners[i], point - corners[i]);
    if (side > 0) ++positive;
    if (side < 0) ++negative;
  }
  const SDL_FRect bounds = Bounds(corners);
  // A quad shrunk to a single point gives zero for all four edges, which the sign test alone would
  // accept for any point.
  if (bounds.w <= 0 || bounds.h <= 0) return false;
  return positive == 0 || negative == 0;
}

namespace {

// A focused field's caret: two pixels wide, on for about half a second and off as long.
constexpr uint64_t kCaretBlinkFrames = 16;
constexpr float kCaretWidthPixels = 2.0f;

// The first `count` characters (code points) of a UTF-8 text.
std::string Utf8Head(const std::string& text, size_t count) {
  // Continuation bytes are stepped over without counting. For "aé中" and a count of 2 the loop
  // stops at byte 3, the lead byte of the third character. A count past the end returns the whole
  // text.
  size_t end = 0;
  for (size_t seen = 0; end < text.size(); ++end) {
    const auto byte = static_cast<unsigned char>(text[end]);
    if ((byte & 0xC0u) != 0x80u && seen++ == count) break;  // the lead byte of one too many
  }
  return text.substr(0, end);
}

}  // namespace

// What a branch of a canvas inherits from above.
struct SceneRenderer::Context {
  bool projected = false;     // a camera canvas: world points go through `view_projection`
  glm::mat4 view_projection{1.0f};
  float alpha = 1.0f;
  bool raycasts = true;
  SDL_FRect clip = kNoClip;
  std::vector<const RectTransform*> viewports;  // declared by scroll views above
  const ui::InputField* editing = nullptr;      // a focused field above: its text shows a caret
};

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, FontLibrary& fonts)
    : renderer_(renderer), fonts_(fonts), textures_(renderer) {}

glm::vec2 SceneRenderer::TargetSize() const {
  int w = 0, h = 0;
  SDL_RenderGetLogicalSize(renderer_, &w, &h);
  // SDL reports a logical size of 0x0 when none is set; the output's real size then serves.
  if (w <= 0 || h <= 0) SDL_GetRendererOutputSize(renderer_, &w, &h);
  return glm::vec2(static_cast<float>(w), static_cast<float>(h));
}

GameObject* SceneRenderer::HitTest(const glm::vec2& point) const {
  // Later entries were drawn over earlier ones, so the search runs backwards to find the topmost
  // first.
  for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
    if (!it->Contains(point)) continue;
    // An object destroyed since the last Draw leaves an empty handle, and the hit falls to what
    // lies beneath.
    if (GameObject* object = it->object.Get()) return object;
  }
  return nullptr;
}

void SceneRenderer::OpenDropdown(ui::Dropdown* dropdown) {
  open_dropdown_ = dropdown != nullptr ? dropdown->GetWeakRef() : WeakRef<Component>();
}

ui::Dropdown* SceneRenderer::OpenedDropdown() const {
  // The cast relies on OpenDropdown storing handles of dropdowns alone.
  return static_cast<ui::Dropdown*>(open_dropdown_.Get());
}

int SceneRenderer::DropdownRowAt(const glm::vec2& point) const {
  if (OpenedDropdown() == nullptr) return -1;
  for (size_t i = 0; i < dropdown_rows_.size(); ++i) {
    const SDL_FRect& r = dropdown_rows_[i];
    if (point.x >= r.x && point.y >= r.y && point.x < r.x + r.w && point.y < r.y + r.h) return static_cast<int>(i);
  }
  return -1;
}

void SceneRenderer::DrawDropdownList() {
  dropdown_rows_.clear();
  ui::Dropdown* dropdown = OpenedDropdown();
  if (dropdown == nullptr) return;
  // A dropdown that was not drawn this frame (hidden, gone inactive) closes its list.
  if (!dropdown->IsActiveAndEnabled() || dropdown->IsDestroyPending() || dropdown_bounds_.w < 0) {
    CloseDropdown();
    return;
  }
  const SDL_FRect b = dropdown_bounds_;
  // Options beyond kMaxDropdownRows are neither drawn nor can be picked.
  const int rows = std::min<int>(static_cast<int>(dropdown->options.size()), kMaxDropdownRows);
  const int caption_size = dropdown->captionText != nullptr ? dropdown->captionText->fontSize : 24;
  TTF_Font* font = fonts_.Get(static_cast<int>(std::lround(static_cast<float>(caption_size) * dropdown_font_scale_)), false);
  for (int i = 0; i < rows; ++i) {
    // Rows hang below the dropdown in target pixels, y down: for a box at y 100 and 40 high, row 0
    // starts at 140 and row 2 at 220.
    const SDL_FRect row{b.x, b.y + b.h * static_cast<float>(i + 1), b.w, b.h};
    // Recorded before the label is made, so a row with no drawable text can still be chosen.
    dropdown_rows_.push_back(row);
    const std::array<glm::vec2, 4> corners = {glm::vec2(row.x, row.y + row.h), glm::vec2(row.x, row.y),
                                              glm::vec2(row.x + row.w, row.y), glm::vec2(row.x + row.w, row.y + row.h)};
    const bool chosen = i == dropdown->Value();
    DrawQuad(nullptr, corners, chosen ? SDL_Color{60, 90, 140, 255} : SDL_Color{24, 38, 62, 255}, kNoClip);
    int w = 0, h = 0;
    SDL_Texture* label = textures_.Text(font, dropdown->options[static_cast<size_t>(i)].text, 0,
                                        TextAlign::kLeft, SDL_Color{255, 255, 255, 255}, frame_, &w, &h);
    if (label == nullptr) continue;
    // The left margin is 5% of the width but at most 12 pixels: 10 for a row 200 wide, 12 for one
    // 400 wide.
    const float x = row.x + std::min(12.0f, row.w * 0.05f);
    const float y = row.y + (row.h - static_cast<float>(h)) * 0.5f;
    const std::array<glm::vec2, 4> text = {glm::vec2(x, y + static_cast<float>(h)), glm::vec2(x, y),
                                           glm::vec2(x + static_cast<float>(w), y),
                                           glm::vec2(x + static_cast<float>(w), y + static_cast<float>(h))};
    // Clipped to its row, since the label is not wrapped and may be wider.
    DrawQuad(label, text, SDL_Color{255, 255, 255, 255}, SDL_FRect{row.x, row.y, row.w, row.h});
  }
}

void SceneRenderer::Draw(const Engine& engine) {
  Record(engine);
  Show();
}

bool SceneRenderer::DrawIfChanged(const Engine& engine) {
  Record(engine);
  // The picture is the list of quads and what their textures hold: the same list over the
  // same pixels is the same picture.
  if (shown_once_ && textures_.Changes() == shown_changes_ && commands_ == shown_) return false;
  Show();
  return true;
}

void SceneRenderer::Record(const Engine& engine) {
  ++frame_;
  hits_.clear();
  commands_.clear();
  dropdown_bounds_ = SDL_FRect{0, 0, -1, -1};
  stats_ = {};
  target_ = TargetSize();

  // The outermost canvases of both scenes; a canvas inside another draws as part of it.
  overlay_roots_.clear();
  camera_roots_.clear();
  auto find = [&](auto&& self, GameObject& object) -> void {
    if (!object.ActiveSelf() || object.IsDestroyPending()) return;
    if (auto* canvas = object.GetComponent<ui::Canvas>(); Usable(canvas)) {
      (canvas->renderMode == ui::Canvas::RenderMode::kScreenSpaceOverlay ? overlay_roots_ : camera_roots_)
          .push_back(&object);
      return;
    }
    for (const auto& child : object.Children()) self(self, *child);
  };
  auto& mutable_engine = const_cast<Engine&>(engine);
  for (Scene* scene : {&mutable_engine.ActiveScene(), &mutable_engine.KeptScene()}) {
    for (const auto& root : scene->Roots()) find(find, *root);
  }

  auto by_order = [](GameObject* a, GameObject* b) {
    return a->GetComponent<ui::Canvas>()->sortingOrder < b->GetComponent<ui::Canvas>()->sortingOrder;
  };
  std::stable_sort(overlay_roots_.begin(), overlay_roots_.end(), by_order);
  std::stable_sort(camera_roots_.begin(), camera_roots_.end(), by_order);

  const std::vector<Camera*> cameras = engine.FindComponents<Camera>();
  for (GameObject* root : camera_roots_) {
    auto* canvas = root->GetComponent<ui::Canvas>();
    Camera* camera = canvas->worldCamera;
    // The canvas keeps a plain pointer: use it only while that camera is still live.
    if (camera != nullptr && std::find(cameras.begin(), cameras.end(), camera) == cameras.end()) {
      camera = nullptr;
    }
    if (camera == nullptr) camera = Camera::Main(engine);
    if (camera == nullptr || !camera->IsActiveAndEnabled()) continue;
    Context context;
    context.projected = true;
    context.view_projection = camera->ProjectionMatrix() * camera->ViewMatrix();
    ++stats_.canvases;
    DrawObject(*root, GetTransform(*root).LocalToWorldMatrix(), std::move(context));
  }
  for (GameObject* root : overlay_roots_) {
    // The canvas's rectangle is stretched over the whole target, y up from the lower left.
    glm::mat4 to_target(1.0f);
    if (auto* rt = dynamic_cast<RectTransform*>(FindTransform(*root))) {
      const Rect r = rt->rect();
      if (r.width > 0 && r.height > 0) {
        to_target = glm::scale(glm::mat4(1.0f), glm::vec3(target_.x / r.width, target_.y / r.height, 1)) *
                    glm::translate(glm::mat4(1.0f), glm::vec3(-r.x, -r.y, 0));
      } else {
        to_target = glm::translate(glm::mat4(1.0f), glm::vec3(target_ * 0.5f, 0));
      }
    } else {
      to_target = glm::translate(glm::mat4(1.0f), glm::vec3(target_ * 0.5f, 0));
    }
    ++stats_.canvases;
    DrawObject(*root, to_target, Context{});
  }
  DrawDropdownList();
  textures_.Sweep(frame_);
}

void SceneRenderer::Show() {
  current_clip_ = kNoClip;
  SDL_RenderSetClipRect(renderer_, nullptr);
  needs_clear_ = true;
  for (const DrawCommand& command : commands_) Issue(command);
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (needs_clear_) Clear();
  std::swap(shown_, commands_);
  shown_changes_ = textures_.Changes();
  shown_once_ = true;
}

// The context is taken by value: what this object changes reaches its children but not its
// siblings.
void SceneRenderer::DrawObject(GameObject& object, const glm::mat4& world, Context context) {
  if (!object.ActiveSelf() || object.IsDestroyPending()) return;
  for (const ui::CanvasGroup* group : object.GetComponents<ui::CanvasGroup>()) {
    if (!Usable(group)) continue;
    // Nested groups multiply, so 0.5 inside 0.5 gives 0.25. Raycasts, once blocked, stay off for
    // the whole branch.
    context.alpha *= group->alpha;
    if (!group->blocksRaycasts) context.raycasts = false;
  }
  // Leaves before any hit is recorded, so a fully faded branch takes no pointer input either.
  if (context.alpha <= 0.0f) return;

  auto to_target = [&](const glm::vec3& local) -> std::optional<glm::vec2> {
    const glm::vec4 p = world * glm::vec4(local, 1.0f);
    if (!context.projected) return glm::vec2(p.x, target_.y - p.y);
    const glm::vec4 clip = context.view_projection * p;
    if (clip.w <= 1e-6f) return std::nullopt;  // behind the camera
    const glm::vec2 ndc(clip.x / clip.w, clip.y / clip.w);
    // Camera output runs from -1 to 1 with y up. On an 800x600 target, (0, 0.5) becomes (400,
    // 450), and the flip below makes it (400, 150).
    const glm::vec2 screen((ndc.x * 0.5f + 0.5f) * target_.x, (ndc.y * 0.5f + 0.5f) * target_.y);
    return glm::vec2(screen.x, target_.y - screen.y);
  };
  auto quad = [&](const Rect& r) -> std::optional<std::array<glm::vec2, 4>> {
    std::array<glm::vec2, 4> out;
    // Lower left, upper left, upper right, lower right. DrawQuad and the scale computations below
    // depend on this order.
    const glm::vec2 local[4] = {{r.x, r.y}, {r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}};
    for (int i = 0; i < 4; ++i) {
      auto p = to_target(glm::vec3(local[i], 0));
      // One corner behind the camera drops the whole quad; it is not cut at the camera plane.
      if (!p) return std::nullopt;
      out[i] = *p;
    }
    return out;
  };

  auto* rt = dynamic_cast<RectTransform*>(FindTransform(object));
  const Rect rect = rt != nullptr ? rt->rect() : Rect{};
  // An object without a RectTransform has no corners and draws nothing itself, but its children
  // are still visited.
  const std::optional<std::array<glm::vec2, 4>> corners =
      rt != nullptr ? quad(rect) : std::nullopt;

  // A scroll view clips its content to its viewport (its own rectangle when it names none).
  if (rt != nullptr) {
    if (auto* scroll = object.GetComponent<ui::ScrollRect>(); Usable(scroll)) {
      const RectTransform* viewport = scroll->viewport != nullptr ? scroll->viewport : rt;
      context.viewports.push_back(viewport);
    }
    // Checked after the push above, so a scroll view can be its own viewport. Otherwise the clip
    // starts when the walk reaches the named viewport's object.
    if (std::find(context.viewports.begin(), context.viewports.end(), rt) != context.viewports.end()) {
      // The clip is upright, so a turned viewport clips to its bounding box. One that cannot be
      // projected gets an empty clip, which hides its content.
      context.clip = Intersect(context.clip, corners ? Bounds(*corners) : SDL_FRect{0, 0, 0, 0});
    }
  }
  const bool clipped_away = HasClip(context.clip) && (context.clip.w <= 0 || context.clip.h <= 0);

  if (corners && rect.height > 0) {
    if (auto* dropdown = object.GetComponent<ui::Dropdown>(); dropdown != nullptr && dropdown == OpenedDropdown()) {
      dropdown_bounds_ = Bounds(*corners);
      // Target pixels per local unit of height, used to size the list's font like the caption's.
      dropdown_font_scale_ = glm::length((*corners)[1] - (*corners)[0]) / rect.height;
    }
  }
  if (const auto* field = object.GetComponent<ui::InputField>(); field != nullptr && field->IsFocused()) {
    context.editing = field;
  }
  if (corners && !clipped_away) {
    const ui::Button* button = object.GetComponent<ui::Button>();
    // A button on the same object tints images and raw images; text keeps its own colour.
    const Color tint = Usable(button) ? button->CurrentColor() : Color::White();
    auto add_hit = [&](const ui::Graphic& graphic, const std::array<glm::vec2, 4>& where) {
      if (graphic.raycastTarget && context.raycasts) {
        hits_.push_back(HitRect{object.GetWeakRef(), where, context.clip});
      }
    };
    for (const auto& component : object.Components()) {
      auto* graphic = dynamic_cast<ui::Graphic*>(component.get());
      if (!Usable(graphic)) continue;
      if (auto* image = dynamic_cast<ui::Image*>(graphic)) {
        // A picture that has no pixels yet (a video before its first frame) shows nothing; no
        // picture at all shows the plain colour.
        const std::shared_ptr<Texture>* picture = image->sprite ? &image->sprite->texture : nullptr;
        if (picture != nullptr && (*picture == nullptr || (*picture)->Empty())) continue;
        if (picture == nullptr && !image->drawWithoutSprite) continue;
        bool opaque = false;
        SDL_Texture* texture = picture != nullptr ? textures_.Picture(*picture, frame_, &opaque) : nullptr;
        DrawQuad(texture, *corners, ToSdl(Multiply(image->color, tint), context.alpha), context.clip, opaque);
        ++stats_.images;
        add_hit(*image, *corners);
      } else if (auto* raw = dynamic_cast<ui::RawImage*>(graphic)) {
        if (raw->texture != nullptr && raw->texture->Empty()) continue;
        bool opaque = false;
        SDL_Texture* texture = textures_.Picture(raw->texture, frame_, &opaque);
        DrawQuad(texture, *corners, ToSdl(Multiply(raw->color, tint), context.alpha), context.clip, opaque);
        ++stats_.images;
        add_hit(*raw, *corners);
      } else if (auto* text = dynamic_cast<ui::Text*>(graphic)) {
        // Recorded before the checks for empty text and missing fonts, and with the full
        // rectangle, so a blank text can still be hit.
        add_hit(*text, *corners);
        const bool caret = context.editing != nullptr && context.editing->textComponent == text &&
                           (frame_ / kCaretBlinkFrames) % 2 == 0;
        if ((text->text.empty() && !caret) || rect.width <= 0 || rect.height <= 0) continue;
        // Target pixels per local unit, measured along the lower and the left edge, so turning
        // does not affect them.
        const float sx = glm::length((*corners)[3] - (*corners)[0]) / rect.width;
        const float sy = glm::length((*corners)[1] - (*corners)[0]) / rect.height;
        // Written as a negation so that NaN is turned away as well.
        if (!(sx > 0) || !(sy > 0)) continue;
        // Glyphs are made at their final size rather than stretched: a fontSize of 24 at a scale
        // of 1.5 opens the font at 36.
        const int pixel_size = static_cast<int>(std::lround(static_cast<float>(text->fontSize) * sy));
        if (pixel_size <= 0) continue;
        TTF_Font* font = fonts_.Get(pixel_size, text->fontStyle == ui::FontStyle::kBold);
        if (font == nullptr) continue;  // no font on this machine
        // The alignment counts row by row from the upper left, three to a row: 5 gives column 2
        // and row 1, right and middle.
        const int column = static_cast<int>(text->alignment) % 3;
        const int row = static_cast<int>(text->alignment) / 3;
        const TextAlign align = column == 0 ? TextAlign::kLeft : column == 1 ? TextAlign::kCenter : TextAlign::kRight;
        // Zero stands for no wrapping, so a very narrow rectangle is raised to 1 to keep it
        // wrapping.
        const int wrap = text->horizontalOverflow == ui::HorizontalWrapMode::kWrap
                             ? std::max(1, static_cast<int>(std::floor(rect.width * sx)))
                             : 0;
        int w = 0, h = 0;
        const SDL_Color tone = ToSdl(text->color, context.alpha);
        SDL_Texture* glyphs =
            text->text.empty() ? nullptr : textures_.Text(font, text->text, wrap, align, tone, frame_, &w, &h);
        if (glyphs == nullptr && !caret) continue;
        const int line = std::max(1, TTF_FontHeight(font));
        if (glyphs == nullptr) h = line;  // an empty field: the caret stands where the text starts
        // Back to local units, since quad() scales again: 90 pixels at a scale of 1.5 are 60
        // units, which map to 90 pixels.
        const float bw = static_cast<float>(w) / sx;
        const float bh = static_cast<float>(h) / sy;
        const float x = column == 0 ? rect.x : column == 1 ? rect.x + (rect.width - bw) * 0.5f : rect.xMax() - bw;
        // Local y points up, so the top row hangs from yMax and the bottom row starts at rect.y.
        const float y = row == 0 ? rect.yMax() - bh : row == 1 ? rect.y + (rect.height - bh) * 0.5f : rect.y;
        if (glyphs != nullptr) {
          if (auto box = quad(Rect{x, y, bw, bh})) {
            // The colour was already given to Text, so the quad is white and passes on the alpha
            // alone.
            DrawQuad(glyphs, *box, SDL_Color{255, 255, 255, tone.a}, context.clip);
            ++stats_.texts;
          }
        }
        // The caret after the characters before it, on a one-line text.
        if (caret && h < 2 * line) {
          int before = 0;
          const std::string head = Utf8Head(context.editing->text(), context.editing->CaretPosition());
          // If the measuring fails, the caret goes to the start of the text.
          if (!head.empty() && TTF_SizeUTF8(font, head.c_str(), &before, nullptr) != 0) before = 0;
          // Within the drawn text; a text of blanks only draws nothing and bounds nothing.
          const float caret_x = x + std::min(static_cast<float>(before) / sx, glyphs != nullptr ? bw : rect.width);
          // The width is divided by sx so that the bar keeps its pixel width whatever the canvas
          // scale.
          if (auto bar = quad(Rect{caret_x, y, kCaretWidthPixels / sx, bh})) {
            DrawQuad(nullptr, *bar, tone, context.clip);
          }
        }
      }
    }
  }

  for (const auto& child : object.Children()) {
    if (!child->ActiveSelf() || child->IsDestroyPending()) continue;
    Transform* t = FindTransform(*child);
    DrawObject(*child, t != nullptr ? world * LocalMatrix(*t) : world, context);
  }
}

void SceneRenderer::Clear() {
  needs_clear_ = false;
  SDL_RenderSetClipRect(renderer_, nullptr);
  // Kept in step with the SDL call above, or the next SetClip could wrongly take its clip as
  // already set.
  current_clip_ = kNoClip;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
}

void SceneRenderer::SetClip(const SDL_FRect& clip) {
  if (clip.x == current_clip_.x && clip.y == current_clip_.y && clip.w == current_clip_.w &&
      clip.h == current_clip_.h) {
    return;
  }
  current_clip_ = clip;
  if (!HasClip(clip)) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  // Rounded outwards so partly covered pixels stay visible: an edge pair of 10.4 and 20.2 becomes
  // 10 and 21. Hit tests use the unrounded clip.
  const int x0 = static_cast<int>(std::floor(clip.x));
  const int y0 = static_cast<int>(std::floor(clip.y));
  const int x1 = static_cast<int>(std::ceil(clip.x + clip.w));
  const int y1 = static_cast<int>(std::ceil(clip.y + clip.h));
  const SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
  SDL_RenderSetClipRect(renderer_, &r);
}

bool DrawCommand::operator==(const DrawCommand& other) const {
  auto same_clip = [](const SDL_FRect& a, const SDL_FRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
  };
  return texture == other.texture && corners == other.corners && color.r == other.color.r &&
         color.g == other.color.g && color.b == other.color.b && color.a == other.color.a &&
         same_clip(clip, other.clip) && opaque == other.opaque;
}

void SceneRenderer::DrawQuad(SDL_Texture* texture, const std::array<glm::vec2, 4>& corners, SDL_Color color,
                             const SDL_FRect& clip, bool opaque) {
  if (color.a == 0) return;
  commands_.push_back(DrawCommand{texture, corners, color, clip, opaque});
}

void SceneRenderer::Issue(const DrawCommand& command) {
  SDL_Texture* texture = command.texture;
  const std::array<glm::vec2, 4>& c = command.corners;
  const SDL_Color color = command.color;
  const SDL_FRect& clip = command.clip;
  const bool opaque = command.opaque;
  constexpr float kEps = 0.01f;
  const bool upright = std::abs(c[0].x - c[1].x) < kEps && std::abs(c[1].y - c[2].y) < kEps &&
                       std::abs(c[2].x - c[3].x) < kEps && std::abs(c[0].y - c[3].y) < kEps &&
                       c[0].x < c[3].x && c[1].y < c[0].y;
  if (needs_clear_) {
    // A first picture that covers the whole target opaquely makes clearing it a wasted pass.
    const bool covers = upright && !HasClip(clip) && color.a == 255 && (texture == nullptr || opaque) &&
                        c[1].x <= 0 && c[1].y <= 0 && c[3].x >= target_.x && c[0].y >= target_.y;
    if (covers) {
      needs_clear_ = false;
    } else {
      Clear();
    }
  }
  SetClip(clip);
  // An opaque picture drawn at full alpha is copied, not blended: a fraction of the cost in
  // software.
  if (texture != nullptr) {
    SDL_SetTextureBlendMode(texture, opaque && color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  }
  // Upright rectangles take the renderer's quick copy and fill; anything turned or mirrored is
  // drawn as two triangles.
  if (upright) {
    const SDL_FRect dst{c[1].x, c[1].y, c[3].x - c[1].x, c[0].y - c[1].y};
    if (texture != nullptr) {
      SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
      SDL_SetTextureAlphaMod(texture, color.a);
      SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
    } else {
      SDL_SetRenderDrawBlendMode(renderer_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
      SDL_RenderFillRectF(renderer_, &dst);
    }
    return;
  }
  // Texture rows run top first: the rectangle's lower left takes the texture's lower left.
  const SDL_FPoint uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  SDL_Vertex vertices[4];
  for (int i = 0; i < 4; ++i) vertices[i] = SDL_Vertex{SDL_FPoint{c[i].x, c[i].y}, color, uv[i]};
  const int indices[6] = {0, 1, 2, 0, 2, 3};
  if (texture != nullptr) {
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
  }
  // One triangle a call: SDL takes a two-triangle call that covers a rectangle for an upright
  // copy and loses a quarter turn of the texture.
  SDL_RenderGeometry(renderer_, texture, vertices, 4, indices, 3);
  SDL_RenderGeometry(renderer_, texture, vertices, 4, indices + 3, 3);
}

}  // namespace engine::screen
