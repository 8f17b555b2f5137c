/*
 * Sends POST requests through a shared Transport and turns each TransportResponse into the state,
 * body and status code that a Handler takes. PostAsync and Post fill in different limits and both
 * end in Send, which wraps the handler. The wrapper holds the handler and the owner but not the
 * client, so an HttpClient may be destroyed while its request is in flight. The state comes from
 * the transport outcome alone: a finished transfer with status 500 is still kFinished.
 */
#include "engine/net/http_client.h"

#include <utility>

#include "engine/core/component.h"
#include "engine/core/engine.h"

namespace engine {

std::string_view HttpRequestStateName(HttpRequestState state) {
  switch (state) {
    case HttpRequestState::kFinished:
      return "finished";
    case HttpRequestState::kError:
      return "error";
    case HttpRequestState::kAborted:
      return "aborted";
    case HttpRequestState::kConnectionTimedOut:
      return "connection timed out";
    case HttpRequestState::kTimedOut:
      return "timed out";
  }
  // Reached for a value outside the enumerators.
  return "error";
}

namespace {
// Connection and data errors both become kError, so a handler cannot tell them apart.
HttpRequestState StateOf(TransportOutcome outcome) {
  switch (outcome) {
    case TransportOutcome::kFinished:
      return HttpRequestState::kFinished;
    case TransportOutcome::kTimedOut:
      return HttpRequestState::kTimedOut;
    case TransportOutcome::kConnectionTimedOut:
      return HttpRequestState::kConnectionTimedOut;
    case TransportOutcome::kAborted:
      return HttpRequestState::kAborted;
    case TransportOutcome::kConnectionError:
    case TransportOutcome::kDataError:
      return HttpRequestState::kError;
  }
  return HttpRequestState::kError;
}
}  // namespace

HttpClient::HttpClient(Engine& engine) : transport_(engine.transport()) {}

HttpClient::HttpClient(std::shared_ptr<Transport> transport) : transport_(std::move(transport)) {}

TransportRequestId HttpClient::PostAsync(const std::string& url, std::chrono::milliseconds timeout,
                                         bool use_cache, Handler handler,
                                         WeakRef<Component> owner) {
  TransportRequest request;
  request.method = HttpMethod::kPost;
  request.url = url;
  // Zero and negative durations both become 0.
  request.timeout_ms = timeout.count() > 0 ? timeout.count() : 0;
  request.use_cache = use_cache;
  return Send(std::move(request), std::move(handler), owner);
}

TransportRequestId HttpClient::Post(const std::string& url, const PostOptions& options,
                                    Handler handler, WeakRef<Component> owner) {
  TransportRequest request;
  request.method = HttpMethod::kPost;
  request.url = url;
  // Sets the answer limit and leaves timeout_ms at its default, the reverse of PostAsync.
  request.answer_timeout_ms = options.answer_timeout.count() > 0 ? options.answer_timeout.count() : 0;
  request.use_cache = options.use_cache;
  request.max_body_bytes = options.max_body_bytes;
  return Send(std::move(request), std::move(handler), owner);
}

TransportRequestId HttpClient::Send(TransportRequest request, Handler handler,
                                    WeakRef<Component> owner) {
  // A default WeakRef names no component (handle slot 0 is never handed out).
  const bool has_owner = !(owner.Id() == HandleId{});
  return transport_->Send(
      std::move(request),
      [handler = std::move(handler), owner, has_owner](TransportResponse response) {
        if (has_owner) {
          // An owner whose destruction is already under way gets nothing either.
          Component* alive = owner.Get();
          if (alive == nullptr || alive->IsDestroyPending()) return;
        }
        // An empty handler is allowed; the response is then dropped.
        if (handler) {
          handler(StateOf(response.outcome), std::move(response.body), response.status_code);
        }
      });
}

void HttpClient::Cancel(TransportRequestId id) { transport_->Cancel(id); }

}  // namespace engine
