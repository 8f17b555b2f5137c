// Loopback HTTP server that tells other software on the device which kiosk it runs on.
//
//   GameObject* holder = engine.CreateObject("LocalWebServer");
//   engine.KeepAcrossLoads(holder);
//   holder->AddComponent<kiosk::LocalWebServer>();
//   // from the first frame on, any request to http://127.0.0.1:51202/ gets the device id
//
// Every request, whatever its method, path or body, is answered with status 200 and the device
// id (GameNetwork::GetMacAddress()) as the body, or "Default Response" when there is none; the
// answer says "Connection: close", since the server closes after it. At most kMaxConnections
// are open at once, and request bodies are read and dropped. A client must send its request
// head within head_timeout_ms; and when every place is taken, the connection that has been
// reading its request longest is closed to let a new client in, so that slow or endless clients
// never keep one that asks promptly waiting for more than a few frames.
//
// Lifetime and threading: the listener runs on one thread of its own that owns every socket:
// it accepts (one accept outstanding at a time), reads the request head and body, and hands the
// request to the main thread through a lock-free queue that OnFrame drains. The main thread
// builds the answer bytes and posts the write back to the listener thread, so no socket is ever
// touched by two threads. OnDestroyed stops and joins the listener before anything it uses is
// freed; requests still queued then get no answer. Everything else is main-thread only.
#pragma once

#include <concurrentqueue/concurrentqueue.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/component.h"

namespace kiosk {

class LocalWebServer : public engine::Component {
 public:
  LocalWebServer();
  ~LocalWebServer() override;

  // The port a new server binds unless told otherwise: a deployment setting (the operator's
  // configuration, or a test), so that two kiosks on one machine need not collide.
  static constexpr int kDefaultPort = 51202;
  static inline int configuredPort = kDefaultPort;

  // Port the listener binds on 127.0.0.1, read at the first frame; 0 picks a free one. The
  // creation log line names the value it has when the component is created.
  int port = configuredPort;
  // When `port` is taken, listen on a free port instead of staying silent: for the demo, which
  // may run beside a kiosk or another demo. A deployment keeps its port and logs the failure.
  static inline bool fallBackToFreePort = false;
  bool fall_back_to_free_port = fallBackToFreePort;  // read at the first frame
  // A client has this long from its connection to the end of its request head, and then this
  // long for its body; past either it is closed unanswered. Read at the first frame.
  int head_timeout_ms = 2000;
  int idle_timeout_ms = 10000;

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDestroyed() override;

  bool IsListening() const { return listening_; }
  // The port actually bound (useful with port 0); 0 while not listening.
  int BoundPort() const { return bound_port_; }
  // Requests handed over and not yet answered (approximate; for tests and diagnostics).
  size_t PendingRequests() const { return _mainThreadActions.size_approx(); }

  // Longest request head and body accepted; larger requests are dropped unanswered. A body is
  // read and dropped, never kept.
  static constexpr size_t kMaxHeadBytes = 8 * 1024;
  static constexpr size_t kMaxBodyBytes = 1024 * 1024;
  // Connections open at once; while all of them hold requests waiting for their answer,
  // further clients wait in the system's backlog until one closes.
  static constexpr size_t kMaxConnections = 64;

  struct Listener;
  struct Connection;

 private:
  std::string ListenPrefix() const;
  void BeginListening();
  void HandleRequest(std::shared_ptr<Connection> context);
  void EnqueueMainThreadAction(std::function<void()> action);
  void ProcessRequest(const std::shared_ptr<Connection>& context);
  std::string GetResponseString();
  void StopListener();

  static constexpr const char* DEFAULT_RESPONSE = "Default Response";

  std::unique_ptr<Listener> _httpListener;
  moodycamel::ConcurrentQueue<std::function<void()>> _mainThreadActions;
  std::vector<unsigned char> _cachedResponseBytes;
  bool has_cached_bytes_ = false;
  bool listening_ = false;
  int bound_port_ = 0;
};

}  // namespace kiosk
