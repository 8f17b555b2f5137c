#include "kiosk/LocalWebServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <fmt/format.h>

// Must come before asio.hpp, which reads it to build without Boost.
#define ASIO_STANDALONE 1
#include <asio.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>
#include <future>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/test_engine.h"
#include "kiosk/GameNetwork.h"

namespace kiosk {
namespace {

using engine::LogType;
using engine::testing::LogCapture;
using namespace std::chrono_literals;

class LocalWebServerTest : public ::testing::Test {
 protected:
  // The state is static and outlives the fixture, so it is reset on both sides of a test and
  // neither earlier nor later tests can depend on it.
  void SetUp() override { GameNetwork::ResetSharedStateForTesting(); }
  void TearDown() override { GameNetwork::ResetSharedStateForTesting(); }

  engine::Engine& engine() { return *test_engine_; }

  // A server on a free port, listening once the first frame has run.
  LocalWebServer* StartServer(int port = 0) {
    // Kept in the fixture so that a test can destroy the server's object itself.
    object_ = engine().CreateObject("LocalWebServer");
    LocalWebServer* server = object_->AddComponent<LocalWebServer>();
    // Has to be set before Step, whose first frame opens the listener. With 0 the system picks a
    // free port, so tests connect to BoundPort() rather than to this value.
    server->port = port;
    engine().Step();
    return server;
  }

  // Runs frames, with short real sleeps, until `done` or a real-time limit.
  bool PumpUntil(const std::function<bool()>& done) {
    // A steady clock keeps the limit right even if the system time is changed during the run.
    const auto limit = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      engine().Step();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // Waits in real time without running frames.
  static bool WaitUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  template <typename T>
  static bool Ready(const std::future<T>& f) {
    // A zero wait polls without blocking. Send starts its task with std::launch::async, so the
    // status is never "deferred" and does turn ready.
    return f.wait_for(0s) == std::future_status::ready;
  }

  static std::future<httplib::Result> Send(int port, std::string method, std::string path,
                                           std::string body = {}) {
    // Captures by value because the task outlives this call's parameters. The caller must keep the
    // future: the destructor of one made by std::async blocks until the task ends.
    return std::async(std::launch::async, [=] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(5, 0);
      if (method == "POST") return client.Post(path.c_str(), body, "text/plain");
      return client.Get(path.c_str());
    });
  }

  engine::testing::TestEngine test_engine_;
  engine::GameObject* object_ = nullptr;
};

TEST_F(LocalWebServerTest, AnyRequestGetsTheDeviceId) {
  LocalWebServer* server = StartServer();
  ASSERT_TRUE(server->IsListening());
  const std::string id = GameNetwork::GetMacAddress();
  ASSERT_EQ(id.size(), 32u);

  struct Case {
    const char* method;
    const char* path;
    std::string body;
  };
  // The second case has a query and a 3016-byte body (16 + 3000), to show that neither changes the
  // answer.
  const Case cases[] = {
      {"GET", "/", ""},
      {"POST", "/some/other/path?x=1&y=2", "name=value&more=" + std::string(3000, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    auto reply = Send(server->BoundPort(), c.method, c.path, c.body);
    // Frames must run before get(): calling it first would block the very thread that has to
    // produce the answer.
    ASSERT_TRUE(PumpUntil([&] { return Ready(reply); }));
    httplib::Result result = reply.get();
    // A Result is false when no response arrived, so it is tested before it is dereferenced.
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, id);
    EXPECT_EQ(result->get_header_value("Content-Length"), "32");
    EXPECT_EQ(result->get_header_value("Connection"), "close");  // the server closes after it
    EXPECT_EQ(result->body.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos);
  }
}

TEST_F(LocalWebServerTest, RequestsHandedOverInOneFrameAreAllAnsweredByThatFrame) {
  LocalWebServer* server = StartServer();
  ASSERT_TRUE(server->IsListening());
  LogCapture log;
  auto first = Send(server->BoundPort(), "GET", "/a");
  auto second = Send(server->BoundPort(), "POST", "/b", "body");
  // Waits without frames on purpose. A frame run here could answer the first request before the
  // second arrives, and the test would no longer show two answers from one frame.
  ASSERT_TRUE(WaitUntil([&] { return server->PendingRequests() == 2; }));
  EXPECT_FALSE(Ready(first));

  engine().Step();
  // No further frames: the writes were handed to the listener in that one frame.
  ASSERT_TRUE(WaitUntil([&] { return Ready(first) && Ready(second); }));
  // Futures cannot be copied, so the loop goes over pointers to them.
  for (auto* reply : {&first, &second}) {
    httplib::Result result = reply->get();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, GameNetwork::GetMacAddress());
  }
  EXPECT_EQ(log.Count(LogType::kInfo, "Processed request from 127.0.0.1"), 2u);
}

TEST_F(LocalWebServerTest, PortInUseLeavesTheServerSilent) {
  asio::io_context io;
  // This constructor opens, binds and listens at once. The acceptor lives to the end of the test,
  // which keeps the port taken while the server tries it.
  asio::ip::tcp::acceptor other(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  const int taken = other.local_endpoint().port();

  // Capturing starts before StartServer because the failure is logged during its first frame.
  LogCapture log;
  LocalWebServer* server = StartServer(taken);
  EXPECT_TRUE(log.Contains(LogType::kError, "Failed to start HttpListener: "));
  EXPECT_FALSE(log.Contains(LogType::kInfo, "Local web server started."));
  EXPECT_FALSE(server->IsListening());
  EXPECT_EQ(server->BoundPort(), 0);
  // A server that never started must not report a stop either, so its end is played through as
  // well.
  engine().Destroy(object_);
  engine().Step();
  EXPECT_FALSE(log.Contains(LogType::kInfo, "Local web server stopped."));
}

// The demo's server may meet a kiosk or another demo on its port: it moves to a free one.
TEST_F(LocalWebServerTest, PortInUseWithTheFallBackListensOnAFreePort) {
  asio::io_context io;
  asio::ip::tcp::acceptor other(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  const int taken = other.local_endpoint().port();

  LogCapture log;
  object_ = engine().CreateObject("LocalWebServer");
  LocalWebServer* server = object_->AddComponent<LocalWebServer>();
  server->port = taken;
  server->fall_back_to_free_port = true;
  engine().Step();
  ASSERT_TRUE(server->IsListening());
  EXPECT_NE(server->BoundPort(), taken);
  EXPECT_FALSE(log.Contains(LogType::kError, "HttpListener"));
  EXPECT_TRUE(log.Contains(LogType::kInfo, fmt::format("port {} is taken; listening on port {} instead", taken,
                                                       server->BoundPort())));
  auto reply = Send(server->BoundPort(), "GET", "/");
  ASSERT_TRUE(PumpUntil([&] { return Ready(reply); }));
  httplib::Result result = reply.get();
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->body, GameNetwork::GetMacAddress());
}

TEST_F(LocalWebServerTest, EndingTheServerDropsAQueuedRequestUnanswered) {
  LocalWebServer* server = StartServer();
  ASSERT_TRUE(server->IsListening());
  LogCapture log;
  auto reply = Send(server->BoundPort(), "GET", "/");
  ASSERT_TRUE(WaitUntil([&] { return server->PendingRequests() == 1; }));

  engine().Destroy(object_);  // between frames: it gets no further OnFrame
  engine().Step();
  EXPECT_TRUE(log.Contains(LogType::kInfo, "Local web server stopped."));
  ASSERT_TRUE(WaitUntil([&] { return Ready(reply); }));
  httplib::Result result = reply.get();
  // The client sees a broken connection, not an error status: there is no response at all.
  EXPECT_FALSE(result);
  EXPECT_FALSE(log.Contains(LogType::kInfo, "Processed request"));
}

// Local clients that misbehave are cut off unanswered, and the server goes on answering.
TEST_F(LocalWebServerTest, BadClientsAreDroppedAndTheServerKeepsAnswering) {
  object_ = engine().CreateObject("LocalWebServer");
  LocalWebServer* server = object_->AddComponent<LocalWebServer>();
  server->port = 0;
  server->head_timeout_ms = 200;
  server->idle_timeout_ms = 200;
  engine().Step();
  ASSERT_TRUE(server->IsListening());

  struct Case {
    const char* name;
    std::string sent;
  };
  const Case cases[] = {
      {"oversized head",
       "GET / HTTP/1.1\r\nX-Long: " + std::string(LocalWebServer::kMaxHeadBytes * 2, 'x')},
      {"head never finished", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"},
      {"body shorter than its length", "POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\nshort"},
      {"body over the limit", "POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n"},
      {"malformed length", "POST / HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n"},
  };
  asio::io_context io;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    asio::ip::tcp::socket hostile(io);
    hostile.connect({asio::ip::make_address_v4("127.0.0.1"),
                     static_cast<unsigned short>(server->BoundPort())});
    asio::error_code ec;
    asio::write(hostile, asio::buffer(c.sent), ec);
    auto closed = std::async(std::launch::async, [&hostile] {
      char byte = 0;
      asio::error_code read_ec;
      asio::read(hostile, asio::buffer(&byte, 1), read_ec);
      return read_ec;
    });
    ASSERT_TRUE(PumpUntil([&] { return Ready(closed); }));
    const asio::error_code read_ec = closed.get();
    EXPECT_TRUE(read_ec == asio::error::eof || read_ec == asio::error::connection_reset)
        << read_ec.message();
  }
  EXPECT_EQ(server->PendingRequests(), 0u);

  auto reply = Send(server->BoundPort(), "GET", "/");
  ASSERT_TRUE(PumpUntil([&] { return Ready(reply); }));
  httplib::Result result = reply.get();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
}

// Slow clients (silent, a head never finished, a body never finished) fill every place and
// more; with deadlines of a minute, a client that asks promptly is still answered at once,
// because the slow connection that has been reading longest gives way to it.
TEST_F(LocalWebServerTest, SlowClientsGiveWayToAClientThatAsksPromptly) {
  object_ = engine().CreateObject("LocalWebServer");
  LocalWebServer* server = object_->AddComponent<LocalWebServer>();
  server->port = 0;
  server->head_timeout_ms = 60000;
  server->idle_timeout_ms = 60000;
  engine().Step();
  ASSERT_TRUE(server->IsListening());
  const auto endpoint = asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"),
                                                static_cast<unsigned short>(server->BoundPort()));
  const std::string starts[] = {"", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n",
                                "POST / HTTP/1.1\r\nContent-Length: 100000\r\n\r\nabc"};
  asio::io_context io;
  std::vector<std::unique_ptr<asio::ip::tcp::socket>> crowd;
  for (size_t i = 0; i < 200; ++i) {
    auto socket = std::make_unique<asio::ip::tcp::socket>(io);
    asio::error_code ec;
    socket->connect(endpoint, ec);
    if (ec) continue;
    asio::write(*socket, asio::buffer(starts[i % 3]), ec);
    crowd.push_back(std::move(socket));
  }
  ASSERT_GT(crowd.size(), LocalWebServer::kMaxConnections * 2);
  // The server takes in the crowd before the prompt clients come.
  const auto settle = std::chrono::steady_clock::now() + 200ms;
  PumpUntil([&] { return std::chrono::steady_clock::now() > settle; });

  auto small = Send(server->BoundPort(), "GET", "/");
  auto big = Send(server->BoundPort(), "POST", "/", std::string(LocalWebServer::kMaxBodyBytes, 'b'));
  ASSERT_TRUE(PumpUntil([&] { return Ready(small) && Ready(big); }));
  for (auto* reply : {&small, &big}) {
    httplib::Result result = reply->get();
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, GameNetwork::GetMacAddress());
  }
}

}  // namespace
}  // namespace kiosk
