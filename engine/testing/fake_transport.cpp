/*
 * Plays the part of a network transport: requests get scripted answers, delivered by the engine's
 * clock. Start either launches a request or holds it behind an earlier one. Launch picks the
 * answer at once, works out when it is due and puts the finished response in pending_. Pump,
 * posted to the main thread, delivers what is due in order of time and lets held requests follow
 * the one they waited for. Scripts must therefore be in place before a request is launched, not
 * merely before its answer is due.
 */
#include "engine/testing/fake_transport.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/core/engine.h"

namespace engine::testing {

namespace {

// An answer with this delay is never due: the request ends by one of its time limits or by Abort,
// or stays pending.
constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr double kEpsilon = 1e-9;

double Now() {
  Engine* engine = Engine::Current();
  return engine != nullptr ? engine->clock().Now() : 0.0;
}

// The earlier of the request's time limit and its stall limit, in seconds.
double LimitSeconds(const TransportRequest& request) {
  // Limits of 0 or less do not count, and with neither set the result is infinite. Limits of 30000
  // and 10000 ms give 10 seconds.
  double limit = kNever;
  if (request.timeout_ms > 0) limit = static_cast<double>(request.timeout_ms) / 1000.0;
  if (request.stall_timeout_ms > 0) {
    limit = std::min(limit, static_cast<double>(request.stall_timeout_ms) / 1000.0);
  }
  return limit;
}

}  // namespace

FakeResponse FakeResponse::Ok(std::string body) { return Status(200, std::move(body)); }

FakeResponse FakeResponse::Status(int status_code, std::string body) {
  FakeResponse r;
  r.status_code = status_code;
  r.body = std::move(body);
  return r;
}

FakeResponse FakeResponse::Error(TransportOutcome outcome, std::string message) {
  FakeResponse r;
  r.outcome = outcome;
  r.status_code = 0;
  r.error = message.empty() ? std::string(TransportOutcomeName(outcome)) : std::move(message);
  return r;
}

FakeResponse FakeResponse::Never() {
  FakeResponse r;
  r.delay_seconds = kNever;
  return r;
}

FakeTransport::FakeTransport()
    : default_(FakeResponse::Error(TransportOutcome::kConnectionError,
                                   "Failed to connect: no answer scripted")),
      self_(std::make_shared<FakeTransport*>(this)) {}

// A posted pump may outlive this object. It holds only a weak reference to self_, and does nothing
// once that is null or gone.
FakeTransport::~FakeTransport() { *self_ = nullptr; }

void FakeTransport::Respond(std::string url, FakeResponse response) {
  // The rule hands out a copy each time, so it can answer any number of requests.
  RespondWith([url = std::move(url), response = std::move(response)](const TransportRequest& r) {
    return r.url == url ? std::optional<FakeResponse>(response) : std::nullopt;
  });
}

void FakeTransport::RespondOnce(std::string url, FakeResponse response) {
  once_.emplace_back(std::move(url), std::move(response));
}

void FakeTransport::RespondPrefix(std::string prefix, FakeResponse response) {
  RespondWith(
      [prefix = std::move(prefix), response = std::move(response)](const TransportRequest& r) {
        return r.url.starts_with(prefix) ? std::optional<FakeResponse>(response) : std::nullopt;
      });
}

void FakeTransport::RespondWith(Handler handler) { rules_.push_back(std::move(handler)); }

void FakeTransport::ClearRules() {
  // Answers already picked for launched requests stay; requests launched from now on get default_
  // until new rules are added.
  once_.clear();
  rules_.clear();
}

std::vector<FakeTransport::SentRequest> FakeTransport::RequestsTo(
    const std::string& url_prefix) const {
  std::vector<SentRequest> out;
  // The log has launched requests only: a held one appears when it is released, and one that ends
  // without starting does not appear.
  for (const SentRequest& s : log_) {
    if (s.request.url.starts_with(url_prefix)) out.push_back(s);
  }
  return out;
}

FakeResponse FakeTransport::Answer(const TransportRequest& request) {
  // One-time answers come before the rules, the oldest for a URL first, and are used up.
  for (auto it = once_.begin(); it != once_.end(); ++it) {
    if (it->first == request.url) {
      FakeResponse r = std::move(it->second);
      once_.erase(it);
      return r;
    }
  }
  // The newest rule wins, so a later one can make an exception to an earlier one. After a prefix
  // rule for "a/", an exact rule for "a/b" answers that URL and the prefix rule still answers
  // "a/c".
  for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
    if (std::optional<FakeResponse> r = (*it)(request)) return std::move(*r);
  }
  return default_;
}

TransportResponse FakeTransport::Finish(const TransportRequest& request, FakeResponse answer) {
  TransportResponse response;
  response.outcome = answer.outcome;
  response.status_code = answer.status_code;
  response.headers = std::move(answer.headers);
  response.error = std::move(answer.error);
  if (request.method == HttpMethod::kHead) return response;  // a HEAD answer has no body
  if (StreamsToFile(request, answer.status_code)) {
    const bool replace = ReplacesFile(request, answer.status_code);
    // With nothing to append the file is not even opened, whereas an empty body that replaces must
    // still empty the file.
    if (answer.body.empty() && !replace) return response;
    // As on the wire: the bytes within the bound land, the rest is refused.
    const int64_t limit = StreamedBodyLimit(request, answer.status_code, response.headers);
    const bool over = static_cast<int64_t>(answer.body.size()) > limit;
    // With a limit of 100 and a body of 150 bytes, 100 are written and the outcome is kDataError.
    const size_t kept = over ? static_cast<size_t>(limit) : answer.body.size();
    std::ofstream out(request.download_file,
                      std::ios::binary | (replace ? std::ios::trunc : std::ios::app));
    out.write(answer.body.data(), static_cast<std::streamsize>(kept));
    // Closed before the test, so that an error in writing out the last buffered bytes is seen too.
    out.close();
    if (!out) {
      response.outcome = TransportOutcome::kDataError;
      response.error = "cannot write " + request.download_file.string();
      return response;
    }
    response.bytes_written_to_file = static_cast<int64_t>(kept);
    // Tells the caller that its wish to append was not followed and the earlier content is gone.
    response.truncated_file = replace && request.append_to_file;
    if (over) {
      response.outcome = TransportOutcome::kDataError;
      response.error = "response body exceeds " + std::to_string(limit) + " bytes";
    }
    return response;
  }
  // A body kept in memory is dropped whole when too long; one of exactly the limit passes.
  if (answer.body.size() > request.max_body_bytes) {
    response.outcome = TransportOutcome::kDataError;
    response.error = "response body exceeds " + std::to_string(request.max_body_bytes) + " bytes";
    return response;
  }
  response.body = std::move(answer.body);
  return response;
}

void FakeTransport::Start(TransportRequestId id, TransportRequest request) {
  if (request.start_after) {
    const TransportRequestId after = *request.start_after;
    // The earlier request may itself be held, so chains of any length can be built up in advance.
    const bool waiting =
        std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.id == after; }) ||
        std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.id == after; });
    if (waiting) {
      held_.push_back(Held{id, std::move(request)});
    } else {
      // In flight for the caller yet known to nobody here: it cannot end well any more.
      EndNotStarted(id, Now(), false);
    }
    return;
  }
  Launch(id, std::move(request), Now(), false);
}

void FakeTransport::Launch(TransportRequestId id, TransportRequest request, double start,
                           bool chained) {
  FakeResponse answer = Answer(request);
  double limit = LimitSeconds(request);
  if (request.answer_timeout_ms > 0) {
    // This limit starts once the connection stands. With connect_seconds 2 and 5000 ms it falls at
    // 7 seconds, so a delay of 8 ends as a timeout at start + 7.
    limit = std::min(limit, answer.connect_seconds + static_cast<double>(request.answer_timeout_ms) / 1000.0);
  }
  double due = start + answer.delay_seconds;
  TransportResponse response;
  if (answer.delay_seconds > limit + kEpsilon) {
    due = start + limit;
    response.outcome = TransportOutcome::kTimedOut;
    response.error = "Operation timed out after " +
                     std::to_string(static_cast<int64_t>(std::llround(limit * 1000))) +
                     " milliseconds with 0 bytes received";
  } else if (std::isfinite(due)) {
    // Any download file is written now, though the response is delivered only when due. An answer
    // that never comes is not finished at all.
    response = Finish(request, std::move(answer));
  }
  log_.push_back(SentRequest{id, std::move(request), start, false, false});
  pending_.push_back(Pending{id, due, ++order_, std::move(response), chained});
  SchedulePump();
}

// Goes through pending_ like an answer, so the caller hears of it from Pump and not from within
// its own call. Requests held behind this one are dealt with when it is delivered.
void FakeTransport::EndNotStarted(TransportRequestId id, double at, bool chained) {
  pending_.push_back(Pending{id, at, ++order_, NotStartedResponse(), chained});
  SchedulePump();
}

void FakeTransport::ReleaseChained(TransportRequestId id, double at,
                                   const TransportResponse* earlier) {
  std::vector<Held> released;
  for (auto it = held_.begin(); it != held_.end();) {
    if (it->request.start_after == id) {
      released.push_back(std::move(*it));
      it = held_.erase(it);
    } else {
      ++it;
    }
  }
  // A null `earlier` means that the request was aborted, so nothing behind it may start. Followers
  // begin at `at`, the time the earlier one was due, even if the pump runs late: due at 1.0 and
  // pumped at 1.5, a follower with a delay of 0.2 is due at 1.2.
  for (Held& h : released) {
    if (earlier != nullptr && MeetsStartCondition(h.request.start_condition, *earlier)) {
      Launch(h.id, std::move(h.request), at, true);
    } else {
      EndNotStarted(h.id, at, true);
    }
  }
}

void FakeTransport::Abort(TransportRequestId id) {
  if (SentRequest* s = Find(id)) s->cancelled = true;
  // The aborted request itself gets no response, but those held behind it are told that they did
  // not start.
  std::erase_if(pending_, [id](const Pending& p) { return p.id == id; });
  std::erase_if(held_, [id](const Held& h) { return h.id == id; });
  // A pump still queued (perhaps in an engine that is going away) is superseded by the next.
  if (pending_.empty()) pump_posted_ = false;
  ReleaseChained(id, Now(), nullptr);
}

FakeTransport::SentRequest* FakeTransport::Find(TransportRequestId id) {
  // Searched from the newest, so an id used again finds its latest request.
  for (auto it = log_.rbegin(); it != log_.rend(); ++it) {
    if (it->id == id) return &*it;
  }
  return nullptr;
}

void FakeTransport::SchedulePump() {
  if (pump_posted_) return;
  pump_posted_ = true;
  // One pump is posted at a time. The number lets Pump ignore one that was replaced after Abort
  // cleared pump_posted_.
  const uint64_t generation = ++pump_generation_;
  std::weak_ptr<FakeTransport*> weak = self_;
  const bool posted = PostToMain([weak, generation] {
    std::shared_ptr<FakeTransport*> self = weak.lock();
    if (self != nullptr && *self != nullptr) (*self)->Pump(generation);
  });
  // With no engine bound nothing can be delivered; a later Send tries again.
  if (!posted) pump_posted_ = false;
}

void FakeTransport::Pump(uint64_t generation) {
  if (generation != pump_generation_) return;
  // Cleared before any delivery, so that a request sent by a callback can post the next pump.
  pump_posted_ = false;
  const double now = Now();
  // Requests sent by the callbacks below wait for the next pump, as they would for the next
  // frame; what the answers here start on their own does not.
  const uint64_t last_order = order_;
  for (;;) {
    auto next = pending_.end();
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (it->due > now + kEpsilon || (it->order > last_order && !it->chained)) continue;
      // The earliest due time goes first, and equal times go in the order of queueing.
      if (next == pending_.end() || it->due < next->due ||
          (it->due == next->due && it->order < next->order)) {
        next = it;
      }
    }
    if (next == pending_.end()) break;
    // Taken out of pending_ before the callback runs, since that may change the list.
    Pending p = std::move(*next);
    pending_.erase(next);
    if (SentRequest* s = Find(p.id)) s->answered = true;
    const TransportResponse summary = EndedSummary(p.response);
    // Followers are queued before the callback runs, so it finds them pending and can abort them.
    ReleaseChained(p.id, p.due, &summary);
    // A callback may send or cancel requests; the loop looks at pending_ afresh each time.
    Deliver(p.id, std::move(p.response));
  }
  const bool waiting = std::any_of(pending_.begin(), pending_.end(),
                                   [](const Pending& p) { return std::isfinite(p.due); });
  // Posts itself again until the clock reaches the remaining due times. Answers that never come do
  // not keep it going.
  if (waiting) SchedulePump();
}

}  // namespace engine::testing
