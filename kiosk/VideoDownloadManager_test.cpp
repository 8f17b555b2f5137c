#include "kiosk/VideoDownloadManager.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <charconv>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/file_io.h"
#include "engine/net/curl_transport.h"
#include "engine/engine.h"
#include "engine/testing/clip_writer.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_engine.h"
#include "kiosk/GetMD5.h"
#include "kiosk/MediaNames.h"
#include "sim/media_store.h"
#include "sim/simulator.h"

namespace kiosk {
namespace {

namespace fs = std::filesystem;
using engine::testing::ReadFile;
using engine::testing::WriteFile;
using engine::LogType;
using engine::testing::FakeResponse;
using engine::testing::FakeTransport;
using engine::testing::LogCapture;

// Equals the default ChunkSizeInBytes, which the literal ranges in the tests also assume: the
// second chunk runs from 5242880 to 2 * 5242880 - 1 = 10485759. Changing the manager's default
// means changing both.
constexpr int64_t kChunk = 5242880;

// A video: an MP4 "ftyp" header followed by deterministic bytes.
std::string VideoBytes(size_t size, uint64_t seed) {
  // The length 12 has to be given because the literal starts with zero bytes, at which a plain C
  // string would end. The literal is split after \x20 because 'f' is a hex digit and would
  // otherwise be read as part of the escape.
  std::string bytes("\0\0\0\x20" "ftypisom", 12);
  // The subtraction is unsigned, so size must be at least 12; a smaller value would wrap round to
  // a huge length. The smallest video made here has 100 bytes.
  bytes += sim::GeneratedBytes(seed, bytes.size(), size - bytes.size());
  bytes.resize(size);
  return bytes;
}

// Sets both times to whole seconds; a fraction is cut off by the cast. The ASSERT returns only
// from this helper, so after a failure the calling test still runs on.
void SetAccessTime(const fs::path& path, double unix_seconds) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(unix_seconds);
  times[0].tv_nsec = 0;
  times[1].tv_sec = static_cast<time_t>(unix_seconds);  // modification time alike
  times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// What one DownloadVideo caller saw.
struct Outcome {
  // Counted rather than flagged, so that a test can tell "not called yet" (0) from "called once"
  // and from a callback that wrongly runs twice.
  int calls = 0;
  bool success = false;
  std::optional<std::string> path;
  std::vector<float> progress;

  // The callback keeps a pointer to this Outcome, which therefore must neither move nor die while
  // a download can still report. A container of outcomes has to reach its final size before the
  // first Done() is taken.
  VideoDownloadManager::CompletionCallback Done() {
    return [this](bool ok, const std::optional<std::string>& local) {
      ++calls;
      success = ok;
      path = local;
    };
  }
  // Appends each value, so both the number of reports and their order can be checked. The same
  // lifetime rule holds as for Done().
  VideoDownloadManager::ProgressCallback Progress() {
    return [this](float p) { progress.push_back(p); };
  }
};

// --- fake transport: a small media server with HEAD and Range -------------------------

struct FakeMedia {
  std::string bytes;
  // A GET is then answered with status 200 and the whole body, whatever Range it carries.
  bool ignore_range = false;
  int head_failures = 0;   // the next N HEAD requests answer 404
  int get_failures = 0;    // the next N GET requests answer 500; -1: all
  double delay = 0;        // seconds until every answer arrives
  int wrong_ranges = 0;    // the next N ranges after the first answer with bytes from 0
};

// The fixture for tests on the fake transport. It does not create the manager itself: the first
// manager() call in a test does, which matters where files or folders must be in place before or
// after that moment.
class VideoDownloadManagerTest : public ::testing::Test {
 protected:
  // The responder looks the URL up in media_ per request, so a test may fill in or change an entry
  // after SetUp. A test that installs another responder replaces this one, and media_ then has no
  // effect.
  void SetUp() override {
    net().RespondWith([this](const engine::TransportRequest& request) {
      return Serve(request);
    });
  }

  engine::Engine& engine() { return *test_engine_; }
  FakeTransport& net() { return test_engine_.fake_transport(); }
  // Creates the manager if there is none, so a bare call is enough to make its folders or start
  // its daily clock.
  VideoDownloadManager& manager() { return *VideoDownloadManager::Instance(); }
  fs::path Data() const { return test_engine_.DataFolder(); }
  fs::path CachedPath(const std::string& url) const {
    return Data() / media_names::VideoCacheFileName(url);
  }
  // Builds the name from the same id rule the manager's status lookups use, without asking the
  // manager, so a test can place or inspect a partial file on its own.
  fs::path PartialPath(const std::string& url) const {
    return Data() / "VideoTemp" / (GetMD5::RemoveSpecialCharacters(url) + ".temp");
  }

  // Answers one request from the media table. The checks run in a fixed order: unknown URL, then
  // HEAD, then forced GET failures, then Range. HEAD and GET failures are counted apart, so a test
  // can break one and leave the other working. An unknown URL returns nullopt, which leaves the
  // answer to the fake's own default.
  std::optional<FakeResponse> Serve(const engine::TransportRequest& request) {
    auto it = media_.find(request.url);
    if (it == media_.end()) return std::nullopt;
    FakeMedia& m = it->second;
    const auto size = static_cast<int64_t>(m.bytes.size());
    if (request.method == engine::HttpMethod::kHead) {
      if (m.head_failures > 0) {
        --m.head_failures;
        return FakeResponse::Status(404).After(m.delay);
      }
      return FakeResponse::Ok().WithHeader("Content-Length", std::to_string(size)).After(m.delay);
    }
    if (m.get_failures != 0) {
      // Only a positive count is used up; -1 stays as it is and so fails each GET for the whole
      // test.
      if (m.get_failures > 0) --m.get_failures;
      return FakeResponse::Status(500, "oops").After(m.delay);
    }
    const std::string range = request.headers.Get("Range");
    if (m.ignore_range || range.empty()) return FakeResponse::Ok(m.bytes).After(m.delay);
    // "bytes=A-B"
    int64_t first = 0;
    int64_t last = 0;
    const size_t dash = range.find('-');
    // Skips the six characters of "bytes=" and reads up to the dash: "bytes=5242880-10485759"
    // gives first = 5242880 and last = 10485759. Numbers that cannot be parsed leave the zeros set
    // above.
    std::from_chars(range.data() + 6, range.data() + dash, first);
    std::from_chars(range.data() + dash + 1, range.data() + range.size(), last);
    // A range starting exactly at the end is already outside: with 5,242,980 bytes the last valid
    // offset is 5242979, so a request from 5242980 gets 416.
    if (first >= size) return FakeResponse::Status(416).After(m.delay);
    // A range may reach past the end and is shortened, as HTTP servers do. For 12,000,000 bytes,
    // 10485760-15728639 ends at 11999999 and yields 1,514,240 bytes.
    last = std::min(last, size - 1);
    // Shifts the range to the start of the file but keeps its length. For 5242880-5242979 last
    // becomes 99 and first 0, so the answer honestly says "bytes 0-99". last must be reduced
    // before first is cleared, or the length would be lost.
    if (first > 0 && m.wrong_ranges > 0) {
      --m.wrong_ranges;
      last -= first;
      first = 0;
    }
    // Both ends of a range are inclusive, hence the + 1 in the length. The Content-Range header
    // names the range really sent, after shortening or shifting.
    return FakeResponse::Status(206, m.bytes.substr(first, last - first + 1))
        .WithHeader("Content-Range", "bytes " + std::to_string(first) + "-" +
                                         std::to_string(last) + "/" + std::to_string(size))
        .After(m.delay);
  }

  // Returns copies of the requests sent to exactly this URL with this method, so HEADs and GETs
  // can be counted apart. Chunks still held behind an earlier one do not appear here; HeldCount()
  // tells of those.
  std::vector<engine::testing::FakeTransport::SentRequest> Sent(engine::HttpMethod method,
                                                                const std::string& url) {
    std::vector<engine::testing::FakeTransport::SentRequest> out;
    for (const auto& s : net().RequestsTo(url)) {
      if (s.request.method == method && s.request.url == url) out.push_back(s);
    }
    return out;
  }

  engine::testing::TestEngine test_engine_;
  std::map<std::string, FakeMedia> media_;
};

constexpr char kUrl[] = "https://media.test/v/clip.mp4";

// --- contract of DownloadVideo -----------------------------------------------------------

TEST_F(VideoDownloadManagerTest, InstanceMakesOneKeptObject) {
  VideoDownloadManager* first = VideoDownloadManager::Instance();
  EXPECT_EQ(first, VideoDownloadManager::Instance());
  EXPECT_EQ(first->ObjectName(), "VideoDownloadManager");
  EXPECT_EQ(first->CacheDirectory(), Data());
  EXPECT_EQ(first->TempDirectory(), Data() / "VideoTemp");
  EXPECT_TRUE(fs::is_directory(Data() / "VideoTemp"));
  // The new scene has an object of its own, so the load really replaces the old one. The manager's
  // object must come through it and still be found by name.
  engine().RegisterScene("Next", 1, [](engine::Engine& e) { e.CreateObject("other"); });
  engine().LoadScene("Next");
  engine().RunFrames(2);
  EXPECT_EQ(VideoDownloadManager::Instance(), first);
  EXPECT_EQ(engine().FindObject("VideoDownloadManager"), first->GetGameObject());
}

// Adding the component by hand bypasses Instance(). The extra object must be gone after one frame,
// while the accessor goes on returning the first manager.
TEST_F(VideoDownloadManagerTest, SecondManagerRemovesItsObject) {
  VideoDownloadManager* first = VideoDownloadManager::Instance();
  engine().CreateObject("copy")->AddComponent<VideoDownloadManager>();
  engine().RunFrames(1);
  EXPECT_EQ(engine().FindObject("copy"), nullptr);
  EXPECT_EQ(VideoDownloadManager::Instance(), first);
}

// No frame is run before the checks, so the callback has to come from inside DownloadVideo itself,
// with nothing queued or sent.
TEST_F(VideoDownloadManagerTest, EmptyUrlFailsAtOnce) {
  LogCapture log;
  Outcome outcome;
  manager().DownloadVideo("", outcome.Done());
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.success);
  EXPECT_FALSE(outcome.path.has_value());
  EXPECT_TRUE(log.Contains(LogType::kError, "视频URL不能为空"));
  EXPECT_EQ(manager().QueuedCount(), 0u);
  EXPECT_TRUE(net().Requests().empty());
}

TEST_F(VideoDownloadManagerTest, NamesOfTheKiosksOwnFilesOrOfPicturesAreRefused) {
  // An update package and a picture that a video address would overwrite or be taken for.
  WriteFile(Data() / "httpsmediatestvlauncher.apk.apk", "package");
  WriteFile(Data() / "httpsmediatestvpic.png.png", "picture");
  for (const char* url : {"https://media.test/v/launcher.apk", "https://media.test/v/pic.png",
                          "https://media.test/v/pic.JPG?x=1"}) {
    // Names the URL in the message if a check in this round fails, as the loop shares its lines
    // between three cases. The third URL covers an upper-case extension followed by a query.
    SCOPED_TRACE(url);
    Outcome outcome;
    manager().DownloadVideo(url, outcome.Done());
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.success);
  }
  // Gives a request that was wrongly queued time to go out; checking straight away would miss one
  // sent in a later frame.
  engine().Advance(5);
  EXPECT_TRUE(net().Requests().empty());
  EXPECT_EQ(ReadFile(Data() / "httpsmediatestvlauncher.apk.apk"), "package");
  EXPECT_EQ(ReadFile(Data() / "httpsmediatestvpic.png.png"), "picture");
}

// The content would not pass a header test, so immediate success shows that a file already in
// place is accepted by its presence and non-zero size. No progress is reported on this path.
TEST_F(VideoDownloadManagerTest, CachedCopyIsReportedAtOnceWithoutHeaderTest) {
  WriteFile(CachedPath(kUrl), "not a video at all");
  Outcome outcome;
  manager().DownloadVideo(kUrl, outcome.Done(), outcome.Progress());
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_TRUE(outcome.success);
  EXPECT_EQ(outcome.path, CachedPath(kUrl).string());
  EXPECT_TRUE(outcome.progress.empty());
  EXPECT_TRUE(net().Requests().empty());
}

// A file of zero bytes does not count as a cache hit. The callback must not run inside the call,
// and the real video has to replace the empty file.
TEST_F(VideoDownloadManagerTest, EmptyCachedCopyIsDownloadedAgain) {
  media_[kUrl].bytes = VideoBytes(1000, 1);
  WriteFile(CachedPath(kUrl), "");
  Outcome outcome;
  manager().DownloadVideo(kUrl, outcome.Done());
  EXPECT_EQ(outcome.calls, 0);
  engine().Advance(1);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_TRUE(outcome.success);
  EXPECT_EQ(ReadFile(CachedPath(kUrl)), media_[kUrl].bytes);
}

// Keeps the entries of a folder from being removed while it lives: the folder is made
// immutable (which holds for root as well), or read-only where that is not allowed.
class UndeletableEntries {
 public:
  // Tries the immutable flag first, because root is not bound by permission bits. The flag needs a
  // privilege and support from the file system, so it can be refused; the chmod fallback is left
  // out for root, for whom it would prevent nothing. Neither may work, so Holds() has to be asked
  // before a test relies on the lock.
  explicit UndeletableEntries(const fs::path& folder) : folder_(folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
      int flags = 0;
      if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        // The other flags are read first and kept, because the set call writes the whole flag
        // word.
        const int immutable = flags | FS_IMMUTABLE_FL;
        immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &immutable) == 0;
      }
      ::close(fd);
    }
    if (!immutable_ && ::geteuid() != 0) read_only_ = ::chmod(folder.c_str(), 0555) == 0;
  }
  // Undoes only what the constructor managed to set. The flags are read afresh and just the
  // immutable bit is cleared. Without this the folder could not be emptied or written to once the
  // object is gone. The fallback ends with mode 0755, not with whatever mode the folder had
  // before.
  ~UndeletableEntries() {
    if (immutable_) {
      const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
      int flags = 0;
      if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      if (fd >= 0) ::close(fd);
    }
    if (read_only_) (void)::chmod(folder_.c_str(), 0755);
  }
  bool Holds() const { return immutable_ || read_only_; }

 private:
  fs::path folder_;
  bool immutable_ = false;
  bool read_only_ = false;
};

TEST_F(VideoDownloadManagerTest, EmptyCachedCopyThatCannotBeDeletedIsLoggedAndDownloadedAnyway) {
  LogCapture log;
  media_[kUrl].bytes = VideoBytes(1000, 1);
  manager();  // its folders exist before the data folder is locked
  WriteFile(CachedPath(kUrl), "");
  Outcome outcome;
  {
    // The lock covers only the DownloadVideo call, where the deletion is tried. It must end before
    // the engine advances, because the finished video has to be moved into this very folder.
    UndeletableEntries locked(Data());
    // The skip returns from the test, and the destructor still releases the folder on the way out.
    if (!locked.Holds()) GTEST_SKIP() << "this file system cannot keep a file from deletion";
    manager().DownloadVideo(kUrl, outcome.Done());
  }
  EXPECT_TRUE(log.Contains(LogType::kError, "删除空的缓存视频时出错: "));
  // The failed deletion must be handled where it happens: this second message would mean that it
  // had escaped to the general file check.
  EXPECT_FALSE(log.Contains(LogType::kError, "检查文件状态时出错: "));
  engine().Advance(1);
  EXPECT_EQ(Sent(engine::HttpMethod::kHead, kUrl).size(), 1u);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_TRUE(outcome.success);
  EXPECT_EQ(ReadFile(CachedPath(kUrl)), media_[kUrl].bytes);
}

TEST_F(VideoDownloadManagerTest, DownloadsInRangeChunksAndReportsProgress) {
  LogCapture log;
  // Two full chunks of 5,242,880 and a rest of 1,514,240 bytes, so three requests are needed and
  // the last one is only partly filled.
  media_[kUrl].bytes = VideoBytes(12'000'000, 2);
  Outcome outcome;
  manager().DownloadVideo(kUrl, outcome.Done(), outcome.Progress());
  engine().Advance(1);
  ASSERT_EQ(outcome.calls, 1);
  EXPECT_TRUE(outcome.success);
  EXPECT_EQ(outcome.path, CachedPath(kUrl).string());
  EXPECT_EQ(ReadFile(CachedPath(kUrl)), media_[kUrl].bytes);
  EXPECT_FALSE(fs::exists(PartialPath(kUrl)));
  auto gets = Sent(engine::HttpMethod::kGet, kUrl);
  ASSERT_EQ(gets.size(), 3u);
  EXPECT_EQ(gets[0].request.headers.Get("Range"), "bytes=0-5242879");
  EXPECT_EQ(gets[1].request.headers.Get("Range"), "bytes=5242880-10485759");
  // The last range is asked for at full chunk size and not trimmed to the known length; the server
  // shortens it.
  EXPECT_EQ(gets[2].request.headers.Get("Range"), "bytes=10485760-15728639");
  // DownloadTimeoutSeconds is 30, and the transport counts in milliseconds. The limit is set for
  // each chunk request, not for the whole video.
  EXPECT_EQ(gets[0].request.timeout_ms, 30000);
  // From byte 0 the file is started afresh; later chunks are appended to it.
  EXPECT_FALSE(gets[0].request.append_to_file);
  EXPECT_TRUE(gets[1].request.append_to_file);
  EXPECT_TRUE(gets[2].request.append_to_file);
  EXPECT_EQ(gets[2].request.download_file, PartialPath(kUrl));
  ASSERT_EQ(outcome.progress.size(), 3u);
  // The first report comes after the first chunk: 5,242,880 / 12,000,000, about 0.437.
  EXPECT_FLOAT_EQ(outcome.progress[0], static_cast<float>(kChunk) / 12'000'000.0f);
  EXPECT_FLOAT_EQ(outcome.progress[2], 1.0f);
  EXPECT_EQ(Sent(engine::HttpMethod::kHead, kUrl).size(), 1u);
  EXPECT_TRUE(log.Contains(LogType::kInfo, "视频下载成功: " + CachedPath(kUrl).string()));
  // The status remains readable after success, unlike after a final failure, when the lookup
  // returns null.
  const auto* status = manager().FindStatus(GetMD5::RemoveSpecialCharacters(kUrl));
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->IsCompleted);
  EXPECT_EQ(status->TotalSize, 12'000'000);
  EXPECT_EQ(status->DownloadedSize, 12'000'000);
  EXPECT_EQ(manager().ActiveDownloads(), 0);
}

TEST_F(VideoDownloadManagerTest, ExtensionRuleNamesTheCachedCopy) {
  const std::string url = "https://media.test/v/Clip.WEBM?sig=x1";
  std::string bytes = VideoBytes(100, 3);
  // Overwrites the first four bytes, so this body starts differently from the MP4 ones; the header
  // test has to accept it too.
  bytes[0] = '\x1A', bytes[1] = '\x45', bytes[2] = '\xDF', bytes[3] = '\xA3';
  media_[url].bytes = bytes;
  Outcome outcome;
  manager().DownloadVideo(url, outcome.Done());
  engine().Advance(1);
  ASSERT_TRUE(outcome.success);
  // The id keeps the letter case and the query's letters, while the extension added at the end is
  // taken from before the '?' and put in lower case: "Clip.WEBM?sig=x1" ends as "Clip.WEBMsigx1"
  // plus ".webm".
  EXPECT_EQ(fs::path(*outcome.path).filename().string(), "httpsmedia.testvClip.WEBMsigx1.webm");
}

// --- retries -----------------------------------------------------------------------------

TEST_F(VideoDownloadManagerTest, EveryAttemptFailingRetriesThreeTimesThenFails) {
  LogCapture log;
  media_[kUrl].bytes = VideoBytes(1000, 4);
  media_[kUrl].get_failures = -1;
  Outcome outcome;
  manager().DownloadVideo(kUrl, outcome.Done());
  engine().Advance(2);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.success);
  EXPECT_FALSE(outcome.path.has_value());
  // One first attempt plus MaxRetryCount = 3 retries. The 1000 bytes fit into one chunk, so there
  // is one GET per attempt, and each attempt asks for the length again with its own HEAD.
  EXPECT_EQ(Sent(engine::HttpMethod::kGet, kUrl).size(), 4u);
  EXPECT_EQ(Sent(engine::HttpMethod::kHead, kUrl).size(), 4u);
  EXPECT_EQ(log.Count(LogType::kError, "下载块失败: HTTP error 500"), 4u);
  std::vector<std::string> retries;
  for (const auto& e : log.Entries()) {
    if (e.text.starts_with("重试下载")) retries.push_back(e.text);
  }
  EXPECT_EQ(retries, (std::vector<std::string>{"重试下载 (1/3): " + std::string(kUrl),
                                               "重试下载 (2/3): " + std::string(kUrl),
                                               "重试下载 (3/3): " + std::string(kUrl)}));
  EXPECT_EQ(log.Count(LogType::kError, "下载失败，已达到最大重试次数: " + std::string(kUrl)), 1u);
  // Giving up removes the status, so a later request for the same video does not find old numbers.
  EXPECT_EQ(manager().FindStatus(GetMD5::RemoveSpecialCharacters(kUrl)), nullptr);
  EXPECT_EQ(manager().ActiveDownloads(), 0);
}

TEST_F(VideoDownloadManagerTest, AFailedAttemptIsRetriedAndSucceeds) {
  media_[kUrl].bytes = VideoBytes(1000, 5);
  // The first two attempts fail and the third gets the data, still within the four allowed. The
  // caller hears only of the final success.
  media_[kUrl].get_failures = 2;
  Outcome outcome;
  manager().DownloadVideo(kUrl, outcome.Done());
  engine().Advance(2);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_TRUE(outcome.success);
  EXPECT_EQ(ReadFile(CachedPath(kUrl)), media_[kUrl].bytes);
}

TEST_F(VideoDownloadManagerTest, RejectedHeaderDeletesTheFileAndStartsOverEachTime) {
  LogCapture log;
  // A body of the right length that does not begin like a video: the transfer itself succeeds and
  // only the header test turns it down.
  media_[kUrl].bytes = std::string(2000, 'x');
  Outcome outcome;
  manager().DownloadVideo(kUrl, outcome.Done());
  engine().Advance(2);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.success);
  EXPECT_EQ(log.Count(LogType::kWarning, "下载的视频文件已损坏，重试: " + CachedPath(kUrl).string()),
            4u);
  EXPECT_FALSE(fs::exists(CachedPath(kUrl)));
  for (const auto& get : Sent(engine::HttpMethod::kGet, kUrl)) {
    // Rejected bytes must not be resumed. If they stayed on disk, a later attempt would ask from
    // byte 2000 or simply move the same file into place again.
    EXPECT_EQ(get.request.headers.Get("Range"), "bytes=0-5242879");
  }
}

TEST_F(VideoDownloadManagerTest, AVideoDeclaringAnIndexTooLargeToOpenIsRefusedForTheRun) {
  // A few KB that would make the player's container reader build an index of 80 million
  // entries: the same bytes would come back on every attempt.
  engine::testing::TempDir dir;
  std::string error;
  ASSERT_TRUE(engine::testing::WriteClip(dir.File("clip.mp4"), {}, &error)) << error;
  media_[kUrl].bytes = engine::testing::WithDeclaredSamples(ReadFile(dir.File("clip.mp4")), 80'000'000);
  ASSERT_FALSE(media_[kUrl].bytes.empty());
  LogCapture log;
  Outcome first;
  Outcome joined;
  manager().DownloadVideo(kUrl, first.Done());
  manager().DownloadVideo(kUrl, joined.Done());
  engine().Advance(2);
  EXPECT_EQ(first.calls, 1);
  EXPECT_FALSE(first.success);
  EXPECT_EQ(joined.calls, 1);
  EXPECT_FALSE(joined.success);
  EXPECT_TRUE(log.Contains(LogType::kError, "视频文件的索引过大，本次运行不再下载: " + std::string(kUrl)));
  EXPECT_FALSE(log.Contains(LogType::kInfo, "重试下载"));
  EXPECT_FALSE(fs::exists(CachedPath(kUrl)));
  EXPECT_EQ(Sent(engine::HttpMethod::kGet, kUrl).size(), 1u);

  // Asked again (the next playlist step, the next carousel selection): refused at once.
  Outcome later;
  manager().DownloadVideo(kUrl, later.Done());
  EXPECT_EQ(later.calls, 1);
  EXPECT_FALSE(later.success);
  EXPECT_TRUE(log.Contains(LogType::kError, "视频文件已被拒绝，本次运行不再下载: " + std::string(kUrl)));
  engine().Advance(2);
  EXPECT_EQ(Sent(engine::HttpMethod::kGet, kUrl).size(), 1u);
  EXPECT_EQ(manager().ActiveDownloads(), 0);

  // Another video of the same host is fetched as ever.
  const std::string other = "https://media.test/v/other.mp4";
  media_[other].bytes = ReadFile(dir.File("clip.mp4"));
  Outcome fine;
  manager().DownloadVideo(other, fine.Done());
  engine().Advance(2);
  EXPECT_TRUE(fine.success);
}

TEST_F(VideoDownloadManagerTest, FailingHeadLeavesTheLengthUnknownUntilAnAttemptKnowsIt) {
  LogCapture log;
  media_[kUrl].bytes = VideoBytes(kChunk + 100, 6);
  media_[kUrl].head_failures = 1;
  Outcome outcome;
  manager().DownloadVideo(kUrl, outcome.Done(), outcome.Progress());
  engine().Advance(2);
  EXPECT_TRUE(log.Contains(LogType::kWarning, "无法获取文件大小: HTTP error 404"));
  // First attempt: two ranges, then the range past the end answers 416 and the attempt fails.
  auto gets = Sent(engine::HttpMethod::kGet, kUrl);
  ASSERT_EQ(gets.size(), 3u);
  EXPECT_EQ(gets[1].request.headers.Get("Range"), "bytes=5242880-10485759");
  // With no length known, the short second answer (100 bytes) is not taken for the end. The next
  // request starts at the real file size, 5242880 + 100 = 5242980, and ends at 5242980 + 5242880 -
  // 1 = 10485859.
  EXPECT_EQ(gets[2].request.headers.Get("Range"), "bytes=5242980-10485859");
  EXPECT_TRUE(log.Contains(LogType::kError, "下载块失败: HTTP error 416"));
  EXPECT_TRUE(log.Contains(LogType::kInfo, "重试下载 (1/3): "));
  EXPECT_TRUE(outcome.progress.empty());  // no length, no progress
  // Second attempt: the HEAD works and the complete partial file is moved into place.
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_TRUE(outcome.success);
  EXPECT_EQ(ReadFile(CachedPath(kUrl)), media_[kUrl].bytes);
  EXPECT_FALSE(log.Contains(LogType::kInfo, "视频下载成功"));  // that path logs nothing
}

TEST_F(VideoDownloadManagerTest, WithoutALengthOneRangeIsAskedAloneUntilItAnswers) {
  // An unreachable host fails its HEAD: chaining a dozen ranges behind the first, only to
  // throw them away when it fails too, is wasted work on every attempt.
  media_[kUrl].bytes = VideoBytes(3 * kChunk, 7);
  media_[kUrl].head_failures = 1;
  // Each answer takes half a second, so the HEAD ends at 0.5 s and the first range at about 1.0 s.
  // The checks at 0.7 s and 1.2 s fall between answers.
  media_[kUrl].delay = 0.5;
  Outcome outcome;
  manager().DownloadVideo(kUrl, outcome.Done());
  engine().Advance(0.7);  // HEAD failed, first range on its way
  ASSERT_EQ(Sent(engine::HttpMethod::kGet, kUrl).size(), 1u);
  EXPECT_EQ(net().HeldCount(), 0u);
  engine().Advance(0.5);  // it answered: the next ranges are chained behind the second
  EXPECT_EQ(Sent(engine::HttpMethod::kGet, kUrl).size(), 2u);
  EXPECT_GT(net().HeldCount(), 0u);
}

TEST_F(VideoDownloadManagerTest, RangeAnsweredFromElsewhereIsCutOffAndRetried) {
  LogCapture log;
  media_[kUrl].bytes = VideoBytes(kChunk + 100, 13);
  media_[kUrl].wrong_ranges = 1;
  Outcome outcome;
  manager().DownloadVideo(kUrl, outcome.Done());
  engine().Advance(2);
  EXPECT_TRUE(log.Contains(LogType::kError, "下载块失败: Content-Range bytes 0-99/5242980 does not start at byte 5242880"));
  EXPECT_TRUE(log.Contains(LogType::kInfo, "重试下载 (1/3): "));
  ASSERT_TRUE(outcome.success);
  EXPECT_EQ(ReadFile(CachedPath(kUrl)), media_[kUrl].bytes);
  auto gets = Sent(engine::HttpMethod::kGet, kUrl);
  ASSERT_EQ(gets.size(), 3u);
  // The 100 misplaced bytes were removed from the partial file before the retry. Had they stayed,
  // this request would start at 5242980 and the video would contain its own beginning in the
  // middle.
  EXPECT_EQ(gets[2].request.headers.Get("Range"), "bytes=5242880-10485759");
}

TEST_F(VideoDownloadManagerTest, ServerIgnoringRangeDeliversTheWholeVideoInOneAnswer) {
  media_[kUrl].bytes = VideoBytes(12'000'000, 7);
  media_[kUrl].ignore_range = true;
  Outcome outcome;
  manager().DownloadVideo(kUrl, outcome.Done(), outcome.Progress());
  engine().Advance(1);
  ASSERT_TRUE(outcome.success);
  // The HEAD announced a length that needs three chunks, yet the ranges waiting behind the first
  // must not be sent once the whole video has come.
  EXPECT_EQ(Sent(engine::HttpMethod::kGet, kUrl).size(), 1u);
  EXPECT_EQ(outcome.progress, (std::vector<float>{1.0f}));
  EXPECT_EQ(ReadFile(CachedPath(kUrl)), media_[kUrl].bytes);
}

TEST_F(VideoDownloadManagerTest, MalformedUrlFailsEveryAttemptAndAnswersOnce) {
  LogCapture log;
  Outcome outcome;
  manager().DownloadVideo("::not a url::", outcome.Done());  // the fake's default: no connection
  engine().Advance(2);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.success);
  EXPECT_EQ(log.Count(LogType::kInfo, "重试下载"), 3u);
  // Each failed attempt has to give back its slot. A leaked one would lower the number of
  // downloads that can run at once for the rest of the manager's life.
  EXPECT_EQ(manager().ActiveDownloads(), 0);
}

// --- queue -------------------------------------------------------------------------------

TEST_F(VideoDownloadManagerTest, FiveVideosRunThreeAtATimeInOrder) {
  // Sized up front because the callbacks taken in the loop point to these elements; growing the
  // vector later would move them.
  std::vector<Outcome> outcomes(5);
  for (int i = 0; i < 5; ++i) {
    const std::string url = "https://media.test/v/q" + std::to_string(i) + ".mp4";
    media_[url].bytes = VideoBytes(1000, 10 + i);
    media_[url].delay = 1.0 + i * 0.1;  // q0 ends first
    manager().DownloadVideo(url, outcomes[i].Done());
  }
  EXPECT_EQ(manager().ActiveDownloads(), 3);
  EXPECT_EQ(manager().QueuedCount(), 2u);
  // The first three HEADs go out during the DownloadVideo calls, before any frame has run.
  ASSERT_EQ(net().Requests().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(net().Requests()[i].request.url, "https://media.test/v/q" + std::to_string(i) + ".mp4");
    EXPECT_EQ(net().Requests()[i].request.method, engine::HttpMethod::kHead);
  }
  // q0 needs a HEAD and one GET of 1 s each; the fourth starts when it ends.
  engine().Advance(1.9);
  EXPECT_EQ(outcomes[0].calls, 0);
  EXPECT_EQ(Sent(engine::HttpMethod::kHead, "https://media.test/v/q3.mp4").size(), 0u);
  // The clock is now at 2.1 s. q0 ended at 2.0 s and freed a slot for q3, while q1 with its two
  // answers of 1.1 s ends only at 2.2 s, so q4 must still wait.
  engine().Advance(0.2);
  EXPECT_EQ(outcomes[0].calls, 1);
  EXPECT_EQ(Sent(engine::HttpMethod::kHead, "https://media.test/v/q3.mp4").size(), 1u);
  EXPECT_EQ(Sent(engine::HttpMethod::kHead, "https://media.test/v/q4.mp4").size(), 0u);
  EXPECT_EQ(manager().ActiveDownloads(), 3);
  engine().Advance(10);
  for (const auto& o : outcomes) {
    EXPECT_EQ(o.calls, 1);
    EXPECT_TRUE(o.success);
  }
  EXPECT_EQ(manager().ActiveDownloads(), 0);
}

TEST_F(VideoDownloadManagerTest, SecondRequestForTheSameVideoJoinsTheFirst) {
  media_[kUrl].bytes = VideoBytes(kChunk * 2, 8);
  media_[kUrl].delay = 0.5;
  Outcome first;
  Outcome second;
  manager().DownloadVideo(kUrl, first.Done(), first.Progress());
  engine().Advance(0.6);  // HEAD answered, first chunk on its way
  manager().DownloadVideo(kUrl, second.Done(), second.Progress());
  EXPECT_EQ(manager().QueuedCount(), 0u);
  EXPECT_EQ(manager().ActiveDownloads(), 1);
  engine().Advance(5);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
  EXPECT_TRUE(first.success && second.success);
  EXPECT_EQ(first.path, second.path);
  EXPECT_EQ(Sent(engine::HttpMethod::kHead, kUrl).size(), 1u);
  // Two chunks make two GETs. A second, separate download would have doubled these and written to
  // the same partial file.
  EXPECT_EQ(Sent(engine::HttpMethod::kGet, kUrl).size(), 2u);
  // The newer progress callback took over.
  EXPECT_EQ(first.progress.size(), 0u);
  EXPECT_EQ(second.progress.size(), 2u);
  EXPECT_EQ(ReadFile(CachedPath(kUrl)), media_[kUrl].bytes);
  // Once done, a new request is a cache hit.
  Outcome third;
  // The callback runs inside this call, with no frame in between, as the video is now in place.
  manager().DownloadVideo(kUrl, third.Done());
  EXPECT_EQ(third.calls, 1);
}

TEST_F(VideoDownloadManagerTest, CancelledDownloadGoesOnWithoutCallingBack) {
  media_[kUrl].bytes = VideoBytes(1000, 9);
  Outcome outcome;
  manager().DownloadVideo(kUrl, outcome.Done());
  // The download is already running at this point. Cancelling drops the caller's interest only, so
  // the video still ends up in the cache for a later request.
  manager().CancelDownload(kUrl);
  engine().Advance(1);
  EXPECT_EQ(outcome.calls, 0);
  EXPECT_TRUE(fs::exists(CachedPath(kUrl)));
}

// Servers that lie about lengths: no answer may leave a cached copy of another length than HEAD
// announced, nor write much more than the video to disk.
TEST_F(VideoDownloadManagerTest, LyingLengthsNeverBecomeTheCachedVideo) {
  const std::string video = VideoBytes(3000, 21);
  const std::string huge = VideoBytes(3000 * 40, 22);
  using Serve = std::function<FakeResponse(const engine::TransportRequest&)>;
  auto head = [](int64_t length) {
    return FakeResponse::Ok().WithHeader("Content-Length", std::to_string(length));
  };
  struct Case {
    const char* name;
    Serve serve;
  };
  const Case cases[] = {
      {"206 far longer than the range",
       [&](const engine::TransportRequest& r) {
         if (r.method == engine::HttpMethod::kHead) return head(3000);
         return FakeResponse::Status(206, huge).WithHeader("Content-Range", "bytes 0-999/3000");
       }},
      {"200 far longer than HEAD said",
       [&](const engine::TransportRequest& r) {
         if (r.method == engine::HttpMethod::kHead) return head(3000);
         return FakeResponse::Ok(huge);
       }},
      {"200 shorter than HEAD said",
       [&](const engine::TransportRequest& r) {
         if (r.method == engine::HttpMethod::kHead) return head(3000);
         return FakeResponse::Ok(video.substr(0, 2500));
       }},
      // Without a length a 200 may be no longer than the chunk asked for, as a 206 may not.
      {"200 without any length, far longer than the chunk",
       [&](const engine::TransportRequest& r) {
         if (r.method == engine::HttpMethod::kHead) return FakeResponse::Status(404);
         return FakeResponse::Ok(huge);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    media_.clear();
    net().RespondWith([&c](const engine::TransportRequest& r) -> std::optional<FakeResponse> {
      if (r.url != kUrl) return std::nullopt;
      return c.serve(r);
    });
    VideoDownloadManager& m = manager();
    m.ChunkSizeInBytes = 1000;
    Outcome outcome;
    m.DownloadVideo(kUrl, outcome.Done());
    engine().Advance(10);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.success);
    EXPECT_FALSE(fs::exists(CachedPath(kUrl)));
    std::error_code ec;
    if (fs::exists(PartialPath(kUrl))) {
      EXPECT_LE(fs::file_size(PartialPath(kUrl)), 3000u);
    }
    // No answer may put more than the whole video (or, without a length, the chunk) on disk.
    for (const auto& get : Sent(engine::HttpMethod::kGet, kUrl)) {
      EXPECT_LE(get.request.max_file_bytes, 3000);
    }
    fs::remove(PartialPath(kUrl), ec);
  }
}

TEST_F(VideoDownloadManagerTest, StaleBytesAreReplacedWhenAMoveFailsAndTheAttemptStartsOver) {
  // A directory where the cached copy should go makes the move fail.
  media_[kUrl].bytes = VideoBytes(1000, 11);
  manager();  // makes "VideoTemp"
  // The partial file already has the full announced length, so after the HEAD the manager goes
  // straight to the move without asking for any bytes.
  WriteFile(PartialPath(kUrl), media_[kUrl].bytes);
  ASSERT_TRUE(fs::exists(PartialPath(kUrl)));
  // A file cannot be renamed over a directory, and the entry inside keeps the directory from being
  // removed as an empty one.
  fs::create_directories(CachedPath(kUrl) / "blocker");
  media_[kUrl].delay = 0.5;
  LogCapture log;
  Outcome outcome;
  manager().DownloadVideo(kUrl, outcome.Done());
  engine().Advance(0.6);  // HEAD answered, the move failed, the chunk from byte 0 is on its way
  EXPECT_TRUE(log.Contains(LogType::kError, "移动文件时出错: "));
  // Clears the way while the new GET is still unanswered (sent at 0.5 s, answered at 1.0 s), so
  // the second move can succeed.
  fs::remove_all(CachedPath(kUrl));
  engine().Advance(2);
  EXPECT_TRUE(outcome.success);
  EXPECT_EQ(ReadFile(CachedPath(kUrl)), media_[kUrl].bytes);  // not the bytes twice
  EXPECT_EQ(Sent(engine::HttpMethod::kGet, kUrl)[0].request.headers.Get("Range"), "bytes=0-5242879");
}

TEST_F(VideoDownloadManagerTest, DestroyedManagerAbortsItsRequestsAndCallsNothing) {
  media_[kUrl].bytes = VideoBytes(1000, 12);
  media_[kUrl].delay = 1;
  Outcome outcome;
  VideoDownloadManager* m = &manager();
  m->DownloadVideo(kUrl, outcome.Done());
  // The HEAD is still waiting for its answer here. Three more seconds then pass its due time, so
  // an answer that was still delivered would show up as a call.
  engine().Destroy(m->GetGameObject());
  engine().Advance(3);
  EXPECT_EQ(outcome.calls, 0);
  EXPECT_EQ(net().PendingCount(), 0u);
  ASSERT_FALSE(net().Requests().empty());
  EXPECT_TRUE(net().Requests()[0].cancelled);
  EXPECT_NE(VideoDownloadManager::Instance(), nullptr);  // a new one on next use
}

// --- cache upkeep --------------------------------------------------------------------------

class VideoCacheCleanupTest : public VideoDownloadManagerTest {
 protected:
  static constexpr double kNow = 1'780'000'000.0;
  // The base SetUp has to run first, as it installs the responder.
  void SetUp() override {
    VideoDownloadManagerTest::SetUp();
    engine().SetTargetFrameRate(3);  // a virtual day in 259,200 frames
    // The kiosk's wall clock stays on kNow, so ages are exact whatever frame the pass runs in.
    engine().AddFrameHook(engine::Engine::Hook::kFrameStart,
                          [this] { engine().virtual_clock()->SetUnixTime(kNow); });
    // The hook acts only from the next frame on, so the clock is also set here for anything that
    // reads it before then.
    engine().virtual_clock()->SetUnixTime(kNow);
  }
  // The times are set after writing, because writing stamps the file with the machine's real
  // clock. Ages count back from kNow, the time the manager sees.
  fs::path Put(const fs::path& path, double age_seconds) {
    fs::create_directories(path.parent_path());
    WriteFile(path, "x");
    SetAccessTime(path, kNow - age_seconds);
    return path;
  }
};

TEST_F(VideoCacheCleanupTest, FirstPassADayAfterCreationKeepsSevenDaysAndDeletesOlder) {
  manager();
  const double week = 7 * 86400.0;
  // Exactly 604,800 seconds old. Only files older than the limit go, so this one stays, and the
  // next, one second older, is deleted.
  auto exact = Put(Data() / "exactly-seven-days.png", week);
  auto older = Put(Data() / "seven-days-and-a-second.mp4", week + 1);
  auto crash = Put(Data() / "crash_log.txt", 30 * 86400.0);
  auto fresh = Put(Data() / "fresh.mp4", 10);
  auto engine_file = Put(Data() / "engine" / "settings.json", 400 * 86400.0);
  auto partial = Put(Data() / "VideoTemp" / "old.temp", 400 * 86400.0);
  LogCapture log;
  // Stops at 86,398 s, before the first pass is due; the three seconds below carry the clock past
  // 86,400.
  engine().Advance(86400 - 2);
  EXPECT_TRUE(fs::exists(older));  // no pass before one day
  engine().Advance(3);
  EXPECT_TRUE(fs::exists(exact));
  EXPECT_FALSE(fs::exists(older));
  EXPECT_FALSE(fs::exists(crash));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(engine_file));  // sub-folders are not entered
  EXPECT_TRUE(fs::exists(partial));
  EXPECT_TRUE(log.Contains(LogType::kInfo, "删除过期缓存文件: " + older.string()));
  // The two are the old video and the crash log: the clean-up goes by age and location, not by
  // file type.
  EXPECT_EQ(log.Count(LogType::kInfo, "删除过期缓存文件: "), 2u);
}

TEST_F(VideoCacheCleanupTest, PassesRepeatDaily) {
  manager();
  engine().Advance(86400 + 1);
  // Placed after the first pass and already too old, so only a second pass can delete it. The
  // checks fall at 172,799 s and 172,802 s, on either side of two days.
  auto later = Put(Data() / "later.mp4", 8 * 86400.0);
  engine().Advance(86400 - 2);
  EXPECT_TRUE(fs::exists(later));
  engine().Advance(3);
  EXPECT_FALSE(fs::exists(later));
}

TEST_F(VideoDownloadManagerTest, ClearCacheDeletesEveryFileOfBothFoldersAndSizesTheRest) {
  LogCapture log;
  EXPECT_EQ(manager().GetCacheSize(), 0);
  WriteFile(Data() / "a.mp4", std::string(100, 'a'));
  WriteFile(Data() / "pic.png", std::string(23, 'p'));
  WriteFile(Data() / "VideoTemp" / "b.temp", std::string(1000, 'b'));
  fs::create_directories(Data() / "engine");
  WriteFile(Data() / "engine" / "settings.json", "{}");
  // 100 + 23 bytes. The 1000 bytes in "VideoTemp" are not counted, although ClearCache deletes
  // them as well.
  EXPECT_EQ(manager().GetCacheSize(), 123);  // files directly in the folder only
  manager().ClearCache();
  EXPECT_TRUE(log.Contains(LogType::kInfo, "视频缓存已清除"));
  EXPECT_FALSE(fs::exists(Data() / "a.mp4"));
  EXPECT_FALSE(fs::exists(Data() / "pic.png"));
  EXPECT_FALSE(fs::exists(Data() / "VideoTemp" / "b.temp"));
  EXPECT_TRUE(fs::exists(Data() / "engine" / "settings.json"));
  EXPECT_EQ(manager().GetCacheSize(), 0);
}

TEST_F(VideoDownloadManagerTest, GetCacheSizeOfAMissingFolderIsZero) {
  // Fetched before the folder is removed, since creating the manager makes its folders.
  VideoDownloadManager& m = manager();
  fs::remove_all(Data());
  EXPECT_EQ(m.GetCacheSize(), 0);
  // Puts the folder back for whatever the engine still does with it when the test ends.
  fs::create_directories(Data());
}

// --- over loopback: the simulator's media server and libcurl ---------------------------

class VideoDownloadLoopbackTest : public ::testing::Test {
 protected:
  static constexpr char kPath[] = "/media/big.mp4";

  // The server is started first because the URL, and with it the names of the cached and partial
  // files, depends on its base address. If it does not start, the ASSERT ends SetUp and the test
  // body is not run.
  void SetUp() override {
    ASSERT_TRUE(sim_.Start());
    engine::EngineOptions options;
    options.transport = std::make_shared<engine::CurlTransport>();
    test_engine_ = std::make_unique<engine::testing::TestEngine>(options);
    bytes_ = VideoBytes(12'000'000, 77);
    sim_.Media().AddBytes(kPath, bytes_, {.content_type = "video/mp4"});
  }
  // The engine goes first, so that the manager's transfers are ended while the server they talk to
  // is still there.
  void TearDown() override {
    test_engine_.reset();
    sim_.Stop();
  }

  // The first star opens the unique_ptr, the second is TestEngine's own access to its engine.
  engine::Engine& engine() { return **test_engine_; }
  std::string Url() const { return sim_.BaseUrl() + std::string(kPath).substr(1); }
  fs::path Cached() const { return test_engine_->DataFolder() / media_names::VideoCacheFileName(Url()); }
  fs::path Partial() const {
    return test_engine_->DataFolder() / "VideoTemp" / (GetMD5::RemoveSpecialCharacters(Url()) + ".temp");
  }

  // Frames on virtual time, with a short real sleep so that answers arrive.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    // The limit is measured on the real clock: virtual time moves with the frames and says nothing
    // about how long the network has taken. On timeout the result is false, which callers have to
    // assert.
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      engine().RunFrames(1);
      // Checked after each frame, so a fault prepared by FaultAfter takes effect only while a test
      // waits in this loop.
      ArmWhenDue();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // `fault` for the one request that follows the first `count` ones to kPath. Chunks chained
  // ahead go out from the network thread the moment the one before ends, faster than a frame,
  // so those first requests are held 300 ms at the server while the fault is put in place.
  void FaultAfter(size_t count, sim::Fault fault) {
    // The HEAD counts as a request too: FaultAfter(3, ...) lets the HEAD and two chunks pass and
    // hits the third chunk. Call it before the download starts. Only one fault can be waiting, and
    // a second call would replace it.
    sim_.Faults().Add(kPath, sim::Fault::Delay(300), static_cast<int>(count));
    armed_count_ = count;
    armed_ = fault;
  }
  void ArmWhenDue() {
    if (!armed_ || sim_.Log().CountFor(kPath) < armed_count_) return;
    // The last held request takes its faults a moment after it is logged.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sim_.Faults().Add(kPath, *armed_, 1);
    // Without this the fault would be added again in each later frame and hit the retries as well.
    armed_.reset();
  }

  std::vector<std::string> GetRanges() {
    std::vector<std::string> out;
    for (const auto& e : sim_.Log().EntriesFor(kPath)) {
      if (e.method == "GET") out.push_back(e.range);
    }
    return out;
  }

  sim::Simulator sim_;
  std::unique_ptr<engine::testing::TestEngine> test_engine_;
  std::string bytes_;
  size_t armed_count_ = 0;
  std::optional<sim::Fault> armed_;
};

TEST_F(VideoDownloadLoopbackTest, TwelveMillionBytesArriveInThreeRanges) {
  Outcome outcome;
  VideoDownloadManager::Instance()->DownloadVideo(Url(), outcome.Done(), outcome.Progress());
  ASSERT_TRUE(RunUntil([&] { return outcome.calls > 0; }));
  ASSERT_TRUE(outcome.success);
  EXPECT_EQ(*outcome.path, Cached().string());
  EXPECT_EQ(GetRanges(), (std::vector<std::string>{"bytes=0-5242879", "bytes=5242880-10485759",
                                                   "bytes=10485760-15728639"}));
  auto entries = sim_.Log().EntriesFor(kPath);
  // One HEAD and three GETs, so the chained requests reached the server once each.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].method, "HEAD");
  EXPECT_EQ(entries[3].status, 206);
  EXPECT_EQ(ReadFile(Cached()), bytes_);
  EXPECT_EQ(outcome.progress.size(), 3u);
}

TEST_F(VideoDownloadLoopbackTest, InterruptedDownloadResumesFromThePartialFile) {
  Outcome first;
  auto* manager = VideoDownloadManager::Instance();
  // Reports the first failure directly. With retries left, the same request would resume by itself
  // and the partial file could not be looked at in between.
  manager->MaxRetryCount = 0;
  // After the HEAD and two chunks, the third chunk fails once.
  FaultAfter(3, sim::Fault::Status(503));
  manager->DownloadVideo(Url(), first.Done());
  ASSERT_TRUE(RunUntil([&] { return first.calls > 0; }));
  EXPECT_FALSE(first.success);
  // Exactly the two good chunks, 10,485,760 bytes: the body of the 503 answer must not have been
  // added.
  EXPECT_EQ(fs::file_size(Partial()), static_cast<uintmax_t>(2 * kChunk));

  Outcome second;
  manager->DownloadVideo(Url(), second.Done());
  ASSERT_TRUE(RunUntil([&] { return second.calls > 0; }));
  ASSERT_TRUE(second.success);
  auto ranges = GetRanges();
  ASSERT_EQ(ranges.size(), 4u);
  EXPECT_EQ(ranges[2], "bytes=10485760-15728639");  // the one that failed
  EXPECT_EQ(ranges[3], "bytes=10485760-15728639");  // the resumed one
  EXPECT_EQ(ReadFile(Cached()), bytes_);
}

TEST_F(VideoDownloadLoopbackTest, DownloadResumesAfterARestartOfTheProcess) {
  bool two_chunks = false;
  {
    auto* manager = VideoDownloadManager::Instance();
    // Hold the third chunk so that the process "ends" with two chunks on disk.
    FaultAfter(3, sim::Fault::Delay(3000));
    auto on_progress = [&](float) {
      const auto* status = manager->FindStatus(GetMD5::RemoveSpecialCharacters(Url()));
      // The status is brought up to date before the progress callback runs, so it can be read from
      // inside it. The flag is raised when exactly 10,485,760 bytes are in.
      if (status && status->DownloadedSize == 2 * kChunk) two_chunks = true;
    };
    manager->DownloadVideo(Url(), {}, on_progress);
    ASSERT_TRUE(RunUntil([&] { return two_chunks; }));
  }
  // The third chunk has reached the server (and is held there) when the process ends.
  ASSERT_TRUE(sim_.Log().WaitForCount(kPath, 4, std::chrono::seconds(5)));
  // The data folder outlives the restart and the manager does not, so the new one knows of the
  // earlier download only through the file on disk.
  test_engine_->Restart();
  EXPECT_EQ(fs::file_size(Partial()), static_cast<uintmax_t>(2 * kChunk));

  Outcome outcome;
  VideoDownloadManager::Instance()->DownloadVideo(Url(), outcome.Done());
  ASSERT_TRUE(RunUntil([&] { return outcome.calls > 0; }));
  ASSERT_TRUE(outcome.success);
  auto ranges = GetRanges();
  ASSERT_GE(ranges.size(), 3u);
  EXPECT_EQ(ranges.back(), "bytes=10485760-15728639");
  EXPECT_EQ(ranges[ranges.size() - 2], "bytes=10485760-15728639");  // the held one
  auto heads = 0;
  for (const auto& e : sim_.Log().EntriesFor(kPath)) heads += e.method == "HEAD";
  // One for each run: the length is not remembered across a restart, so the new manager has to ask
  // again before it can resume.
  EXPECT_EQ(heads, 2);
  EXPECT_EQ(ReadFile(Cached()), bytes_);
}

TEST_F(VideoDownloadLoopbackTest, ServerIgnoringRangeIsAnsweredWithTheWholeFile) {
  sim_.Media().SetIgnoreRange(kPath, true);
  Outcome outcome;
  VideoDownloadManager::Instance()->DownloadVideo(Url(), outcome.Done(), outcome.Progress());
  ASSERT_TRUE(RunUntil([&] { return outcome.calls > 0; }));
  ASSERT_TRUE(outcome.success);
  EXPECT_EQ(GetRanges(), (std::vector<std::string>{"bytes=0-5242879"}));
  EXPECT_EQ(outcome.progress, (std::vector<float>{1.0f}));
  EXPECT_EQ(ReadFile(Cached()), bytes_);
}

TEST_F(VideoDownloadLoopbackTest, ResumedDownloadAnsweredWithTheWholeFileReplacesThePartial) {
  // No manager exists yet that would have made "VideoTemp", so the test makes it.
  fs::create_directories(Partial().parent_path());
  WriteFile(Partial(), bytes_.substr(0, 1000));
  sim_.Media().SetIgnoreRange(kPath, true);
  Outcome outcome;
  VideoDownloadManager::Instance()->DownloadVideo(Url(), outcome.Done());
  ASSERT_TRUE(RunUntil([&] { return outcome.calls > 0; }));
  ASSERT_TRUE(outcome.success);
  // The request resumes at 1000 and ends at 1000 + 5242880 - 1 = 5243879. The answer starts at
  // byte 0 nevertheless, so it has to replace the partial file; appended, it would give 12,001,000
  // bytes.
  EXPECT_EQ(GetRanges(), (std::vector<std::string>{"bytes=1000-5243879"}));
  EXPECT_EQ(ReadFile(Cached()), bytes_);
}

TEST_F(VideoDownloadLoopbackTest, ConnectionDroppedMidChunkResumesFromTheBytesOnDisk) {
  LogCapture log;
  // The HEAD uses up the first of the two; the first chunk is cut after 3,000,000 bytes.
  sim_.Faults().Add(kPath, sim::Fault::DropAfter(3'000'000), 2);
  Outcome outcome;
  VideoDownloadManager::Instance()->DownloadVideo(Url(), outcome.Done());
  ASSERT_TRUE(RunUntil([&] { return outcome.calls > 0; }));
  ASSERT_TRUE(outcome.success);
  auto entries = sim_.Log().EntriesFor(kPath);
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[1].range, "bytes=0-5242879");
  EXPECT_FALSE(entries[1].fault.empty());
  auto ranges = GetRanges();
  ASSERT_GE(ranges.size(), 2u);
  // The next request starts at the 3,000,000 bytes that arrived and again spans a full chunk:
  // 3000000 + 5242880 - 1 = 8242879.
  EXPECT_EQ(ranges[1], "bytes=3000000-8242879");
  EXPECT_EQ(ReadFile(Cached()), bytes_);
  // A cut connection that still brought bytes is carried on within the same attempt and uses up
  // none of the retries.
  EXPECT_FALSE(log.Contains(LogType::kInfo, "重试下载"));
}

TEST_F(VideoDownloadLoopbackTest, ChunkCutOffWithChunksChainedBehindItGivesTheExactFile) {
  LogCapture log;
  // The second chunk is cut after 1,000,000 bytes while the third waits behind it.
  FaultAfter(2, sim::Fault::DropAfter(1'000'000));
  Outcome outcome;
  VideoDownloadManager::Instance()->DownloadVideo(Url(), outcome.Done());
  ASSERT_TRUE(RunUntil([&] { return outcome.calls > 0; }));
  ASSERT_TRUE(outcome.success);
  // The cut leaves 5242880 + 1000000 = 6242880 bytes, and all later ranges are counted from there.
  // The range chained earlier, from 10485760, does not appear: sent after a short chunk, it would
  // have left a gap in the file.
  EXPECT_EQ(GetRanges(), (std::vector<std::string>{"bytes=0-5242879", "bytes=5242880-10485759",
                                                   "bytes=6242880-11485759",
                                                   "bytes=11485760-16728639"}));
  // Index 2 is the second chunk, after the HEAD and the first chunk. This makes sure that the
  // fault hit the request it was meant for.
  EXPECT_FALSE(sim_.Log().EntriesFor(kPath)[2].fault.empty());
  EXPECT_EQ(ReadFile(Cached()), bytes_);
  EXPECT_FALSE(log.Contains(LogType::kInfo, "重试下载"));
}

TEST_F(VideoDownloadLoopbackTest, MalformedUrlEndsAfterFourAttempts) {
  Outcome outcome;
  VideoDownloadManager::Instance()->DownloadVideo("http://[::1", outcome.Done());
  // The URL lacks its closing bracket, so no server is involved and the attempts fail quickly;
  // five real seconds are ample.
  ASSERT_TRUE(RunUntil([&] { return outcome.calls > 0; }, std::chrono::seconds(5)));
  EXPECT_FALSE(outcome.success);
  EXPECT_EQ(VideoDownloadManager::Instance()->ActiveDownloads(), 0);
}

}  // namespace
}  // namespace kiosk
