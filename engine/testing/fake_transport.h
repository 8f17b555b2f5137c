// A scripted transport for unit tests: answers by URL on virtual engine time.
//
//   engine::testing::TestEngine test_engine;                 // binds a FakeTransport
//   engine::testing::FakeTransport& net = test_engine.fake_transport();
//   net.Respond("https://api.example/poll", FakeResponse::Ok("{\"code\":0}").After(0.5));
//   net.RespondPrefix("https://cdn.example/", FakeResponse::Status(404));
//   net.Respond("https://api.example/slow", FakeResponse::Never());   // only a timeout ends it
//   ... send requests, test_engine->Advance(5) ...
//   EXPECT_EQ(net.requests().back().request.method, engine::HttpMethod::kPost);
//
// An answer "arrives" once its delay has passed on the engine's clock, and is delivered from
// the main-thread queue in the first frame at or after that moment, never inside Send. The
// request's own limits apply on the same clock: an answer later than the request's time
// limit (or than its stall limit) becomes a "timed out" completion at the limit, so a 4 s
// timeout test takes a few milliseconds. A download file is written as the real transport
// would (2xx bodies only, append or replace), at delivery time.
//
// A request chained after another (TransportRequest::start_after) is held until that one's
// answer arrives; it is then answered by the rules and starts at that moment of engine time, and
// when its own answer is due by the same frame it is delivered in that frame too, right after,
// as the network thread would have it. One whose predecessor misses the condition, fails or is
// cancelled is delivered kAborted and writes nothing. requests() lists requests as they go out,
// so a chained request that never started is not there.
//
// Rules: RespondOnce answers are used first, oldest first, and are used up; then the other
// rules, newest first (so a test can override an earlier rule); then the default, which is
// a connection error until SetDefault changes it.
//
// Lifetime and threading: main thread only. It reads the clock of Engine::Current().
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/transport.h"

namespace engine::testing {

struct FakeResponse {
  TransportOutcome outcome = TransportOutcome::kFinished;
  int status_code = 200;
  HttpHeaders headers;
  std::string body;
  std::string error;
  double delay_seconds = 0;  // engine time until the answer arrives; infinity: never
  double connect_seconds = 0;  // part of the delay spent before the connection stands

  static FakeResponse Ok(std::string body = {});
  static FakeResponse Status(int status_code, std::string body = {});
  // An error completion; no status code unless one is set afterwards (a transfer cut off
  // after its headers has one).
  static FakeResponse Error(TransportOutcome outcome, std::string message = {});
  static FakeResponse Never();

  FakeResponse& After(double seconds) {
    delay_seconds = seconds;
    return *this;
  }
  // The first `seconds` of the delay pass before the connection stands (an answer time limit
  // counts from then).
  FakeResponse& ConnectingFor(double seconds) {
    connect_seconds = seconds;
    return *this;
  }
  FakeResponse& WithHeader(std::string name, std::string value) {
    headers.Add(std::move(name), std::move(value));
    return *this;
  }
  FakeResponse& WithStatus(int code) {
    status_code = code;
    return *this;
  }
};

class FakeTransport : public Transport {
 public:
  // Returns an answer for the request, or nothing to let the next rule decide.
  using Handler = std::function<std::optional<FakeResponse>(const TransportRequest&)>;

  struct SentRequest {
    TransportRequestId id = 0;
    TransportRequest request;
    double sent_at = 0;  // engine clock
    bool answered = false;
    bool cancelled = false;
  };

  FakeTransport();
  ~FakeTransport() override;

  void Respond(std::string url, FakeResponse response);
  void RespondOnce(std::string url, FakeResponse response);
  void RespondPrefix(std::string prefix, FakeResponse response);
  void RespondWith(Handler handler);
  void SetDefault(FakeResponse response) { default_ = std::move(response); }
  void ClearRules();

  // Every request sent, in order, with what became of it.
  const std::vector<SentRequest>& Requests() const { return log_; }
  std::vector<SentRequest> RequestsTo(const std::string& url_prefix) const;
  size_t PendingCount() const { return pending_.size(); }
  // Requests waiting for the one before them to end.
  size_t HeldCount() const { return held_.size(); }
  void ClearLog() { log_.clear(); }

 protected:
  void Start(TransportRequestId id, TransportRequest request) override;
  void Abort(TransportRequestId id) override;

 private:
  struct Pending {
    TransportRequestId id;
    double due;
    uint64_t order;
    TransportResponse response;
    bool chained = false;  // started (or given up) by its predecessor's end: due in the same pump
  };
  struct Held {
    TransportRequestId id;
    TransportRequest request;
  };

  // Answers the request as if it went out at `start` (engine clock).
  void Launch(TransportRequestId id, TransportRequest request, double start, bool chained);
  void EndNotStarted(TransportRequestId id, double at, bool chained);
  // Starts or gives up what was held for `id`; `earlier` is its answer, null when cancelled.
  void ReleaseChained(TransportRequestId id, double at, const TransportResponse* earlier);
  FakeResponse Answer(const TransportRequest& request);
  TransportResponse Finish(const TransportRequest& request, FakeResponse answer);
  SentRequest* Find(TransportRequestId id);
  void SchedulePump();
  void Pump(uint64_t generation);

  std::vector<std::pair<std::string, FakeResponse>> once_;
  std::vector<Handler> rules_;
  FakeResponse default_;
  std::vector<SentRequest> log_;
  std::vector<Pending> pending_;
  std::vector<Held> held_;
  uint64_t order_ = 0;
  bool pump_posted_ = false;
  uint64_t pump_generation_ = 0;  // only the newest posted pump runs
  // Pump tasks may sit in an engine's queue after this transport is gone.
  std::shared_ptr<FakeTransport*> self_;
};

}  // namespace engine::testing
