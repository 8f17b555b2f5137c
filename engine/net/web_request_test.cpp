/*
 * Runs WebRequest against a fake transport, on an engine whose frames and clock the tests step by
 * hand. A test scripts the answer for a URL, sends the request directly or inside a Fetcher
 * routine, moves time forward, then checks the request, the transport's log and sometimes a
 * download file. Where an answer matters it is scripted before the request is sent. The later
 * tests chain requests that append to one file and check when each starts, and that the rest stay
 * unstarted when an earlier one goes wrong.
 */
#include "engine/net/web_request.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/test_engine.h"

namespace engine {
namespace {

using testing::FakeResponse;
using Result = WebRequest::Result;

constexpr char kUrl[] = "https://media.example/clip.mp4";

// Runs one request in a routine and keeps what it saw after the wait.
class Fetcher : public Component {
 public:
  // The values are copied out because the request lives in the routine's frame and is gone once
  // Fetch returns.
  struct Seen {
    Result result = Result::kInProgress;
    int code = 0;
    std::string text;
    std::string error;
    std::string content_length;
    int64_t downloaded = 0;
    // Stays -1 until the routine has resumed, a moment the clock would not give.
    double resumed_at = -1;
  };

  // Taking the request by value moves it into the coroutine frame, so stopping the routine or
  // destroying its object also destroys the request and cancels its transfer.
  Routine Fetch(WebRequest request) {
    co_await request.SendAndWait();
    seen.result = request.result();
    seen.code = request.ResponseCode();
    seen.text = request.Text();
    seen.error = request.Error();
    seen.content_length = request.GetResponseHeader("content-length");
    seen.downloaded = request.DownloadedBytes();
    seen.resumed_at = GetEngine().clock().Now();
    // Raised last, so a count of 1 means all of `seen` has been filled in.
    ++resumed;
  }

  std::optional<Seen> Run(WebRequest request, int frames = 3) {
    (void)StartRoutine(Fetch(std::move(request)));
    GetEngine().RunFrames(frames);
    // An empty optional separates a routine that never woke from one that woke with a poor result.
    if (resumed == 0) return std::nullopt;
    return seen;
  }

  Seen seen;
  int resumed = 0;
};

class WebRequestTest : public ::testing::Test {
 protected:
  Engine& engine() { return *test_engine_; }
  testing::FakeTransport& net() { return test_engine_.fake_transport(); }
  // Each fetcher gets its own game object, so a test can destroy one without touching another.
  Fetcher* NewFetcher() { return engine().CreateObject("fetcher")->AddComponent<Fetcher>(); }
  std::string ReadFile(const std::filesystem::path& path) {
    // A file that does not exist reads as an empty string, which the chain tests rely on when
    // nothing was written. Binary mode keeps the bytes unchanged.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  void WriteFile(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the test goes on.
    std::ofstream(path, std::ios::binary) << text;
  }

  // GoogleTest builds a new fixture for each test, so tests can expect exact request counts in the
  // transport's log.
  testing::TestEngine test_engine_;
};

TEST_F(WebRequestTest, ResultFollowsTheOutcomeAndStatusCode) {
  struct Case {
    const char* name;
    FakeResponse answer;
    Result result;
    int code;
  };
  // The rows sit on both sides of the 400 boundary and cover failures with and without a status.
  // The cut-off row keeps its 206 yet is a connection error, and the time-out row carries no text,
  // so its error has to come from the outcome's name.
  const Case cases[] = {
      {"200", FakeResponse::Ok("body"), Result::kSuccess, 200},
      {"206", FakeResponse::Status(206, "part"), Result::kSuccess, 206},
      {"304", FakeResponse::Status(304), Result::kSuccess, 304},
      {"404", FakeResponse::Status(404, "missing"), Result::kProtocolError, 404},
      {"500", FakeResponse::Status(500, "oops"), Result::kProtocolError, 500},
      {"refused", FakeResponse::Error(TransportOutcome::kConnectionError, "refused"),
       Result::kConnectionError, 0},
      {"cut off after headers",
       FakeResponse::Error(TransportOutcome::kConnectionError, "reset").WithStatus(206),
       Result::kConnectionError, 206},
      {"connection timed out", FakeResponse::Error(TransportOutcome::kConnectionTimedOut),
       Result::kConnectionError, 0},
      {"write failed", FakeResponse::Error(TransportOutcome::kDataError, "disk full"),
       Result::kDataProcessingError, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net().Respond(kUrl, c.answer);
    // A new fetcher per case starts with `resumed` at zero, so an earlier case cannot pass for
    // this one's wake-up.
    std::optional<Fetcher::Seen> seen = NewFetcher()->Run(WebRequest::Get(kUrl));
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->result, c.result);
    EXPECT_EQ(seen->code, c.code);
    EXPECT_EQ(seen->text, c.answer.body);  // an error page keeps its body
    // Checks both directions: a failure must have error text, and a success must have none.
    EXPECT_EQ(seen->error.empty(), c.result == Result::kSuccess);
  }
}

TEST_F(WebRequestTest, HeadersAreFoundWhateverTheirCase) {
  net().Respond(kUrl, FakeResponse::Ok().WithHeader("Content-Length", "12000000"));
  WebRequest request = WebRequest::Head(kUrl);
  request.Send();
  engine().RunFrames(1);
  ASSERT_TRUE(request.IsDone());
  EXPECT_EQ(request.GetResponseHeader("content-length"), "12000000");
  EXPECT_EQ(request.GetResponseHeader("CONTENT-LENGTH"), "12000000");
  // A header that was not sent gives an empty string rather than a failure.
  EXPECT_EQ(request.GetResponseHeader("Last-Modified"), "");
}

TEST_F(WebRequestTest, CompletionNeverArrivesInsideSend) {
  net().Respond(kUrl, FakeResponse::Ok("x"));
  WebRequest request = WebRequest::Get(kUrl);
  request.Send();
  // The answer has no delay, yet it must wait for a frame, so a caller can go on working with the
  // request after Send without finding it already done.
  EXPECT_FALSE(request.IsDone());
  EXPECT_EQ(request.result(), Result::kInProgress);
  engine().RunFrames(1);
  EXPECT_TRUE(request.IsDone());
  EXPECT_EQ(request.Text(), "x");
}

TEST_F(WebRequestTest, RequestGoesOutAsConfigured) {
  WebRequest request = WebRequest::Get(kUrl);
  request.SetRequestHeader("Range", "bytes=5242880-10485759");
  request.SetTimeoutSeconds(30);
  request.SetUseCache(false);
  request.Send();
  WebRequest post = WebRequest::Post("https://api.example/p", "a=1");
  post.Send();
  // Both entries are expected without running a frame, because Send reaches the transport at once.
  ASSERT_EQ(net().Requests().size(), 2u);
  const TransportRequest& sent = net().Requests()[0].request;
  EXPECT_EQ(sent.method, HttpMethod::kGet);
  EXPECT_EQ(sent.url, kUrl);
  EXPECT_EQ(sent.headers.Get("range"), "bytes=5242880-10485759");
  // 30 seconds are handed over as 30000 milliseconds.
  EXPECT_EQ(sent.timeout_ms, 30000);
  EXPECT_FALSE(sent.use_cache);
  EXPECT_EQ(net().Requests()[1].request.method, HttpMethod::kPost);
  EXPECT_EQ(net().Requests()[1].request.body, "a=1");
}

TEST_F(WebRequestTest, TimeLimitRunsOnEngineTime) {
  // With no answer ever coming, the time limit is the one thing that can end this request.
  net().Respond(kUrl, FakeResponse::Never());
  Fetcher* slow = NewFetcher();
  WebRequest request = WebRequest::Get(kUrl);
  request.SetTimeoutSeconds(10);
  const double start = engine().clock().Now();
  (void)slow->StartRoutine(slow->Fetch(std::move(request)));
  // 9.9 seconds is just inside the limit of 10; the next 0.2 crosses it.
  engine().Advance(9.9);
  EXPECT_EQ(slow->resumed, 0);
  engine().Advance(0.2);
  ASSERT_EQ(slow->resumed, 1);
  EXPECT_EQ(slow->seen.result, Result::kConnectionError);
  EXPECT_NE(slow->seen.error.find("timed out"), std::string::npos) << slow->seen.error;
  // The routine must wake near 10.0 itself; a wake at the end of the advance, 10.1, would fall
  // outside the tolerance.
  EXPECT_NEAR(slow->seen.resumed_at - start, 10.0, 0.05);

  // An answer inside the limit is delivered when it arrives.
  net().Respond(kUrl, FakeResponse::Ok("late").After(3));
  Fetcher* in_time = NewFetcher();
  WebRequest second = WebRequest::Get(kUrl);
  // The answer is due at 3 seconds, before this limit of 4, and the steps to 2.9 and 3.1 bracket
  // its arrival.
  second.SetTimeoutSeconds(4);
  (void)in_time->StartRoutine(in_time->Fetch(std::move(second)));
  engine().Advance(2.9);
  EXPECT_EQ(in_time->resumed, 0);
  engine().Advance(0.2);
  ASSERT_EQ(in_time->resumed, 1);
  EXPECT_EQ(in_time->seen.result, Result::kSuccess);
  EXPECT_EQ(in_time->seen.text, "late");
}

TEST_F(WebRequestTest, DestroyingTheWaitingRoutineAbortsTheRequest) {
  net().Respond(kUrl, FakeResponse::Ok("x").After(1));
  Fetcher* f = NewFetcher();
  (void)f->StartRoutine(f->Fetch(WebRequest::Get(kUrl)));
  engine().RunFrames(2);
  // Proves the transfer is really running before the object goes; otherwise the zero below would
  // show nothing.
  ASSERT_EQ(engine().transport()->InFlightCount(), 1u);
  engine().Destroy(f->GetGameObject());
  engine().RunFrames(1);
  EXPECT_EQ(engine().transport()->InFlightCount(), 0u);
  ASSERT_EQ(net().Requests().size(), 1u);
  // Cancelled and not answered together show that the destruction ended the request, not a late
  // answer.
  EXPECT_TRUE(net().Requests()[0].cancelled);
  EXPECT_FALSE(net().Requests()[0].answered);
  engine().Advance(2);  // the answer's moment passes: nothing is delivered, nothing crashes
  EXPECT_EQ(net().PendingCount(), 0u);
}

TEST_F(WebRequestTest, StoppedRoutineAndDestroyedRequestGetNothing) {
  net().Respond(kUrl, FakeResponse::Ok("x").After(1));
  Fetcher* f = NewFetcher();
  (void)f->StartRoutine(f->Fetch(WebRequest::Get(kUrl)), "fetch");
  // No frame has run since the start, yet the log below must hold this request, so the test also
  // counts on StartRoutine running the body up to its first wait.
  f->StopRoutine("fetch");
  {
    // The second way to lose a request: no routine at all, just an owner leaving its scope while
    // the transfer is running.
    WebRequest dropped = WebRequest::Get(kUrl);
    dropped.Send();
  }
  engine().Advance(2);
  EXPECT_EQ(f->resumed, 0);
  ASSERT_EQ(net().Requests().size(), 2u);
  EXPECT_TRUE(net().Requests()[0].cancelled);
  EXPECT_TRUE(net().Requests()[1].cancelled);
}

TEST_F(WebRequestTest, AbortEndsTheWaitAsAConnectionError) {
  net().Respond(kUrl, FakeResponse::Never());
  WebRequest request = WebRequest::Get(kUrl);
  request.Send();
  engine().RunFrames(1);
  request.Abort();
  // No frame is run after Abort, since it writes the result itself instead of waiting for a
  // callback.
  EXPECT_TRUE(request.IsDone());
  EXPECT_EQ(request.result(), Result::kConnectionError);
  EXPECT_EQ(request.Error(), "Request aborted");
  EXPECT_TRUE(net().Requests()[0].cancelled);
}

TEST_F(WebRequestTest, MovedRequestKeepsItsTransfer) {
  net().Respond(kUrl, FakeResponse::Ok("x").After(0.5));
  WebRequest first = WebRequest::Get(kUrl);
  first.Send();
  // The callback points to the heap State, which changes owner without moving in memory. The
  // emptied `first` must not cancel the transfer when it is destroyed.
  WebRequest moved = std::move(first);
  engine().Advance(1);
  EXPECT_TRUE(moved.IsDone());
  EXPECT_EQ(moved.Text(), "x");
}

TEST_F(WebRequestTest, DownloadFileTakesOnlySuccessfulBodies) {
  const std::filesystem::path file = test_engine_.DataFolder() / "clip.temp";
  // Runs one request to its end against the shared file. The steps below depend on their order, as
  // each starts from what the last one left there.
  auto fetch_into = [&](FakeResponse answer, bool append, bool ranged) {
    net().Respond(kUrl, std::move(answer));
    WebRequest request = WebRequest::Get(kUrl);
    if (ranged) request.SetRequestHeader("Range", "bytes=5-9");
    request.SetDownloadFile(file, append);
    request.Send();
    engine().RunFrames(1);
    EXPECT_TRUE(request.IsDone());
    return request;
  };
  // Five bytes, offsets 0 to 4, so the range 5-9 continues exactly where the file stops.
  WriteFile(file, "01234");

  WebRequest part = fetch_into(FakeResponse::Status(206, "56789"), true, true);
  EXPECT_EQ(part.result(), Result::kSuccess);
  EXPECT_EQ(part.DownloadedBytes(), 5);
  // The five bytes are counted as downloaded but went to the file, so none are kept in memory.
  EXPECT_TRUE(part.Bytes().empty());
  EXPECT_EQ(ReadFile(file), "0123456789");

  // An error page stays in memory and leaves the partial file alone.
  WebRequest missing = fetch_into(FakeResponse::Status(416, "bad range"), true, true);
  EXPECT_EQ(missing.result(), Result::kProtocolError);
  EXPECT_EQ(missing.Text(), "bad range");
  EXPECT_EQ(ReadFile(file), "0123456789");

  // A server that ignores the range sends the whole resource: it replaces, not appends.
  WebRequest whole = fetch_into(FakeResponse::Ok("ABCDEFGHIJKL"), true, true);
  EXPECT_TRUE(whole.ReplacedDownloadFile());
  EXPECT_EQ(ReadFile(file), "ABCDEFGHIJKL");

  // Without append, three bytes replace the twelve already there.
  WebRequest fresh = fetch_into(FakeResponse::Ok("new"), false, false);
  EXPECT_EQ(ReadFile(file), "new");
}

TEST_F(WebRequestTest, OversizedBodyIsADataProcessingError) {
  net().Respond(kUrl, FakeResponse::Ok(std::string(2000, 'x')));
  WebRequest request = WebRequest::Get(kUrl);
  // The body is twice this limit. The text must then be empty, not the first 1000 bytes.
  request.SetMaxBodyBytes(1000);
  request.Send();
  engine().RunFrames(1);
  EXPECT_EQ(request.result(), Result::kDataProcessingError);
  EXPECT_TRUE(request.Text().empty());
}

// --- chains (SendAfter) ---------------------------------------------------------------------

class WebRequestChainTest : public WebRequestTest {
 protected:
  static std::string Part(int i) { return "https://media.example/part" + std::to_string(i); }
  std::filesystem::path File() { return test_engine_.DataFolder() / "chain.temp"; }

  // Three parts appended to one file, each sent to start after the one before had a 206 of
  // exactly three bytes.
  std::vector<WebRequest> SendChain() {
    std::vector<WebRequest> chain;
    for (int i = 0; i < 3; ++i) {
      WebRequest request = WebRequest::Get(Part(i));
      request.SetDownloadFile(File(), /*append=*/true);
      if (i == 0) {
        request.Send();
      } else {
        // The reference to the last element is needed just for this call; SendAfter takes the id
        // and result from it and keeps no pointer.
        request.SendAfter(chain.back(), kWhole);
      }
      // Growing the vector moves requests already in flight, which is harmless because their
      // callbacks point to heap State.
      chain.push_back(std::move(request));
    }
    return chain;
  }

  // Matches scripted bodies such as "aaa". A 206 with two bytes misses it by size, and a 200
  // misses it by status.
  static constexpr TransportStartCondition kWhole{.status_code = 206, .body_bytes = 3};
};

TEST_F(WebRequestChainTest, EachStartsWhenTheOneBeforeEndsWellAndAppendsInOrder) {
  for (int i = 0; i < 3; ++i) {
    // Bodies are "aaa", "bbb" and "ccc". Each delay counts from that part's own start, so the
    // parts end at about 1, 2 and 3 seconds.
    net().Respond(Part(i), FakeResponse::Status(206, std::string(3, char('a' + i))).After(1));
  }
  std::vector<WebRequest> chain = SendChain();
  EXPECT_EQ(net().Requests().size(), 1u);  // the others are held, not on the wire
  // Just past the first answer: the second part has started but is not due until about 2.0.
  engine().Advance(1.05);
  EXPECT_TRUE(chain[0].IsDone());
  EXPECT_FALSE(chain[1].IsDone());
  ASSERT_EQ(net().Requests().size(), 2u);
  EXPECT_NEAR(net().Requests()[1].sent_at, 1.0, 1e-9);  // when the first answer arrived
  // Brings the clock to 3.05, just after the third part ends.
  engine().Advance(2);
  for (const WebRequest& r : chain) EXPECT_EQ(r.result(), Result::kSuccess) << r.Error();
  EXPECT_EQ(ReadFile(File()), "aaabbbccc");

  // Answers that arrive at once run the whole chain within one frame.
  std::filesystem::remove(File());
  for (int i = 0; i < 3; ++i) net().Respond(Part(i), FakeResponse::Status(206, "xyz"));
  std::vector<WebRequest> fast = SendChain();
  engine().RunFrames(1);
  for (const WebRequest& r : fast) EXPECT_TRUE(r.IsDone());
  EXPECT_EQ(ReadFile(File()), "xyzxyzxyz");
}

TEST_F(WebRequestChainTest, AFirstAnswerThatMissesTheConditionEndsTheRestUnstarted) {
  struct Case {
    const char* name;
    FakeResponse first;
    std::string file_after;  // what the first answer itself left in the file
  };
  // Each first answer misses the condition differently. A short or whole body still lands in the
  // file, and the cut-off one has the right status but no complete response.
  const std::vector<Case> cases = {
      {"error status", FakeResponse::Status(500, "oops"), ""},
      {"short body", FakeResponse::Status(206, "aa"), "aa"},
      {"whole resource", FakeResponse::Ok("abcdef"), "abcdef"},
      {"cut off", FakeResponse::Error(TransportOutcome::kConnectionError).WithStatus(206), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(File());
    // Requests logged by the previous case would upset the count of one below.
    net().ClearLog();
    net().Respond(Part(0), c.first);
    // The later parts are scripted to succeed, so one started by mistake would leave "zzz" in the
    // file.
    for (int i = 1; i < 3; ++i) net().Respond(Part(i), FakeResponse::Status(206, "zzz"));
    std::vector<WebRequest> chain = SendChain();
    engine().RunFrames(2);
    for (int i = 1; i < 3; ++i) {
      ASSERT_TRUE(chain[i].IsDone());
      EXPECT_EQ(chain[i].result(), Result::kConnectionError);
      // The text tells a request that was held back from one that went out and failed.
      EXPECT_NE(chain[i].Error().find("not started"), std::string::npos) << chain[i].Error();
      EXPECT_EQ(chain[i].ResponseCode(), 0);
    }
    EXPECT_EQ(net().Requests().size(), 1u);
    EXPECT_EQ(ReadFile(File()), c.file_after);
  }
}

TEST_F(WebRequestChainTest, CancellingTheFirstEndsTheRestUnstarted) {
  net().Respond(Part(0), FakeResponse::Status(206, "aaa").After(1));
  for (int i = 1; i < 3; ++i) net().Respond(Part(i), FakeResponse::Status(206, "zzz"));
  std::vector<WebRequest> chain = SendChain();
  // Halfway to the first answer, so the first part is in flight and the other two are held behind
  // it.
  engine().Advance(0.5);
  // Erasing shifts the later requests down by move assignment, and it is that assignment onto the
  // first element which releases its state and cancels its transfer.
  chain.erase(chain.begin());  // destroying the first aborts it
  engine().RunFrames(1);
  for (const WebRequest& r : chain) {
    ASSERT_TRUE(r.IsDone());
    EXPECT_EQ(r.result(), Result::kConnectionError);
  }
  // Passes the moment the cancelled answer was due, to show that it neither arrives nor starts the
  // held parts.
  engine().Advance(2);
  ASSERT_EQ(net().Requests().size(), 1u);
  EXPECT_TRUE(net().Requests()[0].cancelled);
  EXPECT_EQ(ReadFile(File()).find("zzz"), std::string::npos);
  EXPECT_EQ(net().PendingCount(), 0u);
}

TEST_F(WebRequestChainTest, AfterARequestThatHasEndedGoesOutAtOnceOrNotAtAll) {
  net().Respond(Part(0), FakeResponse::Status(206, "aaa"));
  net().Respond(Part(1), FakeResponse::Status(206, "bbb"));
  WebRequest first = WebRequest::Get(Part(0));
  first.Send();
  engine().RunFrames(1);
  ASSERT_TRUE(first.Meets(kWhole));
  WebRequest met = WebRequest::Get(Part(1));
  // The first request has already met the condition, so this one goes out as a plain send with
  // nothing to wait for.
  met.SendAfter(first, kWhole);
  WebRequest missed = WebRequest::Get(Part(1));
  // The first ended with 206, so asking for 200 can no longer come true and this request ends
  // unstarted.
  missed.SendAfter(first, {.status_code = 200});
  WebRequest never_sent = WebRequest::Get(Part(0));
  WebRequest orphan = WebRequest::Get(Part(1));
  // The condition is left empty, so what ends this request is that the earlier one was never sent.
  orphan.SendAfter(never_sent, {});
  engine().RunFrames(1);
  EXPECT_EQ(met.result(), Result::kSuccess);
  EXPECT_EQ(missed.result(), Result::kConnectionError);
  EXPECT_EQ(orphan.result(), Result::kConnectionError);
  // Just `first` and `met` reached the wire.
  EXPECT_EQ(net().Requests().size(), 2u);
}

}  // namespace
}  // namespace engine
