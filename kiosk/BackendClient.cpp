#include "kiosk/BackendClient.h"

#include "engine/engine.h"

namespace kiosk {

void SendBackendRequest(engine::Component& owner, backend_api::BackendRequest kind,
                        const std::string& url, BackendHandler handler) {
  const backend_api::RequestOptions& options = backend_api::OptionsFor(kind);
  engine::HttpClient client(owner.GetEngine());
  // The time limit counts the answer once the connection stands; connecting keeps the
  // client's default time.
  engine::HttpClient::PostOptions post;
  post.answer_timeout = options.timeout;
  post.use_cache = options.useCache;
  post.max_body_bytes = options.maxBodyBytes;
  client.Post(
      url, post,
      [handler = std::move(handler)](engine::HttpRequestState state, std::string body, int) {
        handler(state, std::move(body));
      },
      owner.GetWeakRef());
}

}  // namespace kiosk
