// The real transport against a loopback server started by each test.
#include "engine/net/curl_transport.h"

#include <gtest/gtest.h>

#include <optional>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/http_client.h"
#include "engine/testing/test_engine.h"
#include "engine/net/web_request.h"

namespace engine {
namespace {

using Result = WebRequest::Result;
using namespace std::chrono_literals;

// The i / 251 term shifts the letters by one per 251 bytes: byte 0 is 'a', byte 1 is 'h', byte 251
// is 'q'. The sequence repeats after 26 * 251 = 6526 bytes, which does not divide the 300000-byte
// ranges used below, so a range written at the wrong offset fails the comparison.
std::string Pattern(size_t size) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return out;
}

// Gives each test its own loopback server and an engine on a real CurlTransport. The handlers run
// on server threads and talk to the test body through the fields at the end: those under mutex_,
// and the two atomics.
class CurlTransportTest : public ::testing::Test {
 protected:
  CurlTransportTest()
      : file_(Pattern(1 << 20)),
        big_(Pattern(8 << 20)),
        test_engine_(std::make_unique<testing::TestEngine>(Options())) {
    // A worker stays with its connection for as long as that is kept alive, and /barrier blocks
    // kConcurrent of them at once. With fewer than 16 workers the barrier could not fill and would
    // answer "alone".
    server_.new_task_queue = [] { return new httplib::ThreadPool(40); };
    server_.set_tcp_nodelay(true);
    // The handler sets the whole body; httplib itself cuts it down and answers 206 when the
    // request carries a Range header.
    server_.Get("/file", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(file_, "application/octet-stream");
    });
    server_.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(big_, "application/octet-stream");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such file", "text/plain");
    });
    server_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      // The test body reads both seen_ fields from its own thread, so they are written under the
      // lock.
      std::lock_guard lock(mutex_);
      seen_method_ = req.method;
      seen_body_ = req.body;
      res.set_header("X-Echo-Length", std::to_string(req.body.size()));
      res.set_content("echo:" + req.body, "text/plain");
    });
    server_.Post("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("server error", "text/plain");
    });
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      // Waiting releases the lock, so other handlers can run meanwhile. The 5 s lie well above the
      // client limits under test (300 ms and 1 s), and the destructor sets release_ to end the
      // wait early.
      released_.wait_for(lock, 5s, [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    server_.Post("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      released_.wait_for(lock, 5s, [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    server_.Get("/barrier", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      ++arrived_;
      // released_ is shared with the /slow handlers, so all waiters are woken and each checks its
      // own condition again.
      released_.notify_all();
      // False after 5 s without the sixteenth arrival, which is what a client sending one request
      // at a time would cause.
      const bool all = released_.wait_for(lock, 5s, [this] { return arrived_ >= kConcurrent; });
      res.set_content(all ? "together" : "alone", "text/plain");
    });
    server_.Get("/stream", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [this](size_t, httplib::DataSink& sink) {
                                         const std::string block(64 * 1024, 'z');
                                         // A failed write is how the server learns that the client
                                         // closed the connection; client_gone_ passes that on to
                                         // the test.
                                         if (!sink.write(block.data(), block.size())) {
                                           client_gone_ = true;
                                           return false;
                                         }
                                         // Counts what the socket has accepted, which can be ahead
                                         // of what the client has read or written to its file.
                                         streamed_ += block.size();
                                         std::this_thread::sleep_for(5ms);
                                         if (streamed_ > (64u << 20)) {
                                           sink.done();  // the client never went away
                                         }
                                         return true;
                                       });
    });
    // Ignores any range asked for: 200 and a body without end.
    server_.Get("/endless", [this](const httplib::Request& req, httplib::Response& res) {
      const_cast<httplib::Request&>(req).ranges.clear();  // or the server would answer 206
      res.set_chunked_content_provider("application/octet-stream",
                                       [this](size_t, httplib::DataSink& sink) {
                                         const std::string block(64 * 1024, 'e');
                                         if (!sink.write(block.data(), block.size())) return false;
                                         streamed_ += block.size();
                                         // Returning false ends the body after 256 MiB, so the
                                         // handler stops even if the client's bound does not.
                                         return streamed_ < (256u << 20);
                                       });
    });
    // Answers any range with 206 and a body longer than the range asked for.
    server_.Get("/overlong", [](const httplib::Request&, httplib::Response& res) {
      res.status = 206;
      res.set_header("Content-Range", "bytes 0-99/1000");
      // Chunked encoding sends no Content-Length, so the 1000 bytes contradict only the 100
      // announced in Content-Range. The transport has to count the bytes itself to notice.
      res.set_chunked_content_provider("application/octet-stream",
                                       [](size_t, httplib::DataSink& sink) {
                                         const std::string block(1000, 'o');
                                         sink.write(block.data(), block.size());
                                         sink.done();
                                         return true;
                                       });
    });
    // The system picks a free port. Binding happens here, before the server thread starts, so
    // port_ is set before anything reads it.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The constructor then waits until the server is running, so that neither a request nor the
    // stop() in the destructor can come before the listen loop.
    server_thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }

  ~CurlTransportTest() override {
    {
      // Changing release_ under the lock keeps a handler from missing the wake-up between checking
      // its condition and going to sleep.
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    // The engine and its transport go first: kept-alive connections would hold server
    // threads until their idle limit.
    test_engine_.reset();
    // stop() makes listen_after_bind return; without it the join below would wait forever.
    server_.stop();
    server_thread_.join();
  }

  // Static because the constructor calls it from the initializer list, before server_ and the
  // fields after it exist.
  static EngineOptions Options() {
    EngineOptions options;
    options.transport = std::make_shared<CurlTransport>();
    return options;
  }

  // The first star goes through the unique_ptr, the second through TestEngine's own operator.
  Engine& engine() { return **test_engine_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Frames on virtual time, paced on the wall clock until `done` or a real-time limit.
  template <typename Pred>
  bool RunUntil(Pred done, std::chrono::milliseconds limit = 10s) {
    // The condition is checked before the deadline and before any step, so one that already holds
    // runs no frame. Stepping is needed because completions are posted to the main thread; the 1
    // ms sleep leaves real time for the network and server threads.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      engine().Step();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  // True means that the request ended within 10 s, not that it succeeded: a 404 or a refused
  // connection also returns true. Callers check result() themselves.
  bool Finish(WebRequest& request) {
    request.Send();
    return RunUntil([&] { return request.IsDone(); });
  }

  // A missing file reads as an empty string, so a comparison with real content fails instead of
  // throwing.
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // A loopback port with nobody listening: bound, noted and closed again.
  static int ClosedPort() {
    // The address is left with port 0, for which bind picks a free port; getsockname then reads
    // the number back in network byte order. As listen is not called, a connection attempt to it
    // is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
  }

  // Both the number of requests sent and the number /barrier waits for; keep it below the 40
  // server threads.
  static constexpr int kConcurrent = 16;

  const std::string file_;
  const std::string big_;
  // Held by pointer so that the destructor can drop the engine while the server still runs.
  std::unique_ptr<testing::TestEngine> test_engine_;
  httplib::Server server_;
  int port_ = 0;
  std::thread server_thread_;
  // Guards release_, arrived_ and the seen_ strings.
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  int arrived_ = 0;
  std::string seen_method_, seen_body_;
  // Atomic because RunUntil conditions poll these two without taking mutex_. streamed_ adds up
  // over all /stream and /endless requests of a test and is not reset between them.
  std::atomic<bool> client_gone_{false};
  std::atomic<size_t> streamed_{0};
};

TEST_F(CurlTransportTest, GetHeadAndPostOnTheWire) {
  WebRequest get = WebRequest::Get(Url("/file"));
  ASSERT_TRUE(Finish(get));
  EXPECT_EQ(get.result(), Result::kSuccess);
  EXPECT_EQ(get.ResponseCode(), 200);
  EXPECT_EQ(get.Text(), file_);
  // The header names here and below differ in case from those the server sends, so the lookup has
  // to ignore case.
  EXPECT_EQ(get.GetResponseHeader("content-type"), "application/octet-stream");

  WebRequest head = WebRequest::Head(Url("/file"));
  ASSERT_TRUE(Finish(head));
  EXPECT_EQ(head.result(), Result::kSuccess);
  // HEAD reports the length of the full body, 1048576, while no body follows.
  EXPECT_EQ(head.GetResponseHeader("CONTENT-LENGTH"), std::to_string(file_.size()));
  EXPECT_TRUE(head.Text().empty());

  WebRequest post = WebRequest::Post(Url("/echo"), "a=1&b=2");
  ASSERT_TRUE(Finish(post));
  EXPECT_EQ(post.Text(), "echo:a=1&b=2");
  EXPECT_EQ(post.GetResponseHeader("x-echo-length"), "7");
  std::lock_guard lock(mutex_);
  EXPECT_EQ(seen_method_, "POST");
  EXPECT_EQ(seen_body_, "a=1&b=2");
}

TEST_F(CurlTransportTest, HttpClientPostsEmptyBodiesAndAnErrorStatusIsFinished) {
  std::vector<std::tuple<HttpRequestState, std::string, int>> answers;
  auto record = [&](HttpRequestState state, std::string body, int code) {
    answers.emplace_back(state, std::move(body), code);
  };
  HttpClient client(engine());
  client.PostAsync(Url("/echo"), 4s, false, record);
  ASSERT_TRUE(RunUntil([&] { return answers.size() == 1; }));
  client.PostAsync(Url("/fail"), 5s, true, record);
  ASSERT_TRUE(RunUntil([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers[0], std::make_tuple(HttpRequestState::kFinished, std::string("echo:"), 200));
  EXPECT_EQ(answers[1],
            std::make_tuple(HttpRequestState::kFinished, std::string("server error"), 500));
  // /fail does not record anything, so these still hold what /echo saw: a POST whose body is
  // empty.
  std::lock_guard lock(mutex_);
  EXPECT_EQ(seen_method_, "POST");
  EXPECT_TRUE(seen_body_.empty());
}

TEST_F(CurlTransportTest, RangeRequestsAppendToTheDownloadFile) {
  const std::filesystem::path path = test_engine_->DataFolder() / "video.temp";
  const size_t chunk = 300000;  // the last range runs past the end of the file
  int64_t done = 0;
  // With 1048576 bytes and ranges of 300000 this takes four requests, and the last one
  // (900000-1199999) delivers 148576 bytes.
  for (int i = 0; done < static_cast<int64_t>(file_.size()); ++i) {
    SCOPED_TRACE(i);
    WebRequest request = WebRequest::Get(Url("/file"));
    request.SetRequestHeader(
        "Range", "bytes=" + std::to_string(done) + "-" + std::to_string(done + chunk - 1));
    request.SetDownloadFile(path, /*append=*/true);
    ASSERT_TRUE(Finish(request));
    ASSERT_EQ(request.result(), Result::kSuccess) << request.Error();
    EXPECT_EQ(request.ResponseCode(), 206);
    EXPECT_TRUE(request.Bytes().empty());
    // Stops the test if a request succeeds without data; done would stay put and the loop would
    // not end.
    ASSERT_GT(request.DownloadedBytes(), 0);
    done += request.DownloadedBytes();
  }
  EXPECT_EQ(ReadFile(path), file_);

  // An error answer leaves the file as it was.
  WebRequest missing = WebRequest::Get(Url("/missing"));
  missing.SetDownloadFile(path, /*append=*/true);
  ASSERT_TRUE(Finish(missing));
  EXPECT_EQ(missing.result(), Result::kProtocolError);
  EXPECT_EQ(missing.ResponseCode(), 404);
  // The body of an error answer is kept in memory, even though a download file was set.
  EXPECT_EQ(missing.Text(), "no such file");
  EXPECT_EQ(ReadFile(path), file_);
}

TEST_F(CurlTransportTest, LargeBodyStreamsToTheFileNotToMemory) {
  const std::filesystem::path path = test_engine_->DataFolder() / "big.bin";
  WebRequest request = WebRequest::Get(Url("/big"));
  request.SetDownloadFile(path, /*append=*/false);
  request.SetMaxBodyBytes(1 << 20);  // far below the body: the file path has no such limit
  ASSERT_TRUE(Finish(request));
  ASSERT_EQ(request.result(), Result::kSuccess) << request.Error();
  EXPECT_EQ(request.DownloadedBytes(), static_cast<int64_t>(big_.size()));
  EXPECT_TRUE(request.Bytes().empty());
  EXPECT_EQ(ReadFile(path), big_);

  // The same 8 MiB body and 1 MiB limit, but without a file: now the limit applies and the request
  // fails.
  WebRequest in_memory = WebRequest::Get(Url("/big"));
  in_memory.SetMaxBodyBytes(1 << 20);
  ASSERT_TRUE(Finish(in_memory));
  EXPECT_EQ(in_memory.result(), Result::kDataProcessingError);
}

TEST_F(CurlTransportTest, TimeLimitAndRefusedConnectionAreFailures) {
  WebRequest slow = WebRequest::Get(Url("/slow"));
  slow.SetTimeoutSeconds(1);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Finish(slow));
  EXPECT_EQ(slow.result(), Result::kConnectionError);
  EXPECT_NE(slow.Error().find("timed out"), std::string::npos) << slow.Error();
  // 3 s lies between the 1 s limit and the 5 s the server holds its answer, so passing shows that
  // the limit ended the request.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);

  std::vector<HttpRequestState> states;
  auto record = [&](HttpRequestState state, std::string, int) { states.push_back(state); };
  // The client is a temporary that is gone after this statement. The answer still arrives, because
  // the completion holds the handler and not the client.
  HttpClient(engine()).PostAsync(Url("/slow"), 300ms, false, record);
  const int closed_port = ClosedPort();
  HttpClient(engine()).PostAsync("http://127.0.0.1:" + std::to_string(closed_port) + "/x", 4s,
                                 false, record);
  ASSERT_TRUE(RunUntil([&] { return states.size() == 2; }));
  EXPECT_EQ(states[0], HttpRequestState::kError);  // refused: answers first
  // HttpClient has a state of its own for a time limit, whereas WebRequest above reports
  // kConnectionError and tells the cause in its text.
  EXPECT_EQ(states[1], HttpRequestState::kTimedOut);

  WebRequest refused =
      WebRequest::Get("http://127.0.0.1:" + std::to_string(closed_port) + "/x");
  ASSERT_TRUE(Finish(refused));
  EXPECT_EQ(refused.result(), Result::kConnectionError);
  // No answer came, so there is no status code to report.
  EXPECT_EQ(refused.ResponseCode(), 0);
}

TEST_F(CurlTransportTest, AnswerTimeCountsFromTheConnectionAndBodiesAreBounded) {
  std::vector<std::pair<HttpRequestState, std::string>> answers;
  auto record = [&](HttpRequestState state, std::string body, int) { answers.emplace_back(state, body); };
  HttpClient::PostOptions quick;
  // Sets answer_timeout_ms, a different limit from the timeout_ms that PostAsync fills in.
  quick.answer_timeout = 300ms;
  const auto start = std::chrono::steady_clock::now();
  HttpClient(engine()).Post(Url("/slow"), quick, record);
  ASSERT_TRUE(RunUntil([&] { return answers.size() == 1; }));
  EXPECT_EQ(answers[0].first, HttpRequestState::kTimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);

  HttpClient::PostOptions bounded;
  bounded.answer_timeout = 2s;
  // "echo:" has 5 bytes and passes; "server error" has 12 and goes over.
  bounded.max_body_bytes = 8;
  // Two separate results, since both requests run at once and may end in either order.
  std::optional<std::pair<HttpRequestState, std::string>> echo, fail;
  HttpClient(engine()).Post(Url("/echo"), bounded, [&](HttpRequestState state, std::string body, int) {
    echo.emplace(state, body);  // "echo:" alone fits
  });
  HttpClient(engine()).Post(Url("/fail"), bounded, [&](HttpRequestState state, std::string body, int) {
    fail.emplace(state, body);  // "server error" does not
  });
  ASSERT_TRUE(RunUntil([&] { return echo && fail; }));
  EXPECT_EQ(*echo, std::make_pair(HttpRequestState::kFinished, std::string("echo:")));
  // Going over the bound gives kError rather than kFinished with status 500.
  EXPECT_EQ(fail->first, HttpRequestState::kError);
}

TEST_F(CurlTransportTest, OnlyWebProtocolsAreSpoken) {
  const std::filesystem::path secret = test_engine_->DataFolder() / "secret.txt";
  // The file really exists, so the failure below comes from the protocol and not from a missing
  // path.
  std::ofstream(secret) << "secret";
  WebRequest request = WebRequest::Get("file://" + secret.string());
  ASSERT_TRUE(Finish(request));
  EXPECT_EQ(request.result(), Result::kConnectionError);
  EXPECT_TRUE(request.Text().empty());
}

TEST_F(CurlTransportTest, ManyRequestsAreInFlightAtOnce) {
  std::vector<WebRequest> requests;
  for (int i = 0; i < kConcurrent; ++i) {
    // push_back may relocate requests that are already sent, so a WebRequest has to stay in flight
    // across a move.
    requests.push_back(WebRequest::Get(Url("/barrier")));
    requests.back().Send();
  }
  ASSERT_TRUE(RunUntil([&] {
    for (const WebRequest& r : requests) {
      if (!r.IsDone()) return false;
    }
    return true;
  }));
  for (const WebRequest& r : requests) {
    EXPECT_EQ(r.result(), Result::kSuccess) << r.Error();
    EXPECT_EQ(r.Text(), "together");  // each waited until all had arrived at the server
  }
}

TEST_F(CurlTransportTest, DestroyingARequestMidTransferAbortsIt) {
  // Options() put a CurlTransport into the engine, which makes the cast valid; ActiveTransfers is
  // declared on that class.
  auto& transport = static_cast<CurlTransport&>(*engine().transport());
  const std::filesystem::path path = test_engine_->DataFolder() / "stream.bin";
  {
    WebRequest request = WebRequest::Get(Url("/stream"));
    request.SetDownloadFile(path, /*append=*/false);
    request.Send();
    ASSERT_TRUE(RunUntil([&] { return streamed_ > (1u << 20); }));
    EXPECT_FALSE(request.IsDone());
  }
  ASSERT_TRUE(RunUntil([&] { return client_gone_.load(); }, 5s));
  // The main thread's count must be zero at once, while ActiveTransfers follows when the network
  // thread has handled the abort, hence the polling.
  EXPECT_EQ(engine().transport()->InFlightCount(), 0u);
  EXPECT_TRUE(RunUntil([&] { return transport.ActiveTransfers() == 0; }, 2s));
  const auto size_after_abort = std::filesystem::file_size(path);
  engine().RunFrames(10);
  EXPECT_EQ(std::filesystem::file_size(path), size_after_abort);
}

// A Range request answered with 200 and an endless body stops at the caller's bound; a 206
// that runs past the range asked for stops at the range.
TEST_F(CurlTransportTest, StreamedBodiesAreBoundedByWhatTheCallerExpects) {
  const std::filesystem::path path = test_engine_->DataFolder() / "bounded.bin";
  WebRequest endless = WebRequest::Get(Url("/endless"));
  endless.SetRequestHeader("Range", "bytes=0-65535");
  endless.SetDownloadFile(path, /*append=*/true);
  // The range asks for 65536 bytes, but the answer is a plain 200, so this 1 MiB is the bound that
  // has to stop the body.
  endless.SetMaxFileBytes(1 << 20);
  ASSERT_TRUE(Finish(endless));
  EXPECT_EQ(endless.result(), Result::kDataProcessingError);
  EXPECT_EQ(endless.ResponseCode(), 200);
  EXPECT_LE(std::filesystem::file_size(path), 1u << 20);

  WebRequest overlong = WebRequest::Get(Url("/overlong"));
  overlong.SetRequestHeader("Range", "bytes=0-99");
  overlong.SetDownloadFile(path, /*append=*/false);
  // No SetMaxFileBytes here: the bound of 100 bytes comes from the range 0-99 alone.
  ASSERT_TRUE(Finish(overlong));
  EXPECT_EQ(overlong.result(), Result::kDataProcessingError);
  EXPECT_LE(std::filesystem::file_size(path), 100u);
}

// Needs no fixture, as the function is static and sends nothing. The upper-case URL is there
// because URL schemes ignore case.
TEST(CurlRedirects, NeverLeaveHttps) {
  EXPECT_STREQ(CurlTransport::RedirectProtocolsFor("https://media.example/a.mp4"), "https");
  EXPECT_STREQ(CurlTransport::RedirectProtocolsFor("HTTPS://media.example/a.mp4"), "https");
  EXPECT_STREQ(CurlTransport::RedirectProtocolsFor("http://media.example/a.mp4"), "http,https");
}

// Once the request is cancelled, not one more byte lands in its file.
TEST_F(CurlTransportTest, NoWriteLandsAfterCancel) {
  const std::filesystem::path path = test_engine_->DataFolder() / "cancelled.bin";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::optional<WebRequest> request = WebRequest::Get(Url("/stream"));
    request->SetDownloadFile(path, /*append=*/false);
    request->Send();
    // streamed_ carries over from earlier rounds, so progress is measured from its present value.
    const size_t start = streamed_;
    ASSERT_TRUE(RunUntil([&] { return streamed_ > start + (1u << 20); }));
    request.reset();  // cancels
    // Read straight after the cancel, with no wait for the network thread: Abort takes the gate
    // that is held around file writes, so the size must already be final.
    const auto size_at_cancel = std::filesystem::file_size(path);
    std::this_thread::sleep_for(50ms);
    engine().RunFrames(3);
    EXPECT_EQ(std::filesystem::file_size(path), size_at_cancel);
  }
}

TEST_F(CurlTransportTest, EngineShutdownAbortsTransfersInFlight) {
  bool called = false;
  HttpClient(engine()).PostAsync(Url("/slow"), 0ms, false,
                                 [&](HttpRequestState, std::string, int) { called = true; });
  WebRequest request = WebRequest::Get(Url("/slow"));
  request.Send();
  engine().RunFrames(2);
  const auto start = std::chrono::steady_clock::now();
  test_engine_->Restart();  // the transport is shared with the options and outlives the engine
  engine().RunFrames(5);
  // Less than the 5 s for which /slow holds its answers, so the restart cannot have waited for
  // them.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_FALSE(called);
}

TEST_F(CurlTransportTest, ChainedRangesFollowEachOtherWithoutTheFrameLoop) {
  const std::filesystem::path path = test_engine_->DataFolder() / "chained.temp";
  constexpr int64_t kPiece = 300000;  // four ranges, the last one short
  std::vector<WebRequest> chain;
  for (int64_t first = 0; first < static_cast<int64_t>(file_.size()); first += kPiece) {
    WebRequest request = WebRequest::Get(Url("/file"));
    request.SetRequestHeader("Range", "bytes=" + std::to_string(first) + "-" +
                                          std::to_string(first + kPiece - 1));
    request.SetDownloadFile(path, /*append=*/true);
    if (chain.empty()) {
      request.Send();
    } else {
      // Describes what the predecessor must have delivered. For the range from 600000 that is a
      // 206 with 300000 bytes starting at 300000. A full kPiece is right for each predecessor,
      // because the short range is last and nothing follows it.
      request.SendAfter(chain.back(), {.status_code = 206,
                                       .body_bytes = kPiece,
                                       .range_first_byte = first - kPiece});
    }
    chain.push_back(std::move(request));
  }
  // No frame runs: the network thread starts each range as the one before it ends.
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  // Watches the file because completions need a frame to arrive. The exists() check comes first,
  // since file_size throws for a missing path.
  while (std::chrono::steady_clock::now() < give_up &&
         !(std::filesystem::exists(path) && std::filesystem::file_size(path) == file_.size())) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(ReadFile(path), file_);
  // Now frames run and deliver the completions that were waiting for the main thread.
  ASSERT_TRUE(RunUntil([&] { return chain.back().IsDone(); }));
  for (const WebRequest& r : chain) EXPECT_EQ(r.result(), Result::kSuccess) << r.Error();
}

TEST_F(CurlTransportTest, ChainedRequestEndsUnstartedAfterAFailureOrACancel) {
  const std::filesystem::path path = test_engine_->DataFolder() / "behind.bin";
  WebRequest missing = WebRequest::Get(Url("/missing"));
  missing.Send();
  WebRequest after_missing = WebRequest::Get(Url("/file"));
  after_missing.SetDownloadFile(path, /*append=*/true);
  // Even with no expectations given, a 404 keeps the next request from starting.
  after_missing.SendAfter(missing, {});
  ASSERT_TRUE(RunUntil([&] { return after_missing.IsDone(); }));
  EXPECT_EQ(missing.ResponseCode(), 404);
  EXPECT_EQ(after_missing.result(), Result::kConnectionError);
  EXPECT_NE(after_missing.Error().find("not started"), std::string::npos) << after_missing.Error();

  // On the heap so that it can be destroyed while the request chained after it lives on.
  auto stream = std::make_unique<WebRequest>(WebRequest::Get(Url("/stream")));
  stream->Send();
  WebRequest after_stream = WebRequest::Get(Url("/file"));
  after_stream.SetDownloadFile(path, /*append=*/true);
  after_stream.SendAfter(*stream, {});
  ASSERT_TRUE(RunUntil([&] { return streamed_ > (1u << 20); }));
  stream.reset();  // aborts the transfer
  ASSERT_TRUE(RunUntil([&] { return after_stream.IsDone(); }));
  EXPECT_EQ(after_stream.result(), Result::kConnectionError);
  // Neither chained request started, so neither created the file they share.
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace engine
