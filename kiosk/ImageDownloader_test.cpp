#include "kiosk/ImageDownloader.h"

#include <gtest/gtest.h>

#include "engine/testing/picture_fixtures.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <list>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/curl_transport.h"
#include "engine/engine.h"
#include "engine/media/image_codec.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_engine.h"
#include "sim/simulator.h"

namespace kiosk {
namespace {

namespace fs = std::filesystem;
using engine::LogType;
using engine::Rgba8;
using engine::testing::FakeResponse;
using engine::testing::FakeTransport;
using engine::testing::LogCapture;
using Bytes = std::vector<uint8_t>;

constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kBlue{0, 0, 255, 255};

// Adds nothing to Component; it exists so that a routine has an owner that a test can query or
// destroy.
class Holder : public engine::Component {};

// Fake responses take their body as a string. Building it from an iterator range keeps the NUL
// bytes of binary pictures, where construction from a C string would stop at the first one.
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

using engine::testing::SolidPng;

engine::Texture Noisy(int side) { return engine::testing::NoisyTexture(side, side, 7); }
using engine::testing::PngClaiming;
Bytes Jpeg(const engine::Texture& texture) { return engine::testing::EncodeJpeg(texture); }
Bytes Cut(Bytes bytes, double fraction) { return engine::testing::Truncated(std::move(bytes), fraction); }

// A file that is missing or can't be opened reads as an empty vector, so the comparison in the
// calling test fails instead of this helper.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncates first, so a shorter picture written over a longer file leaves no old tail behind.
void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// One pixel is enough to identify a file because the pictures checked this way are a single solid
// colour. Bytes that don't decode give a default Rgba8 instead of dereferencing a missing texture.
Rgba8 PixelOfFile(const fs::path& path) {
  engine::DecodeResult decoded = engine::DecodePicture(ReadFile(path));
  return decoded.Ok() ? decoded.texture->GetPixel(0, 0) : Rgba8{};
}

// Collects paths relative to the folder, subfolders and their contents included. The set makes two
// listings comparable whatever order the directory is walked in. It shows added or removed names
// but not changed contents, so tests that care about contents read the files as well.
std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.insert(fs::relative(entry.path(), folder).string());
  }
  return names;
}

// What one FastDownloadImage call reported.
struct Outcome {
  // Counters instead of flags, so that a callback called twice shows up as 2 and doesn't pass for
  // a single call.
  int completes = 0;
  int failures = 0;
  std::shared_ptr<engine::Sprite> sprite;
  std::string cache_file_name;
  std::string error;
  // Sampled inside the completion callback, which is what proves the order: a disk copy written
  // after the caller was told would leave this false even though the file exists by the end of the
  // test.
  bool file_present_when_told = false;
};

// Starts fetches on a holder component and records their callbacks.
class Fetcher {
 public:
  explicit Fetcher(engine::Engine& engine)
      : holder_(engine.CreateObject("Pictures")->AddComponent<Holder>()) {}

  // Starts one fetch and returns its record at once. StartRoutine runs the routine's first step,
  // so after a memory hit the record is already filled when this returns; a download fills it
  // while the engine advances. The reference stays valid as long as the Fetcher lives, even after
  // further fetches.
  Outcome& Fetch(const std::string& url) {
    Outcome& out = outcomes_.emplace_back();
    // Holds the record by reference but the URL by value, because the callback may run long after
    // the caller's string is gone.
    auto done = [&out, url](std::shared_ptr<engine::Sprite> sprite, const std::string& name) {
      ++out.completes;
      out.sprite = std::move(sprite);
      out.cache_file_name = name;
      const fs::path path = ImageDownloader::DiskCopyPath(url);
      out.file_present_when_told = !path.empty() && fs::exists(path);
    };
    auto failed = [&out](const std::string& error) {
      ++out.failures;
      out.error = error;
    };
    last_ = holder_->StartRoutine(ImageDownloader::FastDownloadImage(url, done, failed));
    return out;
  }
  // Reports on the latest fetch alone, since each Fetch overwrites the handle. It stays true after
  // the completion while a refresh check is still going on.
  bool Running() const { return holder_->IsRunning(last_); }
  Holder* holder() const { return holder_; }

 private:
  Holder* holder_;
  engine::RoutineHandle last_;
  std::list<Outcome> outcomes_;  // stable addresses for the callbacks
};

// Gives each test a fresh engine with a fake network, and records the two static events for the
// length of the test.
class ImageDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImageDownloader::ClearMemoryCache();
    completed_id_ = ImageDownloader::OnDownloadCompleted.Subscribe(
        [this](const std::string& url) { completed_.push_back(url); });
    failed_id_ = ImageDownloader::OnDownloadFailed.Subscribe(
        [this](const std::string& message) { failed_.push_back(message); });
  }
  // The handlers capture this fixture, while the events live as long as the process. Leaving them
  // subscribed would make a later test call into a destroyed object.
  void TearDown() override {
    ImageDownloader::OnDownloadCompleted.Unsubscribe(completed_id_);
    ImageDownloader::OnDownloadFailed.Unsubscribe(failed_id_);
    ImageDownloader::ClearMemoryCache();
  }

  engine::Engine& engine() { return *test_engine_; }
  FakeTransport& net() { return test_engine_.fake_transport(); }
  fs::path DataFile(const std::string& name) { return engine().App().DataFolder() / name; }
  // Counts GET requests for one URL by adding each comparison as 0 or 1. HEAD requests are left
  // out, so a refresh check that downloads nothing counts as 0.
  size_t Gets(const std::string& url) {
    size_t n = 0;
    for (const auto& r : net().RequestsTo(url)) n += r.request.method == engine::HttpMethod::kGet;
    return n;
  }

  engine::testing::TestEngine test_engine_;
  std::vector<std::string> completed_;
  std::vector<std::string> failed_;
  int completed_id_ = 0;
  int failed_id_ = 0;
};

TEST_F(ImageDownloaderTest, DownloadWritesPngDiskCopyBeforeTellingTheCaller) {
  const std::string url = "https://cdn.test/ad/ad5.jpg";
  // The body is a JPEG and arrives after 0.2 s, so nothing may be reported when Fetch returns, and
  // one simulated second is enough for the whole download.
  net().Respond(url, FakeResponse::Ok(AsText(Jpeg(Noisy(16)))).After(0.2));
  Fetcher fetcher(engine());
  Outcome& out = fetcher.Fetch(url);
  EXPECT_EQ(out.completes, 0);
  engine().Advance(1);

  ASSERT_EQ(out.completes, 1);
  EXPECT_EQ(out.failures, 0);
  EXPECT_EQ(out.cache_file_name, "ad5.jpg");
  EXPECT_TRUE(out.file_present_when_told);
  // The name keeps its .jpg ending although the content has been encoded again as PNG, so the
  // format has to be detected from the bytes.
  EXPECT_EQ(engine::DetectPictureFormat(ReadFile(DataFile("ad5.jpg"))),
            engine::PictureFormat::kPng);
  ASSERT_NE(out.sprite, nullptr);
  EXPECT_EQ(out.sprite->texture->Width(), 16);
  // Compares pointers, not pixels: the sprite must share the cached texture instead of carrying a
  // copy of it.
  EXPECT_EQ(out.sprite->texture, ImageDownloader::FindCachedTexture(url));
  EXPECT_FALSE(fetcher.Running());
  EXPECT_EQ(completed_, std::vector<std::string>{url});
  ASSERT_EQ(net().Requests().size(), 1u);
  EXPECT_EQ(net().Requests()[0].request.timeout_ms, 10000);
  EXPECT_EQ(Listing(engine().App().DataFolder()).count("ad5.jpg"), 1u);
}

TEST_F(ImageDownloaderTest, MemoryIsBoundedDroppingTheLeastRecentlyUsed) {
  // Four bytes per pixel make one picture 16 * 16 * 4 = 1024 bytes, so the bound of 3072 holds
  // exactly three of them.
  const size_t one = 16 * 16 * 4;
  ImageDownloader::SetMemoryLimitBytes(3 * one);
  std::vector<std::string> dropped;
  const int id = ImageDownloader::OnMemoryDropped.Subscribe([&](const std::string& url) { dropped.push_back(url); });
  auto url = [](int i) { return "https://cdn.test/ad/big" + std::to_string(i) + ".png"; };
  for (int i = 0; i < 5; ++i) net().Respond(url(i), FakeResponse::Ok(AsText(engine::EncodePng(Noisy(16)))));
  Fetcher fetcher(engine());
  for (int i = 0; i < 3; ++i) fetcher.Fetch(url(i));
  engine().Advance(1);
  // After the first three loads the order, most recent first, is 2, 1, 0; this hit turns it into
  // 0, 2, 1. Adding 3 then drops 1, and adding 4 drops 2, which leaves 4, 3, 0. Without the hit, 0
  // would have been the first to go.
  fetcher.Fetch(url(0));  // a memory hit: now the most recently used
  fetcher.Fetch(url(3));
  fetcher.Fetch(url(4));
  engine().Advance(1);
  EXPECT_LE(ImageDownloader::MemoryBytes(), 3 * one);
  EXPECT_EQ(dropped, (std::vector<std::string>{url(1), url(2)}));
  EXPECT_NE(ImageDownloader::FindCachedTexture(url(0)), nullptr);
  EXPECT_EQ(ImageDownloader::FindCachedTexture(url(1)), nullptr);

  // A dropped picture loads again from its disk copy: no second download.
  net().ClearLog();
  // Loading 1 back exceeds the bound again and pushes 0 out in its turn, which is why the list of
  // dropped URLs is compared before this point.
  Outcome& again = fetcher.Fetch(url(1));
  EXPECT_EQ(again.completes, 1);
  EXPECT_EQ(Gets(url(1)), 0u);
  // Lowering the bound drops at once; the entry used last stays even when alone over it.
  ImageDownloader::SetMemoryLimitBytes(one / 2);
  // The bound is now 512 bytes, yet the single remaining entry of 1024 stays. Code that relies on
  // the bound must allow for one picture larger than it.
  EXPECT_EQ(ImageDownloader::MemoryBytes(), one);
  // The handler writes into a local vector, so it has to go before the test returns. The limit is
  // static too and would otherwise stay at 512 bytes for the tests that follow.
  ImageDownloader::OnMemoryDropped.Unsubscribe(id);
  ImageDownloader::SetMemoryLimitBytes(ImageDownloader::kDefaultMemoryLimitBytes);
}

TEST_F(ImageDownloaderTest, MemoryHitDeliversInTheFirstStepWithoutAnyRequest) {
  const std::string url = "https://cdn.test/ad/pic.png";
  net().Respond(url, FakeResponse::Ok(AsText(SolidPng(4, 4, kRed))));
  Fetcher fetcher(engine());
  Outcome& first = fetcher.Fetch(url);
  engine().Advance(1);
  ASSERT_EQ(first.completes, 1);

  net().ClearRules();  // the network is down from now on
  net().ClearLog();
  // With the disk copy gone and the network rules cleared, memory is the one source left that can
  // serve the second fetch.
  fs::remove(DataFile("pic.png"));
  Outcome& second = fetcher.Fetch(url);
  EXPECT_EQ(second.completes, 1);
  EXPECT_FALSE(fetcher.Running());
  EXPECT_EQ(second.cache_file_name, "pic.png");
  EXPECT_NE(second.sprite, first.sprite);                    // a new sprite each time...
  EXPECT_EQ(second.sprite->texture, first.sprite->texture);  // ...on the shared texture
  EXPECT_TRUE(net().Requests().empty());
  EXPECT_EQ(completed_.size(), 2u);
}

TEST_F(ImageDownloaderTest, DiskHitAfterRestartDeliversAtOnceThenChecksTheServer) {
  const std::string url = "https://cdn.test/ad/ad5.jpg";
  net().Respond(url, FakeResponse::Ok(AsText(Jpeg(Noisy(16)))));
  {
    // Scoped so that the Fetcher, which keeps a raw pointer to a component of the running engine,
    // is gone before the restart.
    Fetcher fetcher(engine());
    fetcher.Fetch(url);
    engine().Advance(1);
  }
  test_engine_.Restart();
  // Restarting the engine doesn't end the process, so the static cache has to be emptied by hand.
  // Otherwise the fetch below would be a memory hit and never reach the disk copy.
  ImageDownloader::ClearMemoryCache();
  net().ClearRules();
  net().ClearLog();
  net().Respond(url, FakeResponse::Never());  // HEAD unanswered: the check waits

  Fetcher fetcher(engine());
  Outcome& out = fetcher.Fetch(url);
  ASSERT_EQ(out.completes, 1);  // inside StartRoutine, before any frame
  EXPECT_EQ(out.sprite->texture->Width(), 16);
  EXPECT_EQ(out.cache_file_name, "ad5.jpg");
  ASSERT_EQ(net().Requests().size(), 1u);
  EXPECT_EQ(net().Requests()[0].request.method, engine::HttpMethod::kHead);
  EXPECT_TRUE(fetcher.Running());  // a caller that waits also waits for the check
  engine().Advance(120);           // the stall limit ends the HEAD; nothing else happens
  EXPECT_FALSE(fetcher.Running());
  EXPECT_EQ(out.completes, 1);
  EXPECT_EQ(out.failures, 0);
  EXPECT_EQ(net().Requests().size(), 1u);
}

TEST_F(ImageDownloaderTest, RefreshFollowsTheServerLastModified) {
  // Disk copies written at a known moment: 2024-01-01 00:00:00 UTC.
  const auto written = std::chrono::sys_seconds(std::chrono::seconds(1704067200));
  // Builds the answer to the HEAD request, which carries the date to compare with the file's write
  // time.
  const auto dated = [](const char* date) {
    return FakeResponse::Ok().WithHeader("Last-Modified", date);
  };
  const FakeResponse blue = FakeResponse::Ok(AsText(SolidPng(2, 2, kBlue)));
  constexpr const char* kLater = "Tue, 02 Jan 2024 08:00:00 GMT";
  struct Case {
    const char* name;
    FakeResponse head;
    FakeResponse body;
    // Kept apart from the refreshed flag because a download may be sent and still change nothing.
    // The last two cases expect one GET, not two: a refresh that fails is not tried again and
    // leaves the old picture in place.
    size_t gets;  // refresh downloads sent
    bool refreshed;
  } cases[] = {
      {"older", dated("Sun, 31 Dec 2023 23:00:00 GMT"), blue, 0, false},
      {"same second", dated("Mon, 01 Jan 2024 00:00:00 GMT"), blue, 0, false},
      {"one second newer", dated("Mon, 01 Jan 2024 00:00:01 GMT"), blue, 1, true},
      {"newer, obsolete date form", dated("Tuesday, 02-Jan-24 08:00:00 GMT"), blue, 1, true},
      {"no header", FakeResponse::Ok(), blue, 0, false},
      {"not a date", dated("yesterday-ish"), blue, 0, false},
      {"HEAD answered 404", FakeResponse::Status(404).WithHeader("Last-Modified", kLater), blue, 0,
       false},
      {"newer, new body is no picture", dated(kLater), FakeResponse::Ok("<html>gone</html>"), 1,
       false},
      {"newer, the GET fails", dated(kLater), FakeResponse::Status(500), 1, false},
  };
  int index = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "case" + std::to_string(index++) + ".png";
    const std::string url = "https://cdn.test/ad/" + name;
    WriteFile(DataFile(name), SolidPng(2, 2, kRed));
    // Has to follow the write, which stamps the file with the current time. With that stamp the
    // 2024 dates in the table would all be older than the file and no case would refresh.
    fs::last_write_time(DataFile(name), std::chrono::file_clock::from_sys(written));
    auto head = c.head;
    auto body = c.body;
    // Answers HEAD and GET for the same URL differently. The rules of earlier cases are not
    // cleared in this loop, so each one answers for its own URL only and returns an empty optional
    // for the rest. The responses are captured by value because the rule outlives this iteration's
    // locals.
    auto answer = [url, head, body](const engine::TransportRequest& r) {
      if (r.url != url) return std::optional<FakeResponse>();
      return std::optional<FakeResponse>(r.method == engine::HttpMethod::kHead ? head : body);
    };
    net().RespondWith(answer);
    completed_.clear();

    Fetcher fetcher(engine());
    Outcome& first = fetcher.Fetch(url);
    ASSERT_EQ(first.completes, 1);
    EXPECT_EQ(first.sprite->texture->GetPixel(0, 0), kRed);  // the old picture, at once
    engine().Advance(1);
    EXPECT_FALSE(fetcher.Running());
    EXPECT_EQ(first.completes, 1);  // the refresh never calls back
    EXPECT_EQ(first.failures, 0);
    // A refresh puts a new texture into the cache entry and does not repaint the old one, so a
    // sprite already handed out keeps its pixels.
    EXPECT_EQ(first.sprite->texture->GetPixel(0, 0), kRed);  // the caller keeps what it got

    const Rgba8 expected = c.refreshed ? kBlue : kRed;
    EXPECT_EQ(PixelOfFile(DataFile(name)), expected);
    EXPECT_EQ(Gets(url), c.gets);
    // The first delivery raises the event once, and a successful refresh raises it a second time
    // without calling the completion again.
    EXPECT_EQ(completed_.size(), c.refreshed ? 2u : 1u);

    net().ClearLog();
    Outcome& next = fetcher.Fetch(url);  // memory hit with what the refresh left
    ASSERT_EQ(next.completes, 1);
    EXPECT_EQ(next.sprite->texture->GetPixel(0, 0), expected);
    EXPECT_TRUE(net().Requests().empty());
  }
}

TEST_F(ImageDownloaderTest, DeadServerGetsTwoTenSecondAttemptsThenTheFailure) {
  LogCapture log;
  const std::string url = "https://cdn.test/ad/dead.png";
  net().Respond(url, FakeResponse::Never());
  Fetcher fetcher(engine());
  Outcome& out = fetcher.Fetch(url);

  // The whole failure takes 10 + 1 + 10 = 21 s. At 20.5 s the second attempt has half a second
  // left, and the next step to 21.5 s goes past its end.
  engine().Advance(20.5);  // 10 s + 1 s + 9.5 s: the second attempt still runs
  EXPECT_EQ(out.failures, 0);
  engine().Advance(1);
  ASSERT_EQ(out.failures, 1);
  EXPECT_EQ(out.completes, 0);
  EXPECT_FALSE(fetcher.Running());

  const auto& sent = net().Requests();
  ASSERT_EQ(sent.size(), 2u);
  // Measured from start to start: the 10 s timeout of the first attempt plus the 1 s pause. The
  // tolerance leaves room for the frame steps.
  EXPECT_NEAR(sent[1].sent_at - sent[0].sent_at, 11.0, 0.05);
  for (const auto& r : sent) EXPECT_EQ(r.request.timeout_ms, 10000);

  // Searching backwards from position 0 can only match at the start, so this checks the prefix.
  // The message then carries the cause and ends in a space and the URL; the event and the error
  // log receive the same text.
  EXPECT_EQ(out.error.rfind("图片下载失败(重试2次): ", 0), 0u) << out.error;
  EXPECT_TRUE(out.error.ends_with(" " + url)) << out.error;
  EXPECT_EQ(failed_, std::vector<std::string>{out.error});
  // One warning for two failed attempts: it announces a retry, so the last attempt logs the error
  // instead.
  EXPECT_EQ(log.Count(LogType::kWarning, "图片下载失败，正在重试(1/2): "), 1u);
  EXPECT_EQ(log.Count(LogType::kError, out.error), 1u);
  EXPECT_TRUE(completed_.empty());
  EXPECT_FALSE(fs::exists(DataFile("dead.png")));
  EXPECT_EQ(ImageDownloader::FindCachedTexture(url), nullptr);
}

// A body that arrives but doesn't decode counts as a failed attempt, just like an HTTP error, so
// each case sends two GETs. The claimed 100000 x 100000 picture would need 40 GB at four bytes per
// pixel and has to be refused. Behind the 404 is a valid PNG, which shows that the status decides
// before the content does.
TEST_F(ImageDownloaderTest, HostilePicturesEndAsTheFailure) {
  const Bytes png = SolidPng(64, 64, kRed);
  const Bytes noisy_png = engine::EncodePng(Noisy(64));
  const Bytes jpeg = Jpeg(Noisy(64));
  struct Case {
    const char* name;
    FakeResponse answer;
  } cases[] = {
      {"truncated PNG", FakeResponse::Ok(AsText(Cut(noisy_png, 0.6)))},
      {"truncated JPEG", FakeResponse::Ok(AsText(Cut(jpeg, 0.6)))},
      {"no picture at all", FakeResponse::Ok("<html><body>502 Bad Gateway</body></html>")},
      {"empty body", FakeResponse::Ok()},
      {"PNG claiming 100000 x 100000", FakeResponse::Ok(AsText(PngClaiming(100000, 100000)))},
      {"a picture behind a 404", FakeResponse::Status(404, AsText(png))},
  };
  int index = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    const std::string name = "hostile" + std::to_string(index++) + ".png";
    const std::string url = "https://cdn.test/ad/" + name;
    net().Respond(url, c.answer);
    Fetcher fetcher(engine());
    Outcome& out = fetcher.Fetch(url);
    // The answers come without delay, so the 1 s pause between the attempts is nearly all the time
    // a case takes.
    engine().Advance(3);

    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(out.completes, 0);
    EXPECT_FALSE(fetcher.Running());
    EXPECT_EQ(Gets(url), 2u);
    EXPECT_TRUE(out.error.ends_with(" " + url)) << out.error;
    EXPECT_EQ(log.Count(LogType::kWarning, "图片下载失败，正在重试(1/2): "), 1u);
    EXPECT_FALSE(fs::exists(DataFile(name)));
    EXPECT_EQ(ImageDownloader::FindCachedTexture(url), nullptr);
  }
}

TEST_F(ImageDownloaderTest, UndecodableDiskCopyIsDeliveredAsABlankPlaceholder) {
  const std::string url = "https://cdn.test/ad/broken.png";
  // The cut file held an 8 x 8 picture, so the 2 x 2 size expected below can only come from the
  // placeholder. The server answers 404, which keeps the refresh check from replacing it.
  WriteFile(DataFile("broken.png"), Cut(SolidPng(8, 8, kRed), 0.5));
  net().Respond(url, FakeResponse::Status(404));
  Fetcher fetcher(engine());
  Outcome& out = fetcher.Fetch(url);
  ASSERT_EQ(out.completes, 1);
  EXPECT_EQ(out.sprite->texture->Width(), 2);
  EXPECT_EQ(out.sprite->texture->Height(), 2);
  engine().Advance(1);
  EXPECT_EQ(Gets(url), 0u);  // only the refresh check
}

TEST_F(ImageDownloaderTest, OwnerDestroyedMidFlightHearsNothing) {
  const std::string url = "https://cdn.test/ad/slow.png";
  net().Respond(url, FakeResponse::Ok(AsText(SolidPng(2, 2, kRed))).After(5));
  Fetcher fetcher(engine());
  Outcome& out = fetcher.Fetch(url);
  engine().Advance(1);
  // Happens 1 s into a response due at 5 s. The 30 s that follow go well past that moment, so a
  // callback that was merely late would still be caught. The Fetcher itself stays alive and with
  // it the record the callbacks refer to.
  engine().Destroy(fetcher.holder()->GetGameObject());
  engine().Advance(30);
  EXPECT_EQ(out.completes + out.failures, 0);
  ASSERT_EQ(net().Requests().size(), 1u);
  EXPECT_TRUE(net().Requests()[0].cancelled);
  EXPECT_TRUE(completed_.empty());
}

TEST(ImageDownloaderNames, LastSegmentRules) {
  struct Case {
    std::string url;
    std::string name;
    bool safe;
  } cases[] = {
      {"https://cdn.test/ad/ad5.jpg", "ad5.jpg", true},
      {"https://cdn.test/ad/pic.png?v=2&x=a/b", "b", true},
      {"https://cdn.test/ad/pic.png?v=2", "pic.png?v=2", true},
      {"https://cdn.test/ad/..pic.png", "..pic.png", true},
      {"pic.png", "pic.png", true},
      {"https://cdn.test/ad/", "", false},
      {"https://cdn.test/ad/.", ".", false},
      {"https://cdn.test/ad/..", "..", false},
      {"https://cdn.test/ad/..\\..\\evil.png", "..\\..\\evil.png", false},
      {std::string("https://cdn.test/ad/x\0.png", 26), std::string("x\0.png", 6), false},
      // The kiosk's own files and folders, and the other media kind's names.
      {"https://cdn.test/ad/crash_log.txt", "crash_log.txt", false},
      {"https://cdn.test/ad/CRASH_LOG.TXT", "CRASH_LOG.TXT", false},
      {"https://cdn.test/ad/crash_log.txt.1", "crash_log.txt.1", false},
      {"https://cdn.test/ad/VideoTemp", "VideoTemp", false},
      {"https://cdn.test/ad/engine", "engine", false},
      {"https://cdn.test/ad/launcher--16-release.apk", "launcher--16-release.apk", false},
      {"https://cdn.test/ad/httpsmediatestvclip.mp4.mp4", "httpsmediatestvclip.mp4.mp4", false},
      {"https://cdn.test/ad/clip.WebM", "clip.WebM", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImageDownloader::CacheFileName(c.url), c.name) << c.url;
    EXPECT_EQ(ImageDownloader::IsSafeCacheFileName(c.name), c.safe) << c.url;
  }
}

TEST(ImageDownloaderUnsafeNames, KeepOnlyTheMemoryCopyAndTouchNoFile) {
  ImageDownloader::ClearMemoryCache();
  engine::testing::TempDir outer;
  const fs::path data = outer.Path() / "data";
  fs::create_directories(data);
  engine::EngineOptions options;
  options.data_folder = data;
  engine::testing::TestEngine test_engine(options);
  FakeTransport& net = test_engine.fake_transport();
  const Bytes png = SolidPng(3, 3, kBlue);
  net.RespondWith([&png](const engine::TransportRequest&) -> std::optional<FakeResponse> {
    return FakeResponse::Ok(AsText(png));
  });
  // The kiosk's own files, a cached video and a video whose name has no video extension.
  const Bytes own_text = {'l', 'o', 'g', '\n'};
  const Bytes video = {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 2, 0, 1, 2, 3};
  WriteFile(data / "crash_log.txt", own_text);
  WriteFile(data / "crash_log.txt.1", own_text);
  WriteFile(data / "launcher--16-release.apk", own_text);
  WriteFile(data / "httpsmediatestvclip.mp4.mp4", video);
  WriteFile(data / "clipwithoutextension", video);
  fs::create_directories(data / "VideoTemp");
  const std::set<std::string> outer_before = Listing(outer.Path());
  const std::set<std::string> data_before = Listing(data);

  const std::string unsafe[] = {
      "https://cdn.test/ad/",
      "https://cdn.test/ad/.",
      "https://cdn.test/ad/..",
      "https://cdn.test/ad/..\\..\\evil.png",
      std::string("https://cdn.test/ad/x\0.png", 26),
      "https://cdn.test/ad/crash_log.txt",
      "https://cdn.test/ad/Crash_Log.txt",
      "https://cdn.test/ad/crash_log.TXT.1",
      "https://cdn.test/ad/VideoTemp",
      "https://cdn.test/ad/engine",
      "https://cdn.test/ad/launcher--16-release.apk",
      "https://cdn.test/ad/httpsmediatestvclip.mp4.mp4",
      "https://cdn.test/ad/clipwithoutextension",
  };
  Fetcher fetcher(*test_engine);
  for (const std::string& url : unsafe) {
    SCOPED_TRACE(url);
    net.ClearLog();
    Outcome& first = fetcher.Fetch(url);
    test_engine->Advance(1);
    ASSERT_EQ(first.completes, 1);
    EXPECT_EQ(first.cache_file_name, ImageDownloader::CacheFileName(url));
    EXPECT_EQ(first.sprite->texture->Width(), 3);
    EXPECT_EQ(net.Requests().size(), 1u);  // straight to the download: no disk hit, no HEAD
    Outcome& again = fetcher.Fetch(url);   // the memory copy serves the rest of the run
    EXPECT_EQ(again.completes, 1);
    EXPECT_EQ(net.Requests().size(), 1u);
    ImageDownloader::ClearCacheForUrl(url);
  }
  EXPECT_EQ(Listing(outer.Path()), outer_before);
  EXPECT_EQ(Listing(data), data_before);
  EXPECT_TRUE(fs::is_directory(data));
  EXPECT_EQ(ReadFile(data / "crash_log.txt"), own_text);
  EXPECT_EQ(ReadFile(data / "crash_log.txt.1"), own_text);
  EXPECT_EQ(ReadFile(data / "launcher--16-release.apk"), own_text);
  EXPECT_EQ(ReadFile(data / "httpsmediatestvclip.mp4.mp4"), video);
  EXPECT_EQ(ReadFile(data / "clipwithoutextension"), video);
  EXPECT_TRUE(fs::is_directory(data / "VideoTemp"));
  ImageDownloader::ClearMemoryCache();
}

TEST(ImageDownloaderLoopback, DownloadsAndRefreshesFromTheSimulator) {
  ImageDownloader::ClearMemoryCache();
  sim::Simulator simulator;
  ASSERT_TRUE(simulator.Start());
  const std::time_t now = std::time(nullptr);
  // Dated an hour before the disk copy will be written, and an hour after it in the second version
  // further down. The wide gap keeps the comparison independent of rounding to whole seconds and
  // of how long the test runs.
  simulator.Media().AddBytes("/media/loop.png", AsText(SolidPng(5, 5, kRed)),
                             {.content_type = "image/png", .last_modified = now - 3600});
  const std::string url = simulator.BaseUrl() + "media/loop.png";

  engine::EngineOptions options;
  options.transport = std::make_shared<engine::CurlTransport>();
  options.run_worker_jobs_inline = false;  // decoding and writing on a real worker thread
  engine::testing::TestEngine test_engine(options);
  // Real I/O and a real worker need wall-clock time, so this runs frames with a short sleep in
  // between until the condition holds or 15 s have passed. The result is evaluated once more at
  // the end, so a condition met by the very last frame still counts.
  auto run_until = [&test_engine](const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done() && std::chrono::steady_clock::now() < give_up) {
      test_engine->RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  const fs::path copy = test_engine->App().DataFolder() / "loop.png";
  Fetcher fetcher(*test_engine);

  Outcome& first = fetcher.Fetch(url);
  ASSERT_TRUE(run_until([&] { return first.completes + first.failures > 0; })) << first.error;
  ASSERT_EQ(first.completes, 1) << first.error;
  EXPECT_EQ(PixelOfFile(copy), kRed);

  // A restart; the server's copy changes after the disk copy was written.
  ImageDownloader::ClearMemoryCache();
  simulator.Media().AddBytes("/media/loop.png", AsText(SolidPng(5, 5, kBlue)),
                             {.content_type = "image/png", .last_modified = now + 3600});
  Outcome& second = fetcher.Fetch(url);
  // The disk copy is read and decoded on a worker, not inside the call, and delivered before
  // the refresh.
  EXPECT_EQ(second.completes, 0);
  ASSERT_TRUE(run_until([&] { return second.completes > 0; }));
  ASSERT_EQ(second.completes, 1);
  EXPECT_EQ(second.sprite->texture->GetPixel(0, 0), kRed);
  // The old picture is delivered before the refresh starts, so the test waits for the routine
  // itself to end before it looks at the new file and cache entry.
  ASSERT_TRUE(run_until([&] { return !fetcher.Running(); }));
  EXPECT_EQ(PixelOfFile(copy), kBlue);
  EXPECT_EQ(ImageDownloader::FindCachedTexture(url)->GetPixel(0, 0), kBlue);
  EXPECT_EQ(simulator.Log().CountFor("/media/loop.png"), 3u);  // GET, HEAD, GET
  ImageDownloader::ClearMemoryCache();
}

}  // namespace
}  // namespace kiosk
