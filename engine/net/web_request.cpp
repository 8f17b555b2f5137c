/*
 * Carries one HTTP request from its settings to a final result and wakes the routine waiting for
 * it. The setters fill a transport request kept in heap State; Send hands that to the engine's
 * transport, whose callback brings the response to OnDone, which derives the result and wakes the
 * waiter. Abort and Release end a transfer early by cancelling it at the transport. The sent flag
 * and the result decide which of these still act, so the setters belong before Send.
 */
#include "engine/net/web_request.h"

#include <cassert>
#include <utility>

#include "engine/core/engine.h"

namespace engine {

bool WebRequestAwaiter::await_ready() const noexcept { return request_->IsDone(); }

void WebRequestAwaiter::await_suspend(Routine::Handle handle) {
  // The waker is stored in State, so OnDone needs only its State pointer to find it. There is one
  // slot: one waiting routine per request.
  request_->state_->waker = RoutineWaker::ForSuspending(handle);
  request_->state_->has_waker = true;
}

WebRequest::WebRequest(HttpMethod method, std::string url) : state_(std::make_unique<State>()) {
  state_->request.method = method;
  state_->request.url = std::move(url);
}

WebRequest WebRequest::Get(std::string url) { return WebRequest(HttpMethod::kGet, std::move(url)); }

WebRequest WebRequest::Head(std::string url) {
  return WebRequest(HttpMethod::kHead, std::move(url));
}

WebRequest WebRequest::Post(std::string url, std::string body) {
  WebRequest request(HttpMethod::kPost, std::move(url));
  request.state_->request.body = std::move(body);
  return request;
}

WebRequest::WebRequest(WebRequest&& other) noexcept : state_(std::move(other.state_)) {}

WebRequest& WebRequest::operator=(WebRequest&& other) noexcept {
  if (this != &other) {
    Release();
    state_ = std::move(other.state_);
  }
  return *this;
}

WebRequest::~WebRequest() { Release(); }

void WebRequest::Release() {
  // A moved-from request holds no state, so its destructor stops here and the transfer lives on
  // with the new owner.
  if (state_ == nullptr) return;
  // The transport's callback holds a raw pointer to this State, so a running transfer is cancelled
  // before the state is freed.
  if (state_->sent && state_->result == Result::kInProgress && state_->transport != nullptr) {
    state_->transport->Cancel(state_->id);
  }
  state_.reset();
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
  state_->request.headers.Add(std::move(name), std::move(value));
}

void WebRequest::SetTimeoutSeconds(int seconds) {
  // Zero and negative values both mean no limit; 30 becomes 30000. Widening before the
  // multiplication keeps large values from overflowing int.
  state_->request.timeout_ms = seconds > 0 ? int64_t{seconds} * 1000 : 0;
}

void WebRequest::SetDownloadFile(std::filesystem::path path, bool append) {
  state_->request.download_file = std::move(path);
  state_->request.append_to_file = append;
}

void WebRequest::SetUseCache(bool use_cache) { state_->request.use_cache = use_cache; }

void WebRequest::SetMaxBodyBytes(size_t bytes) { state_->request.max_body_bytes = bytes; }

void WebRequest::SetMaxFileBytes(int64_t bytes) { state_->request.max_file_bytes = bytes; }

void WebRequest::Send() {
  State& state = *state_;
  if (state.sent) return;
  state.sent = true;
  Engine* engine = Engine::Current();
  if (engine == nullptr) {
    // Without an engine the request ends inside Send, through the usual OnDone path, so a co_await
    // that follows finds it done and does not suspend.
    TransportResponse response;
    response.error = "no engine to send the request";
    OnDone(state, std::move(response));
    return;
  }
  assert(engine->IsMainThread());
  // Kept so that Abort and Release cancel at the transport that issued the id, whatever engine is
  // current by then.
  state.transport = engine->transport();
  State* target = &state;  // heap state; the request cancels this callback before it goes
  state.id = state.transport->Send(state.request, [target](TransportResponse response) {
    OnDone(*target, std::move(response));
  });
}

void WebRequest::SendAfter(const WebRequest& earlier, TransportStartCondition condition) {
  if (state_->sent) return;
  const State& e = *earlier.state_;
  Engine* engine = Engine::Current();
  const bool same_transport = engine != nullptr && e.transport == engine->transport();
  // An earlier request that has ended well leaves nothing to wait for. Any other is named to
  // the transport, which holds this one behind it, or - when it is no longer in flight (ended
  // badly, aborted, never sent, another engine's) - ends this one without starting it.
  if (!(same_transport && e.result != Result::kInProgress && MeetsStartCondition(condition, e.response))) {
    state_->request.start_after = same_transport && e.sent ? e.id : TransportRequestId{0};
    state_->request.start_condition = condition;
  }
  Send();
}

WebRequestAwaiter WebRequest::SendAndWait() {
  // Send ignores a request already sent, so one started by Send or SendAfter can be awaited here
  // later.
  Send();
  return WebRequestAwaiter(*this);
}

void WebRequest::Abort() {
  State& state = *state_;
  // An unsent request is left untouched and can still be sent; a finished one keeps its result.
  if (!state.sent || state.result != Result::kInProgress) return;
  if (state.transport != nullptr) state.transport->Cancel(state.id);
  state.response.outcome = TransportOutcome::kAborted;
  state.result = Result::kConnectionError;
  state.error = "Request aborted";
  if (state.has_waker) {
    // Resume from the queue, not from inside the caller's own code.
    const RoutineWaker waker = state.waker;
    state.has_waker = false;
    if (Engine* engine = Engine::Current()) engine->PostToMain([waker] { waker.Wake(); });
  }
}

void WebRequest::OnDone(State& state, TransportResponse response) {
  state.response = std::move(response);
  switch (state.response.outcome) {
    case TransportOutcome::kFinished:
      // A complete response is judged by status alone: 304 is a success, 404 a protocol error.
      if (state.response.status_code >= 400) {
        state.result = Result::kProtocolError;
        state.error = "HTTP error " + std::to_string(state.response.status_code);
      } else {
        state.result = Result::kSuccess;
      }
      break;
    case TransportOutcome::kDataError:
      state.result = Result::kDataProcessingError;
      state.error = state.response.error;
      break;
    default:
      state.result = Result::kConnectionError;
      // An outcome without text of its own, such as a bare time-out, is reported by its name.
      state.error = state.response.error.empty()
                        ? std::string(TransportOutcomeName(state.response.outcome))
                        : state.response.error;
      break;
  }
  if (state.has_waker) {
    // The resumed routine may destroy this request: nothing touches `state` after Wake.
    const RoutineWaker waker = state.waker;
    state.has_waker = false;
    waker.Wake();
  }
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
  return state_->response.headers.Get(name);
}

std::span<const std::uint8_t> WebRequest::Bytes() const {
  const std::string& body = state_->response.body;
  return {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()};
}

}  // namespace engine
