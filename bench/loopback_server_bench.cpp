// The loopback device-id server under local abuse: how long a client that asks promptly waits
// for its answer, in frames of a 30 frames-a-second engine run in real time, while 200 slow
// clients hold connections (silent, or a head or body never finished) and while 1,000 clients
// each send a request with a 1 MiB body at once. Target: a few frames, never seconds.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/socket.h>

#define ASIO_STANDALONE 1
#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/testing/test_engine.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/LocalWebServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using asio::ip::tcp;

void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Clients of one kind, run on a thread of their own.
class Crowd {
 public:
  Crowd() : work_(asio::make_work_guard(io_)) {}
  ~Crowd() {
    io_.stop();
    if (thread_.joinable()) thread_.join();
  }
  // `count` clients that connect and send `bytes`, then wait for the server to close.
  void Connect(const tcp::endpoint& to, size_t count, std::shared_ptr<const std::string> bytes) {
    for (size_t i = 0; i < count; ++i) {
      auto socket = std::make_shared<tcp::socket>(io_);
      sockets_.push_back(socket);
      socket->async_connect(to, [socket, bytes](const asio::error_code& ec) {
        if (ec) return;
        asio::async_write(*socket, asio::buffer(*bytes), [socket, bytes](const asio::error_code&, size_t) {
          auto byte = std::make_shared<char>();
          socket->async_read_some(asio::buffer(byte.get(), 1),
                                  [socket, byte](const asio::error_code&, size_t) {});
        });
      });
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { io_.run(); });
  }

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::vector<std::shared_ptr<tcp::socket>> sockets_;
  std::thread thread_;
};

// Frames until a prompt GET is answered, the engine stepping every 1/30 s of wall time.
int FramesUntilAnswered(engine::Engine& engine, const tcp::endpoint& to, double* milliseconds) {
  std::atomic<bool> answered{false};
  const auto start = Clock::now();
  asio::io_context io;
  tcp::socket socket(io, tcp::v4());  // opened here, so that giving up below needs no race
  std::thread client([&] {
    asio::error_code ec;
    socket.connect(to, ec);
    asio::write(socket, asio::buffer(std::string("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")), ec);
    std::string reply;
    asio::read(socket, asio::dynamic_buffer(reply), ec);  // until the server closes
    answered = reply.starts_with("HTTP/1.1 200");
  });
  int frames = 0;
  auto next = Clock::now();
  while (!answered && Clock::now() - start < std::chrono::seconds(15)) {
    engine.Step();
    ++frames;
    next += std::chrono::microseconds(33333);
    std::this_thread::sleep_until(next);
  }
  // A server that never answers must not hold the run: the client gives up.
  if (!answered) ::shutdown(socket.native_handle(), SHUT_RDWR);
  client.join();
  *milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return answered ? frames : -1;
}

void Run(benchmark::State& state, bool flood) {
  RaiseDescriptorLimit();
  for (auto _ : state) {
    kiosk::GameNetwork::ResetSharedStateForTesting();
    engine::testing::TestEngine test_engine;
    auto* server = test_engine->CreateObject("LocalWebServer")->AddComponent<kiosk::LocalWebServer>();
    server->port = 0;
    test_engine->Step();
    if (!server->IsListening()) {
      state.SkipWithError("the server did not start");
      return;
    }
    const tcp::endpoint to(asio::ip::make_address_v4("127.0.0.1"),
                           static_cast<unsigned short>(server->BoundPort()));
    Crowd crowd;
    if (flood) {
      const std::string body(kiosk::LocalWebServer::kMaxBodyBytes, 'b');
      crowd.Connect(to, 1000, std::make_shared<const std::string>(
                                  "POST / HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
                                  "\r\n\r\n" + body));
    } else {
      crowd.Connect(to, 70, std::make_shared<const std::string>(""));
      crowd.Connect(to, 65, std::make_shared<const std::string>("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
      crowd.Connect(to, 65, std::make_shared<const std::string>(
                                "POST / HTTP/1.1\r\nContent-Length: 100000\r\n\r\nabc"));
    }
    // The crowd is in before the prompt client asks.
    for (int i = 0; i < 3; ++i) {
      test_engine->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    double ms = 0;
    const int frames = FramesUntilAnswered(*test_engine, to, &ms);
    if (frames < 0) {
      state.SkipWithError("the prompt request was not answered within 15 s");
      return;
    }
    state.counters["frames"] = frames;
    state.counters["ms"] = ms;
  }
}

void BM_PromptRequestAmong200SlowClients(benchmark::State& state) { Run(state, false); }
void BM_PromptRequestDuringAFloodOf1000LargeRequests(benchmark::State& state) { Run(state, true); }

BENCHMARK(BM_PromptRequestAmong200SlowClients)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PromptRequestDuringAFloodOf1000LargeRequests)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
