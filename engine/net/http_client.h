// The HTTP client of the backend requests: fire a POST, get one answer back on the main thread.
//
//   engine::HttpClient client(GetEngine());
//   client.PostAsync(url, std::chrono::seconds(4), /*use_cache=*/false,
//       [](engine::HttpRequestState state, std::string body, int status_code) {
//         if (state != engine::HttpRequestState::kFinished) return;   // failed
//         ...
//       },
//       GetWeakRef());
//
// kFinished means a complete HTTP response arrived, whatever its status code (a 500 page is
// finished); every other state is a failure. The request carries an empty body and no headers
// of the caller's. The cache switch is passed on as the request's cache flag; no response
// cache is kept, so it changes nothing on the wire.
//
// Lifetime and threading: main thread only. PostAsync returns at once; the handler runs once,
// from the main-thread queue between frames, in the order the answers arrived. With an owner
// given, the handler is dropped without a call when the owner is gone by then. The client is
// a small handle on the engine's transport and may be a temporary; requests outlive it. A
// request can be cancelled by its id, and then its handler is never called.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/handle.h"
#include "engine/net/transport.h"

namespace engine {

class Component;
class Engine;

enum class HttpRequestState { kFinished, kError, kAborted, kConnectionTimedOut, kTimedOut };

// "finished", "error", "aborted", "connection timed out", "timed out".
std::string_view HttpRequestStateName(HttpRequestState state);

class HttpClient {
 public:
  using Handler = std::function<void(HttpRequestState state, std::string body, int status_code)>;

  explicit HttpClient(Engine& engine);
  explicit HttpClient(std::shared_ptr<Transport> transport);

  // `timeout` bounds the whole request (zero: no limit of its own).
  TransportRequestId PostAsync(const std::string& url, std::chrono::milliseconds timeout,
                               bool use_cache, Handler handler,
                               WeakRef<Component> owner = WeakRef<Component>());

  struct PostOptions {
    // Time allowed for the answer once the connection stands; the connection keeps the
    // transport's default time. Zero: no limit of its own.
    std::chrono::milliseconds answer_timeout{0};
    bool use_cache = true;
    // A longer body ends the request as an error (kError), never reaching the handler whole.
    size_t max_body_bytes = kDefaultMaxBodyBytes;
  };
  TransportRequestId Post(const std::string& url, const PostOptions& options, Handler handler,
                          WeakRef<Component> owner = WeakRef<Component>());
  void Cancel(TransportRequestId id);

 private:
  TransportRequestId Send(TransportRequest request, Handler handler, WeakRef<Component> owner);

  std::shared_ptr<Transport> transport_;
};

}  // namespace engine
