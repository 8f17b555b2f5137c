#include "kiosk/BackendClient.h"

#include "engine/engine.h"

namespace kiosk {

void SendBackendRequest(engine::Component& owner, backend_api::BackendRequest kind,
                        const std::string& url, BackendHandler handler) {
  const backend_api::RequestOptions& options = backend_api::OptionsFor(kind);
  engine::HttpClient client(owner.GetEngine());
  client.PostAsync(
      url, options.timeout, options.useCache,
      [handler = std::move(handler)](engine::HttpRequestState state, std::string body, int) {
        handler(state, std::move(body));
      },
      owner.GetWeakRef());
}

}  // namespace kiosk
