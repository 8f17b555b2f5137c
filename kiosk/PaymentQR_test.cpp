/*
 * Exercises the payment screens on a test engine with simulated time, a fake transport and an
 * optional recording host. Screens are built with hidden widgets, run for one frame so that the
 * first network check happens, and are then compared with pixels encoded from the expected
 * address. Later tests step the clock to just before and just after a deadline to pin down
 * rechecks, the pop-up's closing and the delayed exit. GameNetwork and paymentServerUrl are shared
 * statics, so the fixture sets and clears them around each test.
 */
#include "kiosk/PaymentQR.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/media/audio.h"
#include "engine/engine.h"
#include "engine/platform/host_activity.h"
#include "engine/media/qr_code.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/png_writer.h"
#include "engine/testing/recording_host.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/ui_raw_image.h"
#include "engine/platform/web_view.h"
#include "kiosk/Deployment.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/PaiduiQR.h"
#include "kiosk/QR.h"
#include "kiosk/QR2.h"
#include "kiosk/adQR.h"

namespace kiosk {
namespace {

using engine::LogType;
using engine::testing::FakeResponse;
using engine::testing::LogCapture;
using engine::testing::RecordingHost;
using engine::ui::RawImage;

constexpr const char* kPaymentBase = "https://pay.test/";
constexpr const char* kServer = "https://backend.test/";

// The pixels the encoder makes for `text`: a widget showing them shows exactly that text.
std::vector<uint8_t> CodeOf(const std::string& text) {
  // The same encoder as in production, so a match proves which text was encoded, not that a
  // scanner can read it. The zbarimg test covers that.
  std::optional<engine::Texture> code = engine::QrCode::Encode(text, 256, 256);
  return code ? code->Pixels() : std::vector<uint8_t>{};
}

bool Shows(const RawImage* widget, const std::string& text) {
  return widget->texture != nullptr && widget->texture->Width() == 256 &&
         widget->texture->Height() == 256 && widget->texture->Pixels() == CodeOf(text);
}

// Common setup for the screen tests: a reachable network, test server addresses and empty sound
// and web view journals. Tests that need to be offline or need a host set that up themselves,
// before the frame or button press that depends on it.
class PaymentQRTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameNetwork::ResetSharedStateForTesting();
    GameNetwork::serverUrl = kServer;
    paymentServerUrl = kPaymentBase;
    engine().reachability().SetOverride(engine::ReachabilityOverride::kReachable);
    engine::AudioJournal::Clear();
    engine::WebView::Clear();
  }
  void TearDown() override {
    // The current activity is global too. A host left here would make a later test restart where
    // it expects a quit.
    engine::HostBridge::SetCurrentActivity(nullptr);
    GameNetwork::ResetSharedStateForTesting();
    paymentServerUrl.clear();
  }

  engine::Engine& engine() { return *test_engine_; }
  engine::testing::FakeTransport& net() { return test_engine_.fake_transport(); }
  std::string Device() { return GameNetwork::GetMacAddress(); }

  // A screen with both code widgets on hidden objects; its first frame has not run yet.
  template <typename Screen>
  Screen* AddScreen() {
    // The batch holds back creation until both widget pointers are set, so the screen does not
    // start with null fields.
    engine::Engine::CreationBatch batch(engine());
    engine::GameObject* object = engine().CreateObject("Pay");
    auto* screen = object->AddComponent<Screen>();
    screen->raw_image_qr_code = AddWidget(object, "code");
    screen->raw_image_qr_code2 = AddWidget(object, "code2");
    return screen;
  }
  RawImage* AddWidget(engine::GameObject* parent, const std::string& name) {
    engine::GameObject* object = engine().CreateObject(name, parent);
    // Hidden at first, so an active object later shows that ShowOn activated it.
    object->SetActive(false);
    return object->AddComponent<RawImage>();
  }

  // A QR2 with its pop-up, sound and payment-way objects.
  QR2* AddPayPopup() {
    // This batch encloses the one inside AddScreen, so the sound, pop-up and payment-way fields
    // are also set before the screen is created.
    engine::Engine::CreationBatch batch(engine());
    QR2* pay = AddScreen<QR2>();
    engine::GameObject* object = pay->GetGameObject();
    pay->audioSource = object->AddComponent<engine::AudioSource>();
    pay->audioClipStart = std::make_shared<engine::AudioClip>("start", 1.0);
    pay->QRObject = engine().CreateObject("QRObject", object);
    pay->QRObject->SetActive(false);
    pay->QRSelectObject = {engine().CreateObject("local", object),
                           engine().CreateObject("other", object)};
    return pay;
  }
  size_t StartSounds() {
    size_t n = 0;
    // The comparison adds 1 for a matching clip and 0 for another one.
    for (const engine::AudioPlay& play : engine::AudioJournal::Entries()) n += play.clip == "start";
    return n;
  }

  engine::testing::TestEngine test_engine_;
};

// Runs each screen type through drawing and the pay button. QR2 appears twice because its page
// path depends on ismemberPay, while QR and PaiduiQR return a fixed path whatever the flag says.
TEST_F(PaymentQRTest, EachScreenEncodesItsPageOfThisDeviceIntoBothWidgets) {
  struct Case {
    const char* name;
    std::function<PaymentQR*()> add;
    bool member;
    const char* page;
  };
  const Case cases[] = {
      {"adQR", [this] { return AddScreen<adQR>(); }, true, "api-wx/wx/lakalawxinfo8/"},
      {"QR", [this] { return AddScreen<QR>(); }, true, "api-wx/wx/lakalawxinfo6/"},
      {"PaiduiQR", [this] { return AddScreen<PaiduiQR>(); }, false,
       "api-wx/wx/lakalawxinfo7/"},
      {"QR2 member", [this] { return AddScreen<QR2>(); }, true,
       "api-wx/wx/lakalawxinfo5/"},
      {"QR2 non-member", [this] { return AddScreen<QR2>(); }, false,
       "api-wx/wx/lakalawxinfoNoMember/"},
  };
  const std::string device = Device();
  ASSERT_EQ(device.size(), 32u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must be set before the frame runs, because QR2 reads the flag when it builds the address.
    GameNetwork::ismemberPay = c.member;
    LogCapture log;
    // Opened addresses accumulate, and the check below expects exactly one for this case.
    engine::WebView::Clear();
    PaymentQR* screen = c.add();
    engine().RunFrames(1);

    const std::string url = kPaymentBase + std::string(c.page) + device;
    EXPECT_EQ(screen->GetUrl(), url);
    EXPECT_TRUE(Shows(screen->raw_image_qr_code, url));
    EXPECT_TRUE(Shows(screen->raw_image_qr_code2, url));
    // Equal pixels but different objects: ShowOn generates a texture for each widget.
    EXPECT_NE(screen->raw_image_qr_code->texture, screen->raw_image_qr_code2->texture);
    EXPECT_TRUE(screen->raw_image_qr_code->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(screen->raw_image_qr_code2->GetGameObject()->ActiveSelf());
    // Only QR2 logs the address, once per drawing; the other screens must log nothing of the kind.
    EXPECT_EQ(log.Count(LogType::kInfo, "code = " + url), dynamic_cast<QR2*>(screen) ? 1u : 0u);

    screen->lakalaPay();
    EXPECT_EQ(engine::WebView::OpenedUrls(), std::vector<std::string>{url});
    // Removes the screen and gives the engine a frame to finish, so that the next case starts
    // without it.
    engine().Destroy(screen->GetGameObject());
    engine().RunFrames(1);
  }
}

// Checks fall at 0, 5, 10 and 15 s. The network returns at 12 s, so nothing may appear at 14.9 s,
// and the code must be there at 15.1 s.
TEST_F(PaymentQRTest, OfflineStartShowsTheCodeAtTheFirstCheckAfterTheNetworkReturns) {
  engine().reachability().SetOverride(engine::ReachabilityOverride::kUnreachable);
  adQR* screen = AddScreen<adQR>();
  engine().RunFrames(1);  // first frame: check at 0 s
  engine().Advance(12.0);
  engine().reachability().SetOverride(engine::ReachabilityOverride::kReachable);
  EXPECT_EQ(screen->raw_image_qr_code->texture, nullptr);

  engine().Advance(2.9);  // 14.9 s: still waiting for the check at 15 s
  EXPECT_EQ(screen->raw_image_qr_code->texture, nullptr);
  engine().Advance(0.2);
  ASSERT_TRUE(Shows(screen->raw_image_qr_code, screen->GetUrl()));
  EXPECT_FALSE(screen->IsInvoking("PostGetUserinfo"));

  // Compares the texture pointer rather than pixels: a redraw of the same address would look
  // identical but carry a new texture.
  const auto shown = screen->raw_image_qr_code->texture;
  engine().Advance(30.0);  // never refreshed
  EXPECT_EQ(screen->raw_image_qr_code->texture, shown);
}

// The two screens draw in opposite orders, so the same missing widget has opposite effects. QR2
// has already drawn its first widget when the second throws; adQR throws on its first and never
// reaches the other.
TEST_F(PaymentQRTest, MissingWidgetEndsTheStepAndKeepsWhatWasDrawn) {
  QR2* pay = AddScreen<QR2>();  // draws raw_image_qr_code first
  engine().Destroy(pay->raw_image_qr_code2->GetGameObject());
  // The pointer is cleared along with the object, so ShowOn meets null and not a dangling
  // reference.
  pay->raw_image_qr_code2 = nullptr;
  adQR* screen = AddScreen<adQR>();  // draws raw_image_qr_code2 first
  screen->raw_image_qr_code2 = nullptr;
  engine().RunFrames(1);

  EXPECT_TRUE(Shows(pay->raw_image_qr_code, pay->GetUrl()));
  EXPECT_EQ(screen->raw_image_qr_code->texture, nullptr);
  EXPECT_FALSE(screen->IsInvoking("PostGetUserinfo"));  // the failure is not retried
}

// Reads the picture back with an external decoder, independent of the encoder used by Shows. It is
// skipped where zbarimg is not on the path.
TEST_F(PaymentQRTest, DecodedPaymentCodeIsExactlyThePaymentPage) {
  if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no zbarimg";
  QR* screen = AddScreen<QR>();
  engine().RunFrames(1);
  ASSERT_NE(screen->raw_image_qr_code->texture, nullptr);

  engine::testing::TempDir dir;
  const auto png = dir.File("pay.png");
  ASSERT_TRUE(engine::testing::WritePng(png, *screen->raw_image_qr_code->texture));
  FILE* pipe = popen(("zbarimg --raw -q -Sbinary '" + png.string() + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string decoded;
  std::array<char, 512> buffer;
  // Output may arrive in pieces, so it is collected until fread returns 0.
  for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) decoded.append(buffer.data(), n);
  pclose(pipe);
  // A line ending added by the tool is not part of the code, so at most one is removed.
  if (!decoded.empty() && decoded.back() == '\n') decoded.pop_back();
  EXPECT_EQ(decoded, kPaymentBase + std::string("api-wx/wx/lakalawxinfo6/") + Device());
}

TEST_F(PaymentQRTest, PaymentWayFollowsLocalPayWhateverTheSceneHad) {
  for (bool local : {true, false}) {
    SCOPED_TRACE(local);
    GameNetwork::isLocalPay = local;
    QR2* pay = AddPayPopup();
    // Both objects start in the opposite of the expected state, so the test passes only if the
    // first frame sets each of them. With local true, entry 0 goes from hidden to shown and entry
    // 1 from shown to hidden.
    pay->QRSelectObject[0]->SetActive(!local);
    pay->QRSelectObject[1]->SetActive(local);
    engine().RunFrames(1);
    EXPECT_EQ(pay->QRSelectObject[0]->ActiveSelf(), local);
    EXPECT_EQ(pay->QRSelectObject[1]->ActiveSelf(), !local);
    engine().Destroy(pay->GetGameObject());
    engine().RunFrames(1);
  }
}

TEST_F(PaymentQRTest, PayPopupWithoutPaymentWayObjectsStillShowsTheCode) {
  QR2* pay = AddScreen<QR2>();
  // One null entry covers both guards: index 0 is null and index 1 is past the end.
  pay->QRSelectObject = {nullptr};
  engine().RunFrames(1);
  EXPECT_TRUE(Shows(pay->raw_image_qr_code, pay->GetUrl()));
}

// The first choice at 0 s sets the close for 30 s. The one at 20 s adds a sound but no delay, so
// the pop-up is open at 29.8 s and closed at 30.1 s. A restarted delay would have kept it open
// until 50 s.
TEST_F(PaymentQRTest, SecondChoiceReplaysTheSoundButKeepsTheFirstClosingTime) {
  QR2* pay = AddPayPopup();
  engine().RunFrames(1);
  pay->SetObjectShake();  // 0 s
  engine().Advance(20.0);
  pay->SetObjectShake();  // 20 s
  EXPECT_EQ(StartSounds(), 2u);
  engine().Advance(9.8);
  EXPECT_TRUE(pay->QRObject->ActiveSelf());
  engine().Advance(0.3);  // 30 s after the first
  EXPECT_FALSE(pay->QRObject->ActiveSelf());
  engine().Advance(20.0);
  EXPECT_FALSE(pay->QRObject->ActiveSelf());
}

// Hiding the object directly does not cancel the pending close. The second choice at 15 s
// therefore gets only the remaining 15 s: open at 29.8 s, closed at 30.1 s.
TEST_F(PaymentQRTest, PopupHiddenEarlyAndChosenAgainStillClosesThirtySecondsAfterTheFirst) {
  QR2* pay = AddPayPopup();
  engine().RunFrames(1);
  pay->SetObjectShake();  // 0 s
  engine().Advance(10.0);
  pay->QRObject->SetActive(false);  // the gamepad relay hides it
  engine().Advance(5.0);
  pay->SetObjectShake();  // 15 s
  EXPECT_TRUE(pay->QRObject->ActiveSelf());
  engine().Advance(14.8);
  EXPECT_TRUE(pay->QRObject->ActiveSelf());
  engine().Advance(0.3);
  EXPECT_FALSE(pay->QRObject->ActiveSelf());
  EXPECT_EQ(StartSounds(), 2u);
}

// Adds the expected re-registration address. It can be built before the button is pressed because
// the id is the same afterwards, which the first test asserts.
class ReRegisterTest : public PaymentQRTest {
 protected:
  std::string ReRegisterUrl() {
    return std::string(kServer) + "api-business/wx/updatedeviceinfo?id=-2&area=-2&meno=" + Device();
  }
};

TEST_F(ReRegisterTest, ButtonRenewsTheIdSendsTheReRegistrationAndRestartsTenSecondsLater) {
  auto host = std::make_shared<RecordingHost>();
  engine::HostBridge::SetCurrentActivity(host);
  const std::string device = Device();
  const std::string url = ReRegisterUrl();
  // A different id is planted after the real one was read, so finding the real one after the press
  // proves that the stored value was replaced.
  engine().settings().SetString("physicalAddress", "0123456789abcdef0123456789abcdef");
  net().Respond(url, FakeResponse::Ok("{\"code\":0}").After(0.5));
  QR* screen = AddScreen<QR>();
  engine().RunFrames(1);
  LogCapture log;

  screen->btnClickQR();
  EXPECT_EQ(engine().settings().GetString("physicalAddress"), device);  // the old id is gone
  // Looked up without the query, so a request with wrong parameters would still be found and then
  // fail the full comparison below.
  const auto sent = net().RequestsTo(std::string(kServer) + "api-business/wx/updatedeviceinfo");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request.url, url);
  EXPECT_EQ(sent[0].request.method, engine::HttpMethod::kPost);
  engine().Advance(1.0);
  EXPECT_TRUE(log.Contains(LogType::kInfo, "sendTemplate = {\"code\":0}"));

  // The clock stands at 9.9 s after this step and at 10.2 s after the next, on either side of the
  // 10 s exit.
  engine().Advance(8.9);
  EXPECT_EQ(host->Count("restartApplication"), 0u);
  engine().Advance(0.3);
  EXPECT_EQ(host->CallsOf("restartApplication"),
            (std::vector<engine::testing::HostCall>{{"restartApplication", {}}}));
  EXPECT_FALSE(engine().QuitRequested());
}

// With no activity set, ExitApp takes the quit branch. The refused connection ends in a state
// other than kFinished, so no answer is logged, yet the exit still comes between 9.5 and 10.1 s.
TEST_F(ReRegisterTest, WithoutAHostTheAppQuitsAndAnUnfinishedAnswerIsNotLogged) {
  net().Respond(ReRegisterUrl(), FakeResponse::Error(engine::TransportOutcome::kConnectionError, "refused"));
  adQR* screen = AddScreen<adQR>();
  engine().RunFrames(1);
  LogCapture log;
  screen->btnClickQR();
  engine().Advance(9.5);
  EXPECT_FALSE(engine().QuitRequested());
  engine().Advance(0.6);
  EXPECT_TRUE(engine().QuitRequested());
  EXPECT_EQ(log.Count(LogType::kInfo, "sendTemplate = "), 0u);
}

// The screen is added after "Welcome" is loaded, so it goes when "Main" replaces that scene at 3
// s. Being offline, it has a pending recheck as well as the exit. Running on for 30 s passes the
// 10 s mark, and neither a restart nor a quit may happen.
TEST_F(ReRegisterTest, SceneEndingBeforeTheTenSecondsCancelsTheExit) {
  auto host = std::make_shared<RecordingHost>();
  engine::HostBridge::SetCurrentActivity(host);
  engine().RegisterScene("Welcome", 0, [](engine::Engine&) {});
  engine().RegisterScene("Main", 1, [](engine::Engine&) {});
  engine().LoadSceneNow("Welcome");
  engine().reachability().SetOverride(engine::ReachabilityOverride::kUnreachable);
  PaiduiQR* screen = AddScreen<PaiduiQR>();
  engine().RunFrames(1);
  screen->btnClickQR();
  engine().Advance(3.0);
  engine().LoadScene("Main");
  engine().Advance(30.0);
  EXPECT_EQ(host->Count("restartApplication"), 0u);
  EXPECT_FALSE(engine().QuitRequested());
}

}  // namespace
}  // namespace kiosk
