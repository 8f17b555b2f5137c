// Sends one backend request with the timeout and cache switch its kind calls for.
//
//   SendBackendRequest(*this, BackendRequest::GameInfo, url,
//                      [](engine::HttpRequestState state, const std::string& body) { ... });
//
// The request is a POST with an empty body; the handler runs once on the main thread, between
// frames. When `owner` is destroyed before the answer arrives the handler is dropped.
#pragma once

#include <functional>
#include <string>

#include "engine/net/http_client.h"
#include "kiosk/BackendApi.h"

namespace engine {
class Component;
}

namespace kiosk {

using BackendHandler = std::function<void(engine::HttpRequestState state, std::string body)>;

void SendBackendRequest(engine::Component& owner, backend_api::BackendRequest kind,
                        const std::string& url, BackendHandler handler);

}  // namespace kiosk
