/*
 * Runs the floating advertisement in a small scene against a fake network and compares its
 * position with the expected curve. A test scripts the answer for the advert's address, then Load
 * stores the wanted layout, builds the scene through the registered builder and runs one frame,
 * which starts the fetch. Further frames or seconds let the answer arrive and the drift begin.
 * Static state such as the picture cache and the screen size outlives a single test, so the
 * fixture resets it around each one.
 */
#include "kiosk/FloatingWebImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/engine.h"
#include "engine/media/image_codec.h"
#include "engine/ui/rect_transform.h"
#include "engine/media/sprite.h"
#include "engine/testing/picture_fixtures.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/test_engine.h"
#include "engine/media/texture.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_image.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ImageDownloader.h"

namespace kiosk {
namespace {

using engine::LogType;
using engine::Rect;
using engine::RectTransform;
using engine::ui::Canvas;
using engine::testing::FakeResponse;
using engine::testing::FakeTransport;
using engine::testing::LogCapture;

constexpr const char* kContent = "https://content.test/";
// The server setting is https but the advert is fetched over http. The -16 is the business id
// GetBusinessid falls back to when no setting is stored.
constexpr const char* kAdvert = "http://content.test/ad/ad-16.jpg";

std::string PngText() { return engine::testing::SolidPngText(4, 4); }

// The engine owns the objects; these are plain pointers into the scene built last. Load returns a
// reference to the one fixture member, so a second Load changes what an earlier reference shows.
struct AdvertScene {
  RectTransform* canvas_rect = nullptr;
  Canvas* canvas = nullptr;
  engine::GameObject* object = nullptr;
  RectTransform* rect = nullptr;
  engine::ui::Image* image = nullptr;
  FloatingWebImage* advert = nullptr;
};

// With the default size the half size is 100 by 50, which with the default margin of 5 gives the
// 105 and 55 used in the bounds tests.
struct Layout {
  Canvas::RenderMode mode = Canvas::RenderMode::kScreenSpaceCamera;
  glm::vec2 canvas_size{1920, 1080};
  float canvas_scale = 1;
  glm::vec2 position{100, 50};
  glm::vec2 size{200, 100};
  std::shared_ptr<engine::Sprite> placeholder;
};

class FloatingWebImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing the caches first makes the fetch really go to the fake network instead of being
    // answered by a picture from an earlier test.
    GameNetwork::ResetSharedStateForTesting();
    ImageDownloader::ClearMemoryCache();
    GameNetwork::quorinServerUrl = kContent;
    engine().RegisterScene("Main", -1, [this](engine::Engine& e) { Build(e); });
  }
  void TearDown() override {
    GameNetwork::ResetSharedStateForTesting();
    ImageDownloader::ClearMemoryCache();
    // The screen size is static, so the test that shrinks it would otherwise change the bounds in
    // later tests.
    Canvas::SetScreenSize(1920, 1080);
  }

  engine::Engine& engine() { return *test_engine_; }
  FakeTransport& net() { return test_engine_.fake_transport(); }

  // Builds the scene and runs its first frame, which sends the fetch.
  AdvertScene& Load(Layout layout = {}) {
    // Stored in the fixture because the scene builder receives only the engine. It has to be set
    // before the load runs Build.
    layout_ = layout;
    engine().LoadSceneNow("Main");
    engine().RunFrames(1);
    return scene_;
  }

  void Build(engine::Engine& e) {
    // Holds back creation until the end of the scope, so OnCreate finds the components and fields
    // already set, and can find the canvas above it.
    engine::Engine::CreationBatch batch(e);
    scene_ = AdvertScene{};
    AdvertScene& s = scene_;
    engine::GameObject* canvas = e.CreateObject("Canvas");
    s.canvas = canvas->AddComponent<Canvas>();
    s.canvas->renderMode = layout_.mode;
    s.canvas_rect = canvas->AddComponent<RectTransform>();
    s.canvas_rect->sizeDelta = layout_.canvas_size;
    s.canvas_rect->localScale = {layout_.canvas_scale, layout_.canvas_scale, 1};
    engine::GameObject* group = e.CreateObject("Group", canvas);  // no rectangle of its own
    s.object = e.CreateObject("FloatingAd", group);
    s.image = s.object->AddComponent<engine::ui::Image>();
    s.image->color = engine::Color{1, 1, 1, 0};  // hidden until the picture is in
    s.rect = s.object->AddComponent<RectTransform>();
    s.rect->anchoredPosition = layout_.position;
    s.rect->sizeDelta = layout_.size;
    s.advert = s.object->AddComponent<FloatingWebImage>();
    s.advert->placeholderSprite = layout_.placeholder;
  }

  // Where the defaults put the picture at the engine's current time, before clamping.
  static glm::vec2 Curve(glm::vec2 origin, double t) {
    // Mirrors the component's float arithmetic with its default range of 30 and speed of 1. If
    // those defaults or the 0.7 factor change, this must change with them.
    const float ft = static_cast<float>(t);
    return glm::vec2{origin.x + 30 * std::sin(ft), origin.y + 30 * std::cos(ft * 0.7f)};
  }

  engine::testing::TestEngine test_engine_;
  Layout layout_;
  AdvertScene scene_;
};

TEST_F(FloatingWebImageTest, FetchesTheBusinessAdvertOverPlainHttp) {
  struct Case {
    const char* name;
    int business;  // 0: none set
    const char* url;
  } cases[] = {
      {"no business id", 0, kAdvert},
      {"business 7", 7, "http://content.test/ad/ad7.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net().ClearLog();
    // The setting stays in the engine for later cases, so the case without an id has to come
    // first.
    if (c.business != 0) engine().settings().SetInt("businessid", c.business);
    LogCapture log;
    AdvertScene& s = Load();
    EXPECT_TRUE(log.Contains(LogType::kInfo, "开始加载图片"));  // at creation, before the URL is known
    EXPECT_EQ(s.advert->ImageUrl(), c.url);
    ASSERT_EQ(net().Requests().size(), 1u);
    EXPECT_EQ(net().Requests()[0].request.url, c.url);
  }
}

TEST_F(FloatingWebImageTest, WaitsInPlaceThenJumpsToTheCurveOfTheEngineTime) {
  // The answer takes two seconds: after 1.5 it is still on its way, and after 2.5 it has arrived.
  net().Respond(kAdvert, FakeResponse::Ok(PngText()).After(2));
  AdvertScene& s = Load();
  engine().Advance(1.5);
  EXPECT_FALSE(s.advert->IsFloating());
  EXPECT_EQ(s.rect->anchoredPosition.x, 100);
  EXPECT_EQ(s.rect->anchoredPosition.y, 50);
  EXPECT_EQ(s.image->sprite, nullptr);

  engine().Advance(1.0);
  ASSERT_TRUE(s.advert->IsFloating());
  ASSERT_NE(s.image->sprite, nullptr);
  EXPECT_FLOAT_EQ(s.image->color.a, 1);
  EXPECT_FLOAT_EQ(s.image->color.r, 1);
  for (int second = 0; second < 4; ++second) {
    SCOPED_TRACE(second);
    const double t = engine().Time().time;
    // The curve is evaluated at the engine's clock, so no offset for the two seconds of waiting
    // appears here.
    const glm::vec2 expected = Curve({100, 50}, t);
    EXPECT_NEAR(s.rect->anchoredPosition.x, expected.x, 1e-3);
    EXPECT_NEAR(s.rect->anchoredPosition.y, expected.y, 1e-3);
    const glm::quat rotation = s.rect->Rotation();
    // Roll is the turn about z. The tilt swings between -3 and 3 degrees at 5 radians per second,
    // and the zero x and y parts show that no other axis is involved.
    EXPECT_NEAR(glm::degrees(glm::roll(rotation)), 3 * std::sin(static_cast<float>(t) * 5), 1e-3);
    EXPECT_FLOAT_EQ(rotation.x, 0);
    EXPECT_FLOAT_EQ(rotation.y, 0);
    engine().Advance(1.0);
  }
}

TEST_F(FloatingWebImageTest, PlaceholderSpriteIsShownInsteadOfTheDownload) {
  net().Respond(kAdvert, FakeResponse::Ok(PngText()));
  auto placeholder = std::make_shared<engine::Sprite>(std::make_shared<engine::Texture>(2, 2, "scene ad"));
  AdvertScene& s = Load({.placeholder = placeholder});
  engine().RunFrames(2);
  ASSERT_TRUE(s.advert->IsFloating());
  EXPECT_EQ(s.image->sprite, placeholder);
}

TEST_F(FloatingWebImageTest, PictureThatCannotBeFetchedRemovesTheAdvert) {
  net().Respond(kAdvert, FakeResponse::Status(404));
  Load();
  // The advert is still there after the first frame; it goes only when the retry has failed too.
  ASSERT_NE(engine().FindObject("FloatingAd"), nullptr);
  engine().Advance(30);  // both attempts of the picture cache
  EXPECT_EQ(engine().FindObject("FloatingAd"), nullptr);
  // Only the advert's own object is removed, not the canvas above it.
  EXPECT_NE(engine().FindObject("Canvas"), nullptr);
}

TEST_F(FloatingWebImageTest, CancelAndDestroyAbortsTheFetch) {
  net().Respond(kAdvert, FakeResponse::Ok(PngText()).After(5));
  AdvertScene& s = Load();
  s.advert->CancelAndDestroy();
  engine().RunFrames(1);
  EXPECT_EQ(engine().FindObject("FloatingAd"), nullptr);
  ASSERT_EQ(net().Requests().size(), 1u);
  // The request log keeps the entry, so the cancelled flag can be checked after the component is
  // gone.
  EXPECT_TRUE(net().Requests()[0].cancelled);
  engine().Advance(10);  // the answer's moment passes with nobody to receive it
}

TEST_F(FloatingWebImageTest, StaysInsideItsBounds) {
  net().Respond(kAdvert, FakeResponse::Ok(PngText()));
  using Mode = Canvas::RenderMode;
  struct Case {
    const char* name;
    Layout layout;
    Rect bounds;
    // Expected x below and above the point where the drift crosses xLo; NAN: free.
    float x_low_side, x_high_side;
    float y;  // NAN: free
  } cases[] = {
      // Screen (0, 0, 1920, 1080): the lower-left corner pins the picture at half size + margin.
      {"overlay corner", {.mode = Mode::kScreenSpaceOverlay, .position = {0, 0}},
       {0, 0, 1920, 1080}, 105, 105, 55},
      // The canvas rectangle around its centre: the drift is free.
      {"camera centre", {.mode = Mode::kScreenSpaceCamera, .position = {0, 0}},
       {-960, -540, 1920, 1080}, NAN, NAN, NAN},
      // World scale 2 doubles the half size: xLo = -960 + 200 + 5.
      {"scaled canvas", {.mode = Mode::kWorldSpace, .canvas_scale = 2, .position = {-960, 0}},
       {-960, -540, 1920, 1080}, -755, -755, NAN},
      // Wider than its bounds: xLo = -960 + 1000 + 5 = 45 lies above xHi = -45.
      {"too wide", {.mode = Mode::kScreenSpaceCamera, .position = {45, 0}, .size = {2000, 100}},
       {-960, -540, 1920, 1080}, 45, -45, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdvertScene& s = Load(c.layout);
    engine().RunFrames(2);  // the answer, then the first floating frame
    ASSERT_TRUE(s.advert->IsFloating());
    const Rect b = s.advert->ScreenBounds();
    EXPECT_EQ(b.x, c.bounds.x);
    EXPECT_EQ(b.y, c.bounds.y);
    EXPECT_EQ(b.width, c.bounds.width);
    EXPECT_EQ(b.height, c.bounds.height);
    // Both sides of the centre must occur within the frames tested, or the case would prove only
    // one half of the expected positions.
    bool saw_low = false, saw_high = false;
    for (int frame = 0; frame < 200; ++frame) {
      const glm::vec2 free = Curve(c.layout.position, engine().Time().time);
      const glm::vec2 at = s.rect->anchoredPosition;
      // The sign of the sine decides the side. In the "too wide" case the centre is also xLo: a
      // drift to 40 is below 45 and gives 45, while a drift to 50 passes the lower test, exceeds
      // -45 and gives -45.
      const bool low = free.x < c.layout.position.x;  // the drift's own side of its centre
      (low ? saw_low : saw_high) = true;
      const float want_x = std::isnan(c.x_low_side) ? free.x : (low ? c.x_low_side : c.x_high_side);
      ASSERT_NEAR(at.x, want_x, 1e-3) << "frame " << frame;
      // In the overlay case the free y is at most 30, so the lower limit 55 wins throughout.
      ASSERT_NEAR(at.y, std::isnan(c.y) ? free.y : std::max(free.y, c.y), 1e-3) << "frame " << frame;
      engine().RunFrames(1);
    }
    EXPECT_TRUE(saw_low && saw_high);
  }
}

TEST_F(FloatingWebImageTest, BoundsAreReReadEveryFrame) {
  net().Respond(kAdvert, FakeResponse::Ok(PngText()));
  // The drift around 2000 stays at 1970 or more on both axes, beyond the upper limits of either
  // screen size, so the position equals the limit whatever the time is.
  AdvertScene& s = Load({.mode = Canvas::RenderMode::kScreenSpaceOverlay, .position = {2000, 2000}});
  engine().RunFrames(2);
  EXPECT_NEAR(s.rect->anchoredPosition.x, 1920 - 105, 1e-3);
  Canvas::SetScreenSize(1280, 720);
  engine().RunFrames(1);
  EXPECT_NEAR(s.rect->anchoredPosition.x, 1280 - 105, 1e-3);
  EXPECT_NEAR(s.rect->anchoredPosition.y, 720 - 55, 1e-3);
}

TEST_F(FloatingWebImageTest, PictureInMemoryFloatsFromTheFirstFrame) {
  net().Respond(kAdvert, FakeResponse::Ok(PngText()));
  Load();
  engine().RunFrames(2);
  ASSERT_TRUE(scene_.advert->IsFloating());
  // Clearing the request log here lets the final check prove that the second load sent nothing.
  net().ClearLog();

  AdvertScene& s = Load();  // the scene again: the picture cache has it in memory
  // One frame is enough: the cached picture is delivered during the first frame, and the same
  // frame already places it on the curve.
  EXPECT_TRUE(s.advert->IsFloating());
  EXPECT_NE(s.image->sprite, nullptr);
  const glm::vec2 expected = Curve({100, 50}, engine().Time().time);
  EXPECT_NEAR(s.rect->anchoredPosition.x, expected.x, 1e-3);
  EXPECT_TRUE(net().Requests().empty());
}

}  // namespace
}  // namespace kiosk
