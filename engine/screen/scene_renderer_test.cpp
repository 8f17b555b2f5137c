// The screen front end drawing small scenes in software: placement, tint, fades, inactive and
// disabled objects, rotation, clipping, Chinese text, texture uploads and pointer hits.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <functional>
#include <memory>

#include "engine/core/engine.h"
#include "engine/screen/font_library.h"
#include "engine/screen/pointer_router.h"
#include "engine/screen/software_target.h"
#include "engine/testing/test_engine.h"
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

constexpr Rgba8 kBlack{0, 0, 0, 255};
constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kBlue{0, 0, 255, 255};

// A 200 x 100 overlay canvas drawn 1:1 into a 200 x 100 picture: the canvas centre is pixel
// (100, 50), canvas +y is up the picture.
class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() : target_(200, 100, fonts_) {
    // Widgets get pointer positions in screen pixels: the screen is the picture here.
    ui::Canvas::SetScreenSize(200, 100);
    canvas_ = engine().CreateObject("Canvas");
    canvas_->AddComponent<RectTransform>()->sizeDelta = {200, 100};
    canvas_->AddComponent<ui::Canvas>();
  }

  ~ScreenTest() override { ui::Canvas::SetScreenSize(1920, 1080); }

  Engine& engine() { return *test_engine_; }

  // A rectangle of `size` centred `offset` from its parent's centre.
  GameObject* Box(const char* name, GameObject* parent, glm::vec2 offset, glm::vec2 size) {
    GameObject* object = engine().CreateObject(name, parent);
    auto* rect = object->AddComponent<RectTransform>();
    rect->sizeDelta = size;
    rect->anchoredPosition = offset;
    return object;
  }
  ui::Image* Solid(const char* name, GameObject* parent, glm::vec2 offset, glm::vec2 size, Color color) {
    auto* image = Box(name, parent, offset, size)->AddComponent<ui::Image>();
    image->color = color;
    return image;
  }
  static std::shared_ptr<Texture> Filled(int w, int h, Rgba8 pixel) {
    auto texture = std::make_shared<Texture>(w, h, "fill");
    texture->Fill(pixel);
    return texture;
  }
  Rgba8 At(int x, int y) {
    Rgba8 p = target_.Pixel(x, y);
    p.a = 255;
    return p;
  }
  int LitPixels(int x0, int y0, int x1, int y1) {
    int lit = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const Rgba8 p = target_.Pixel(x, y);
        if (p.r + p.g + p.b > 60) ++lit;
      }
    }
    return lit;
  }
  void Draw() { target_.Draw(engine()); }

  testing::TestEngine test_engine_;
  FontLibrary fonts_;
  SoftwareTarget target_;
  GameObject* canvas_ = nullptr;
};

TEST_F(ScreenTest, ImageFillsItsRectWithTheSpriteTintedByItsColour) {
  // 40 x 20 at the canvas's upper left quarter: pixels 40..80 across, 15..35 down.
  ui::Image* image = Solid("Image", canvas_, {-40, 25}, {40, 20}, Color{1, 0, 0, 1});
  image->sprite = std::make_shared<Sprite>(Filled(4, 4, Rgba8{255, 255, 255, 255}));
  Draw();
  EXPECT_EQ(At(41, 16), kRed);
  EXPECT_EQ(At(78, 33), kRed);
  EXPECT_EQ(At(38, 25), kBlack);
  EXPECT_EQ(At(82, 25), kBlack);
  EXPECT_EQ(At(60, 13), kBlack);
  EXPECT_EQ(At(60, 37), kBlack);
  EXPECT_EQ(LitPixels(0, 0, 200, 100), 40 * 20);

  // Half alpha over black: half the red.
  image->color = Color{1, 0, 0, 0.5f};
  Draw();
  EXPECT_NEAR(At(60, 25).r, 128, 2);
}

TEST_F(ScreenTest, NothingIsDrawnUnderAClearGroupOrForInactiveOrDisabledWidgets) {
  GameObject* faded = Box("Faded", canvas_, {0, 0}, {200, 100});
  auto* group = faded->AddComponent<ui::CanvasGroup>();
  Solid("InFaded", faded, {-50, 0}, {20, 20}, Color::White());
  ui::Image* off = Solid("Inactive", canvas_, {0, 0}, {20, 20}, Color::White());
  ui::Image* disabled = Solid("Disabled", canvas_, {50, 0}, {20, 20}, Color::White());

  group->alpha = 0;
  off->GetGameObject()->SetActive(false);
  disabled->SetEnabled(false);
  Draw();
  EXPECT_EQ(LitPixels(0, 0, 200, 100), 0);
  EXPECT_TRUE(target_.Scenes().HitRects().empty());

  // Groups multiply down the tree: 0.5 above 0.5 leaves a quarter.
  group->alpha = 0.5f;
  Box("Inner", faded, {0, 0}, {200, 100})->AddComponent<ui::CanvasGroup>()->alpha = 0.5f;
  engine().FindObject("InFaded")->SetParent(engine().FindObject("Inner"));
  Draw();
  EXPECT_NEAR(At(50, 50).r, 64, 2);
  EXPECT_EQ(At(100, 50), kBlack);
  EXPECT_EQ(At(150, 50), kBlack);
}

TEST_F(ScreenTest, MinusNinetyDegreesTurnsTheRectClockwise) {
  // Left half red, right half blue; 40 x 10 wide before turning.
  auto texture = std::make_shared<Texture>(8, 2, "halves");
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 2; ++y) texture->SetPixel(x, y, x < 4 ? kRed : kBlue);
  }
  auto* raw = Box("Turned", canvas_, {0, 0}, {40, 10})->AddComponent<ui::RawImage>();
  raw->texture = texture;
  GetTransform(*raw->GetGameObject()).localRotation =
      glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 0, 1));
  Draw();
  // Now 10 across and 40 down; what was on the left is on top.
  EXPECT_EQ(At(100, 35), kRed);
  EXPECT_EQ(At(100, 64), kBlue);
  EXPECT_EQ(At(90, 50), kBlack);
  EXPECT_EQ(At(110, 50), kBlack);
  EXPECT_EQ(At(100, 28), kBlack);
  EXPECT_EQ(At(100, 72), kBlack);
}

TEST_F(ScreenTest, ScrollViewClipsItsContentToTheViewport) {
  GameObject* view = Box("Scroll", canvas_, {0, 0}, {100, 60});
  GameObject* viewport = Box("Viewport", view, {0, 0}, {60, 60});
  auto* scroll = view->AddComponent<ui::ScrollRect>();
  scroll->viewport = viewport->GetComponent<RectTransform>();
  ui::Image* strip = Solid("Content", viewport, {0, 0}, {180, 20}, Color{0, 0, 1, 1});
  scroll->content = strip->GetGameObject()->GetComponent<RectTransform>();
  Draw();
  // The viewport spans pixels 70..130 across.
  EXPECT_EQ(At(71, 50), kBlue);
  EXPECT_EQ(At(128, 50), kBlue);
  EXPECT_EQ(At(68, 50), kBlack);
  EXPECT_EQ(At(132, 50), kBlack);
  EXPECT_EQ(LitPixels(0, 0, 200, 100), 60 * 20);
  // Hits are clipped too.
  EXPECT_EQ(target_.Scenes().HitTest({71, 50}), strip->GetGameObject());
  EXPECT_EQ(target_.Scenes().HitTest({60, 50}), nullptr);
}

TEST_F(ScreenTest, ChineseTextIsDrawnInsideItsRect) {
  ASSERT_TRUE(FontLibrary::FindCjkFont()) << "no font with Chinese glyphs is installed";
  // 160 x 40 at the centre: pixels 20..180 across, 30..70 down.
  auto* text = Box("Label", canvas_, {0, 0}, {160, 40})->AddComponent<ui::Text>();
  text->text = "剩余时间 中文";
  text->fontSize = 20;
  text->alignment = ui::TextAnchor::kMiddleCenter;
  text->color = Color{1, 1, 1, 1};
  Draw();
  const int inside = LitPixels(20, 30, 180, 70);
  EXPECT_GT(inside, 100);
  EXPECT_EQ(LitPixels(0, 0, 200, 100), inside);
  // Centred: about as much ink left of the middle as right of it.
  const int left = LitPixels(20, 30, 100, 70);
  EXPECT_GT(left, inside / 4);
  EXPECT_LT(left, inside * 3 / 4);

  // Wrapping inside a narrow rect gives more lines, still inside the rect's width.
  text->GetGameObject()->GetComponent<RectTransform>()->sizeDelta = {50, 90};
  text->alignment = ui::TextAnchor::kUpperLeft;
  Draw();
  EXPECT_EQ(LitPixels(0, 0, 75, 100), 0);
  EXPECT_EQ(LitPixels(125, 0, 200, 100), 0);
  EXPECT_GT(LitPixels(75, 30, 125, 100), 0);  // a second line below the first
}

TEST_F(ScreenTest, PicturesUploadAgainWhenTheirPixelsChangeAndGoWithTheirOwner) {
  auto texture = Filled(2, 2, kRed);
  auto* raw = Box("Picture", canvas_, {0, 0}, {20, 20})->AddComponent<ui::RawImage>();
  raw->texture = texture;
  Draw();
  EXPECT_EQ(At(100, 50), kRed);
  texture->Fill(kBlue);
  Draw();
  EXPECT_EQ(At(100, 50), kBlue);
  EXPECT_EQ(target_.Scenes().Textures().PictureCount(), 1u);

  // The object goes, and with the last holder of the texture its upload goes too.
  engine().Destroy(raw->GetGameObject());
  engine().Step();
  texture.reset();
  Draw();
  EXPECT_EQ(At(100, 50), kBlack);
  EXPECT_EQ(target_.Scenes().Textures().PictureCount(), 0u);
}

TEST_F(ScreenTest, OverlayCanvasesDrawOverCameraCanvasesAndStretchOverTheTarget) {
  // A camera canvas made first, filling the view, and an overlay canvas scaled from 400 x 200.
  GameObject* eye = engine().CreateObject("Main Camera");
  auto* camera = eye->AddComponent<Camera>();
  camera->taggedMain = true;
  camera->orthographic = true;
  camera->orthographicSize = 50;
  camera->aspect = 2;
  GetTransform(*eye).SetLocalPosition({0, 0, -10});
  canvas_->GetComponent<ui::Canvas>()->renderMode = ui::Canvas::RenderMode::kScreenSpaceCamera;
  Solid("Back", canvas_, {0, 0}, {200, 100}, Color{0, 0, 1, 1});

  GameObject* overlay = engine().CreateObject("Overlay");
  overlay->AddComponent<RectTransform>()->sizeDelta = {400, 200};
  overlay->AddComponent<ui::Canvas>();
  Solid("Front", overlay, {0, 0}, {40, 40}, Color{1, 0, 0, 1});  // 20 x 20 on the target
  // Made last but sorted first among the overlays: over the camera canvas, under "Front".
  GameObject* low = engine().CreateObject("LowOverlay");
  low->AddComponent<RectTransform>()->sizeDelta = {400, 200};
  low->AddComponent<ui::Canvas>()->sortingOrder = -1;
  Solid("Left", low, {-100, 0}, {200, 200}, Color{0, 1, 0, 1});  // target pixels 0..100 across
  Draw();
  EXPECT_EQ(At(5, 5), (Rgba8{0, 255, 0, 255}));
  EXPECT_EQ(At(95, 50), kRed);
  EXPECT_EQ(At(150, 5), kBlue);
  EXPECT_EQ(At(195, 95), kBlue);
  EXPECT_EQ(At(100, 50), kRed);
  EXPECT_EQ(At(109, 59), kRed);
  EXPECT_EQ(At(112, 50), kBlue);
}

TEST_F(ScreenTest, HitTestFindsTheTopmostGraphicUnlessAGroupLetsHitsThrough) {
  auto* under = Solid("Under", canvas_, {0, 0}, {100, 60}, Color::White());
  under->GetGameObject()->AddComponent<ui::Button>();
  auto* over = Solid("Over", canvas_, {20, 0}, {40, 40}, Color{0, 1, 0, 1});
  over->GetGameObject()->AddComponent<ui::Button>();
  Draw();
  EXPECT_EQ(target_.Scenes().HitTest({120, 50}), over->GetGameObject());
  EXPECT_EQ(target_.Scenes().HitTest({60, 50}), under->GetGameObject());
  EXPECT_EQ(target_.Scenes().HitTest({10, 50}), nullptr);

  over->GetGameObject()->AddComponent<ui::CanvasGroup>()->blocksRaycasts = false;
  Draw();
  EXPECT_EQ(target_.Scenes().HitTest({120, 50}), under->GetGameObject());
}

TEST_F(ScreenTest, AClickReachesTheTopmostButtonThere) {
  int under_clicks = 0;
  int over_clicks = 0;
  auto* under = Solid("Under", canvas_, {0, 0}, {100, 60}, Color::White());
  under->GetGameObject()->AddComponent<ui::Button>()->onClick.AddListener([&] { ++under_clicks; });
  auto* over = Solid("Over", canvas_, {20, 0}, {40, 40}, Color{0, 1, 0, 1});
  over->GetGameObject()->AddComponent<ui::Button>()->onClick.AddListener([&] { ++over_clicks; });
  // A label on the top button: the hit lands on the text and climbs to its button.
  auto* label = Box("Label", over->GetGameObject(), {0, 0}, {30, 20})->AddComponent<ui::Text>();
  label->text = "OK";
  Draw();
  PointerRouter pointer(target_.Scenes());

  pointer.Press({120, 50}, ui::PointerButton::kLeft);
  pointer.Release({121, 50}, ui::PointerButton::kLeft);
  EXPECT_EQ(over_clicks, 1);
  EXPECT_EQ(under_clicks, 0);
  pointer.Press({60, 50}, ui::PointerButton::kLeft);
  pointer.Release({60, 50}, ui::PointerButton::kLeft);
  EXPECT_EQ(under_clicks, 1);
  // Pressed on one button and let go on the other: no click. Off every button: none either.
  pointer.Press({60, 50}, ui::PointerButton::kLeft);
  pointer.Release({120, 50}, ui::PointerButton::kLeft);
  pointer.Press({10, 50}, ui::PointerButton::kLeft);
  pointer.Release({10, 50}, ui::PointerButton::kLeft);
  EXPECT_EQ(under_clicks, 1);
  EXPECT_EQ(over_clicks, 1);

  // A button that is not interactable takes the hit and does nothing with it.
  over->GetGameObject()->GetComponent<ui::Button>()->interactable = false;
  Draw();
  pointer.Press({120, 50}, ui::PointerButton::kLeft);
  pointer.Release({120, 50}, ui::PointerButton::kLeft);
  EXPECT_EQ(over_clicks, 1);
  EXPECT_EQ(under_clicks, 1);

  // Through SDL's own mouse events too.
  over->GetGameObject()->GetComponent<ui::Button>()->interactable = true;
  SDL_Event event{};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.x = 120;
  event.button.y = 50;
  EXPECT_TRUE(pointer.HandleEvent(event));
  event.type = SDL_MOUSEBUTTONUP;
  EXPECT_TRUE(pointer.HandleEvent(event));
  EXPECT_EQ(over_clicks, 2);
}

TEST_F(ScreenTest, DraggingAndTheWheelMoveAScrollViewsContent) {
  GameObject* view = Box("Scroll", canvas_, {0, 0}, {100, 60});
  view->AddComponent<ui::Image>()->color = Color{0.2f, 0.2f, 0.2f, 1};
  auto* scroll = view->AddComponent<ui::ScrollRect>();
  scroll->vertical = false;
  scroll->scrollSensitivity = 5;
  ui::Image* strip = Solid("Content", view, {0, 0}, {300, 20}, Color{0, 0, 1, 1});
  scroll->content = strip->GetGameObject()->GetComponent<RectTransform>();
  int drags_ended = 0;
  scroll->onEndDrag.AddListener([&](const ui::PointerEventData&) { ++drags_ended; });
  Draw();
  PointerRouter pointer(target_.Scenes());

  // A press on the strip, 30 pixels left and 10 down: the strip follows across only.
  pointer.Press({100, 50}, ui::PointerButton::kLeft);
  pointer.Move({85, 55});
  pointer.Move({70, 60});
  EXPECT_TRUE(pointer.Dragging());
  pointer.Release({70, 60}, ui::PointerButton::kLeft);
  EXPECT_EQ(drags_ended, 1);
  EXPECT_FLOAT_EQ(scroll->content->anchoredPosition.x, -30);
  EXPECT_FLOAT_EQ(scroll->content->anchoredPosition.y, 0);

  // A small wobble is no drag.
  pointer.Press({100, 50}, ui::PointerButton::kLeft);
  pointer.Move({104, 50});
  pointer.Release({104, 50}, ui::PointerButton::kLeft);
  EXPECT_EQ(drags_ended, 1);

  pointer.Move({100, 50});
  const float before = scroll->content->anchoredPosition.x;
  pointer.Wheel({100, 50}, {1, 0});
  EXPECT_NE(scroll->content->anchoredPosition.x, before);

  // Destroyed mid-drag: the rest of the drag goes nowhere.
  pointer.Press({100, 50}, ui::PointerButton::kLeft);
  pointer.Move({80, 50});
  engine().Destroy(view);
  engine().Step();
  pointer.Move({60, 50});
  pointer.Release({60, 50}, ui::PointerButton::kLeft);
  EXPECT_FALSE(pointer.Dragging());
}

TEST_F(ScreenTest, ClickingAnInputFieldFocusesItAndClickingElsewhereEndsEditing) {
  GameObject* box = Box("Field", canvas_, {0, 0}, {100, 30});
  box->AddComponent<ui::Image>();
  auto* field = box->AddComponent<ui::InputField>();
  field->textComponent = Box("Text", box, {0, 0}, {100, 30})->AddComponent<ui::Text>();
  std::string ended;
  field->onEndEdit.AddListener([&](const std::string& text) { ended = text; });
  Draw();
  PointerRouter pointer(target_.Scenes());
  pointer.Press({100, 50}, ui::PointerButton::kLeft);
  pointer.Release({100, 50}, ui::PointerButton::kLeft);
  ASSERT_TRUE(field->IsFocused());
  field->AppendText("mario");
  pointer.Press({5, 5}, ui::PointerButton::kLeft);
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(ended, "mario");
}

TEST_F(ScreenTest, AFocusedFieldShowsABlinkingCaretAfterTheCharactersBeforeIt) {
  // 100 x 30 in the middle: pixels 50..150 across, 35..65 down; white text from the upper left.
  GameObject* box = Box("Field", canvas_, {0, 0}, {100, 30});
  auto* field = box->AddComponent<ui::InputField>();
  field->textComponent = Box("Text", box, {0, 0}, {100, 30})->AddComponent<ui::Text>();
  field->textComponent->fontSize = 20;
  auto rightmost_lit = [&] {
    int rightmost = -1;
    for (int x = 50; x < 150; ++x) {
      if (LitPixels(x, 35, x + 1, 65) > 0) rightmost = x;
    }
    return rightmost;
  };
  Draw();
  EXPECT_EQ(rightmost_lit(), -1);  // empty and not focused: nothing

  field->ActivateInputField();
  Draw();
  EXPECT_GE(LitPixels(50, 35, 53, 65), 2 * 15);  // the caret at the start of the empty field
  EXPECT_LE(rightmost_lit(), 53);

  field->AppendText("88");
  Draw();
  const int with_caret = rightmost_lit();
  field->MoveCaret(-2);  // back before both characters
  Draw();
  const int caret_at_start = rightmost_lit();
  field->DeactivateInputField();
  Draw();
  const int text_only = rightmost_lit();
  EXPECT_GT(text_only, 55);
  EXPECT_GT(with_caret, text_only);
  EXPECT_EQ(caret_at_start, text_only);

  field->ActivateInputField();
  for (int i = 0; i < 16; ++i) Draw();  // into the half second the caret is off
  EXPECT_EQ(rightmost_lit(), text_only);
}

TEST_F(ScreenTest, AClickOpensADropdownsListAndTheNextClickPicksAnOption) {
  // 60 x 20 at the upper middle: pixels 70..130 across, 10..30 down; rows of 20 below.
  GameObject* box = Box("Order", canvas_, {0, 30}, {60, 20});
  auto* dropdown = box->AddComponent<ui::Dropdown>();
  dropdown->options = {{"A"}, {"B"}, {"C"}};
  dropdown->captionText = Box("Label", box, {0, 0}, {60, 20})->AddComponent<ui::Text>();
  dropdown->captionText->fontSize = 12;
  dropdown->RefreshShownValue();
  std::vector<int> picked;
  dropdown->onValueChanged.AddListener([&](int value) { picked.push_back(value); });
  Draw();
  PointerRouter pointer(target_.Scenes());
  auto click = [&](glm::vec2 at) {
    pointer.Press(at, ui::PointerButton::kLeft);
    pointer.Release(at, ui::PointerButton::kLeft);
    Draw();
  };

  EXPECT_EQ(LitPixels(70, 32, 130, 90), 0);
  click({100, 20});
  ASSERT_EQ(target_.Scenes().OpenedDropdown(), dropdown);
  EXPECT_GT(LitPixels(70, 32, 130, 90), 60 * 20);  // three rows drawn below it
  click({100, 80});                                // the third row
  EXPECT_EQ(picked, std::vector<int>{2});
  EXPECT_EQ(dropdown->captionText->text, "C");
  EXPECT_EQ(target_.Scenes().OpenedDropdown(), nullptr);
  EXPECT_EQ(LitPixels(70, 32, 130, 90), 0);

  // Open, then a click away closes the list and picks nothing.
  click({100, 20});
  click({10, 90});
  EXPECT_EQ(target_.Scenes().OpenedDropdown(), nullptr);
  EXPECT_EQ(picked.size(), 1u);
  // A dropdown hidden while open takes its list along.
  click({100, 20});
  box->SetActive(false);
  Draw();
  EXPECT_EQ(target_.Scenes().OpenedDropdown(), nullptr);
}

TEST_F(ScreenTest, AFrameIsDrawnAgainOnlyWhenSomethingDrawnChanged) {
  GameObject* faded = Box("Faded", canvas_, {0, 0}, {200, 100});
  auto* group = faded->AddComponent<ui::CanvasGroup>();
  ui::Image* box = Solid("Box", faded, {-60, 0}, {40, 40}, Color{1, 0, 0, 1});
  auto* video = Box("Video", faded, {60, 0}, {40, 40})->AddComponent<ui::RawImage>();
  video->texture = Filled(4, 4, kBlue);
  auto* label = Box("Label", faded, {0, 30}, {80, 30})->AddComponent<ui::Text>();
  label->text = "1";
  SceneRenderer& scenes = target_.Scenes();
  EXPECT_TRUE(scenes.DrawIfChanged(engine())) << "the first frame";
  EXPECT_FALSE(scenes.DrawIfChanged(engine()));

  const std::pair<const char*, std::function<void()>> changes[] = {
      {"a colour", [&] { box->color = Color{0, 1, 0, 1}; }},
      {"a position", [&] { box->GetGameObject()->GetComponent<RectTransform>()->anchoredPosition = {-50, 0}; }},
      {"a text", [&] { label->text += "2"; }},
      {"a video frame", [&] { video->texture->Fill(kRed); }},
      {"a new picture", [&] { video->texture = Filled(4, 4, kBlue); }},
      {"an alpha", [&] { group->alpha = 0.5f; }},
      {"an object hidden", [&] { box->GetGameObject()->SetActive(false); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    EXPECT_TRUE(scenes.DrawIfChanged(engine()));
    EXPECT_FALSE(scenes.DrawIfChanged(engine()));
  }
  // A frame left out leaves the last picture in place.
  EXPECT_NEAR(At(160, 50).b, 128, 2);
  EXPECT_EQ(At(40, 50), kBlack);
}

}  // namespace
}  // namespace engine::screen
