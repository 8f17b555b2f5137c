// Every screen of the kiosk as a player meets it, driven against the simulator on virtual time
// and drawn through the screen's own snapshot code: each snapshot must show the texts its
// screen holds, dialogs over what they cover, and the carousel on its dark ground.
//
// With KIOSK_SCREEN_DOCS set to a folder, the snapshots are also kept there as
// screen-<name>.png (the pictures of the README come from this walk).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "carousel/MyCustomElementUI.h"
#include "carousel/PellucorDemo.h"
#include "carousel/Vantrelle_Scroll.h"
#include "engine/media/image_codec.h"
#include "engine/media/video_player.h"
#include "engine/screen/font_library.h"
#include "engine/screen/screen_front_end.h"
#include "engine/screen/software_target.h"
#include "engine/testing/file_io.h"
#include "engine/testing/temp_dir.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/GameVideo.h"
#include "kiosk/QR2.h"
#include "kiosk/ShowUserInfo.h"
#include "kiosk/userXieyi.h"
#include "relays/JoystickInput.h"
#include "scenes/KioskScenes.h"
#include "scenes/ScreenLayout.h"
#include "tests/kiosk_harness.h"

namespace kiosk {
namespace {

using testing::KioskHarness;

struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // target pixels, y down, [x0, x1) x [y0, y1)
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// Where `object` is drawn on the 1920 x 1080 picture: its corners against those of the canvas
// at the root of its tree (every screen's canvas spans the whole picture).
PixelRect OnScreen(engine::GameObject* object) {
  engine::GameObject* root = object;
  while (root->Parent() != nullptr) root = root->Parent();
  auto* rect = dynamic_cast<engine::RectTransform*>(engine::FindTransform(*object));
  auto* root_rect = dynamic_cast<engine::RectTransform*>(engine::FindTransform(*root));
  if (rect == nullptr || root_rect == nullptr) return {};
  std::array<glm::vec3, 4> c, r;
  rect->GetWorldCorners(c);
  root_rect->GetWorldCorners(r);
  const float sx = 1920.0f / (r[2].x - r[0].x);
  const float sy = 1080.0f / (r[2].y - r[0].y);
  PixelRect out;
  out.x0 = std::max(0, static_cast<int>((c[0].x - r[0].x) * sx));
  out.x1 = std::min(1920, static_cast<int>((c[2].x - r[0].x) * sx));
  out.y0 = std::max(0, static_cast<int>((r[2].y - c[2].y) * sy));
  out.y1 = std::min(1080, static_cast<int>((r[2].y - c[0].y) * sy));
  return out;
}

// Pixels of `rect` that stand out from its commonest colour: the strokes of a text on its
// plate.
int InkPixels(const engine::Texture& shot, const PixelRect& rect) {
  std::map<uint32_t, int> counts;
  for (int y = rect.y0; y < rect.y1; ++y) {
    for (int x = rect.x0; x < rect.x1; ++x) {
      const engine::Rgba8 p = shot.GetPixel(x, y);
      ++counts[(p.r >> 3) << 10 | (p.g >> 3) << 5 | (p.b >> 3)];
    }
  }
  if (counts.empty()) return 0;
  uint32_t ground = 0;
  int most = 0;
  for (const auto& [key, n] : counts) {
    if (n > most) most = n, ground = key;
  }
  const int gr = static_cast<int>(ground >> 10 & 31) << 3;
  const int gg = static_cast<int>(ground >> 5 & 31) << 3;
  const int gb = static_cast<int>(ground & 31) << 3;
  int ink = 0;
  for (int y = rect.y0; y < rect.y1; ++y) {
    for (int x = rect.x0; x < rect.x1; ++x) {
      const engine::Rgba8 p = shot.GetPixel(x, y);
      if (std::abs(p.r - gr) + std::abs(p.g - gg) + std::abs(p.b - gb) > 150) ++ink;
    }
  }
  return ink;
}

bool Near(engine::Rgba8 p, engine::Color c, int tolerance = 12) {
  return std::abs(p.r - c.r * 255) <= tolerance && std::abs(p.g - c.g * 255) <= tolerance &&
         std::abs(p.b - c.b * 255) <= tolerance;
}

class ScreenTour : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::screen::ScreenOptions options;
    options.headless = true;
    options.snapshot_dir = dir_.File("shots");
    screen_ = std::make_unique<engine::screen::ScreenFrontEnd>(k_.engine(), options);
    if (const char* docs = std::getenv("KIOSK_SCREEN_DOCS")) docs_ = docs;
  }
  void TearDown() override {
    screen_.reset();
    JoystickInput::isShowHelp = false;
  }

  engine::Engine& engine() { return k_.engine(); }
  engine::GameObject* Object(const char* name) { return engine().FindObject(name); }
  bool Wait(const std::function<bool()>& done) { return k_.RunUntil(done, std::chrono::seconds(30)); }
  bool Shown(const char* name) {
    engine::GameObject* object = Object(name);
    return object != nullptr && object->ActiveInHierarchy();
  }

  // The screen as it is now, written by the snapshot code and read back from its file.
  engine::Texture Shot(const std::string& name) {
    const std::filesystem::path path = screen_->TakeSnapshot();
    EXPECT_FALSE(path.empty());
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string bytes = engine::testing::ReadFile(path);
    engine::DecodeResult picture =
        engine::DecodePicture(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(picture.Ok()) << path;
    if (!docs_.empty()) {
      std::error_code ignored;
      std::filesystem::create_directories(docs_, ignored);
      std::filesystem::copy_file(path, docs_ / ("screen-" + name + ".png"),
                                 std::filesystem::copy_options::overwrite_existing, ignored);
    }
    return picture.Ok() ? std::move(*picture.texture) : engine::Texture();
  }

  // A paid session starts: the game scene once its help picture has closed and the preview of
  // the selected game plays.
  void IntoGame() {
    k_.sim.State().StartSessionFor(GameNetwork::GetMacAddress(), 600);
    ASSERT_TRUE(Wait([&] { return engine().ActiveSceneName() == "Game"; }));
    engine().Advance(9);
    ASSERT_TRUE(Wait([&] {
      auto* preview = engine().FindComponent<GameVideo>();
      return !Shown("HelpImage") && preview != nullptr && preview->_mediaPlayer->IsPlaying();
    }));
    engine().Advance(1);
  }

  // Every text shown under `root` stands out from what it is drawn on.
  void ExpectTextsDrawn(const engine::Texture& shot, engine::GameObject* root, const std::string& screen) {
    ASSERT_NE(root, nullptr) << screen;
    int texts = 0;
    std::function<void(engine::GameObject*)> visit = [&](engine::GameObject* object) {
      if (!object->ActiveSelf()) return;
      auto* text = object->GetComponent<engine::ui::Text>();
      if (text != nullptr && text->Enabled() && !text->text.empty() && text->text.find_first_not_of(' ') != std::string::npos) {
        ++texts;
        const PixelRect where = OnScreen(object);
        EXPECT_GT(InkPixels(shot, where), 40)
            << screen << ": \"" << text->text << "\" (" << object->Name() << ") is not drawn at " << where.x0 << ","
            << where.y0 << "-" << where.x1 << "," << where.y1;
      }
      for (const auto& child : object->Children()) visit(child.get());
    };
    visit(root);
    EXPECT_GT(texts, 0) << screen << " shows no text";
  }

  KioskHarness k_;
  engine::testing::TempDir dir_;
  std::unique_ptr<engine::screen::ScreenFrontEnd> screen_;
  std::filesystem::path docs_;
};

TEST_F(ScreenTour, EveryKioskScreenShowsItsTexts) {
  k_.sim.GenerateCatalogue({.games = 45});
  k_.StartKiosk("kiosk", /*agreement_accepted=*/false);

  // The agreement, until a key accepts it.
  ASSERT_TRUE(Wait([&] { return k_.AgreementShown(); }));
  ExpectTextsDrawn(Shot("agreement"), Object("AgreementPanel"), "agreement");
  engine().FindComponent<userXieyi>()->OnClickGotoWelcome();

  // Waiting for the first poll answer: both codes with what each is for.
  ASSERT_TRUE(Wait([&] { return engine().ActiveSceneName() == "Welcome" && Shown("raw_image_qr_code2"); }));
  ExpectTextsDrawn(Shot("welcome"), Object("adQR"), "Welcome");

  // The attract screen with its code.
  ASSERT_TRUE(Wait([&] { return engine().ActiveSceneName() == "Main" && Shown("raw_image_qr_code"); }));
  ASSERT_TRUE(Wait([&] {
    auto* player = engine().FindComponent<engine::VideoPlayer>();
    return player != nullptr && player->IsPlaying();
  }));
  const engine::Texture main = Shot("main");
  ExpectTextsDrawn(main, Object("QR"), "Main");
  ExpectTextsDrawn(main, Object("Video"), "Main");

  // Browsing: the help picture first, then the strip.
  engine().LoadScene("browse");
  ASSERT_TRUE(Wait([&] {
    auto* picture = Object("Picture");
    return engine().ActiveSceneName() == "browse" && Shown("HelpImage") && picture != nullptr &&
           picture->GetComponent<engine::ui::Image>()->sprite != nullptr;
  }));
  ExpectTextsDrawn(Shot("help"), Object("HelpScreen"), "help");
  engine().Advance(9);
  ASSERT_FALSE(Shown("HelpImage"));
  ASSERT_TRUE(Wait([&] {
    auto* preview = engine().FindComponent<GameVideo>();
    return preview != nullptr && preview->_mediaPlayer->IsPlaying();
  }));
  engine().Advance(1);
  const engine::Texture browse = Shot("browse");
  ExpectTextsDrawn(browse, Object("Canvas"), "browse");
  // A tile change fades the background out and in over the screen's own ground: mid-fade, the
  // empty middle of the screen is still that ground.
  auto* relay = engine().FindComponent<JoystickInput>();
  ASSERT_NE(relay, nullptr);
  relay->OnClickRp();
  engine::screen::FontLibrary fonts;
  engine::screen::SoftwareTarget target(1920, 1080, fonts);
  for (int step = 0; step < 12; ++step) {
    engine().Advance(0.07);
    target.Draw(engine());
    for (const auto& spot : {std::pair{700, 400}, std::pair{1100, 820}, std::pair{1600, 780}}) {
      EXPECT_TRUE(Near(target.Pixel(spot.first, spot.second), scenes::kScreenGround))
          << "the ground flashes at " << spot.first << "," << spot.second << ", " << step * 70 << " ms in";
    }
  }

  // The pay pop-up of a game chosen without a session.
  Vantrelle_Scroll* carousel = Vantrelle_Scroll::instance.Get();
  ASSERT_NE(carousel, nullptr);
  engine().Advance(1);
  carousel->elements[static_cast<size_t>(carousel->selectedElementID)]->SelectThis_Click();
  ASSERT_TRUE(Shown("QRObject"));
  engine().RunFrames(2);
  ExpectTextsDrawn(Shot("pay"), Object("QR2"), "pay pop-up");

  // Up from the first category: the customer-service tab, with the preview stopped.
  relay->OnClickUp();
  engine().RunFrames(3);
  ASSERT_EQ(GameNetwork::isDoules, 13);
  ExpectTextsDrawn(Shot("service"), Object("CustomerService"), "customer service");
  EXPECT_FALSE(engine().FindComponent<GameVideo>()->_mediaPlayer->IsOpen());
  relay->OnClickDp();

  // A paid session: the game scene, then back: the exit dialog, over the preview.
  IntoGame();
  ExpectTextsDrawn(Shot("game"), Object("Canvas"), "Game");
  relay = engine().FindComponent<JoystickInput>();
  relay->ButtonUp("B");
  ASSERT_TRUE(k_.ExitDialogOpen());
  engine().RunFrames(2);
  const engine::Texture exit = Shot("exit");
  ExpectTextsDrawn(exit, Object("ExitDialogScreen"), "exit dialog");
  const PixelRect card = OnScreen(Object("Card"));
  const PixelRect preview = OnScreen(Object("GameVideo"));
  const int x = (std::max(card.x0, preview.x0) + std::min(card.x1, preview.x1)) / 2;
  const int y = (std::max(card.y0, preview.y0) + std::min(card.y1, preview.y1)) / 2;
  ASSERT_LT(std::max(card.x0, preview.x0), std::min(card.x1, preview.x1));
  EXPECT_TRUE(Near(exit.GetPixel(x, y), engine::Color{0.10f, 0.16f, 0.26f, 1}))
      << "the preview is drawn over the exit dialog at " << x << "," << y;

  // Confirmed: the session ends and the count after it reads as one message.
  relay->ButtonUp("Y");
  ASSERT_TRUE(Wait([&] { return engine().ActiveSceneName() == "Main" && Shown("Panel"); }));
  engine().Advance(2);
  ExpectTextsDrawn(Shot("after-session"), Object("ResertSystem"), "post-session");
}

TEST_F(ScreenTour, ProvisioningDialogOfAKioskWithoutBusinessId) {
  k_.sim.GenerateCatalogue({.games = 4});
  engine().settings().SetInt("businessid", 999);
  k_.StartKiosk();
  ASSERT_TRUE(Wait([&] { return Shown("FlmDialog"); }));
  engine().RunFrames(2);
  ExpectTextsDrawn(Shot("provisioning"), Object("LoadBusiness"), "provisioning");
}

TEST_F(ScreenTour, QueuePanelShowsItsTexts) {
  k_.sim.GenerateCatalogue({.games = 12, .queue_text = "当前排队人数 number 人，预计等待 time 分钟"});
  k_.StartKiosk();
  ASSERT_TRUE(Wait([&] { return engine().ActiveSceneName() == "Main"; }));
  IntoGame();
  k_.sim.State().SetQueueMode(true);
  Vantrelle_Scroll* carousel = Vantrelle_Scroll::instance.Get();
  carousel->elements[static_cast<size_t>(carousel->selectedElementID)]->SelectThis_Click();
  ASSERT_TRUE(Wait([&] { return Shown("showPaidui"); }));
  ExpectTextsDrawn(Shot("queue"), Object("showPaidui"), "queue panel");
}

TEST_F(ScreenTour, SetTopBoxMenuAndQuitPanelShowTheirTexts) {
  k_.sim.GenerateCatalogue({.games = 12});
  k_.StartKiosk("tvbox");
  ASSERT_TRUE(Wait([&] { return engine().ActiveSceneName() == "launcher" && Shown("uitips"); }));
  engine().Advance(2);
  ExpectTextsDrawn(Shot("launcher"), Object("JoyUIBoxstickInput"), "launcher");

  engine().LoadScene("browse");
  ASSERT_TRUE(Wait([&] { return engine().ActiveSceneName() == "browse"; }));
  engine().Advance(9);
  auto* relay = engine().FindComponent<JoystickInput>();
  ASSERT_NE(relay, nullptr);
  relay->ButtonUp("B");
  ASSERT_TRUE(Shown("appQuit"));
  engine().RunFrames(2);
  ExpectTextsDrawn(Shot("quit"), Object("appQuit"), "quit panel");
}

TEST_F(ScreenTour, ListDemoShowsItsTextsOnItsCard) {
  scenes::RegisterKioskScenes(engine(), "kiosk");
  engine().LoadSceneNow(scenes::kDemoScene);
  engine().RunFrames(3);
  const engine::Texture shot = Shot("list-demo");
  for (const char* label : {"Heading", "Detail", "Footer"}) ExpectTextsDrawn(shot, Object(label), label);
  // The three cells inside the list's view; the pool's spare cell below it is clipped.
  std::map<int, engine::GameObject*> cells;
  for (auto* cell : engine().FindComponents<DemoCell>()) {
    if (cell->GetGameObject()->ActiveSelf()) cells[cell->CellIndex()] = cell->GetGameObject();
  }
  for (int index = 0; index < 3; ++index) {
    ASSERT_TRUE(cells.count(index)) << "cell " << index;
    ExpectTextsDrawn(shot, cells[index], "list demo cell " + std::to_string(index));
  }
  // The selected cell's blue bold text must not sit on a dark blue: the card under the list
  // makes its half-transparent highlight light.
  const PixelRect where = OnScreen(cells[0]);
  const engine::Rgba8 corner = shot.GetPixel(where.x0 + 3, where.y0 + 3);
  EXPECT_GT(corner.r + corner.g + corner.b, 3 * 150) << "the selected cell is dark";
}

}  // namespace
}  // namespace kiosk
