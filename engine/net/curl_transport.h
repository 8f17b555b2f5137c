// The real transport: libcurl's multi interface on one network thread.
//
//   auto transport = std::make_shared<engine::CurlTransport>();
//   transport->SetMainThreadPoster([&](auto task) { engine.PostToMain(std::move(task)); });
//   transport->Send(std::move(request), on_done);   // the engine does both for its own one
//
// One long-lived multi handle carries every transfer, so connections (and their TLS
// sessions) are reused between requests and many requests run at once. Response bodies bound
// for a file are written on the network thread as they arrive: a large download runs at the
// speed of the link, not of the frame loop, and never sits in memory. TLS peers and host
// names are always verified; only http and https are spoken, redirects included, and a redirect
// from https goes to https only. A body streamed to a file is bounded (StreamedBodyLimit). A request
// chained after another (TransportRequest::start_after) waits on the network thread and is
// added to the multi handle in the same turn that its predecessor ends, on the connection that
// one leaves behind.
//
// Lifetime and threading: Send / Cancel come from the main thread and wake the network thread
// with curl_multi_wakeup; completions go back through the bound poster. Once Cancel has
// returned, no further byte of that transfer lands in its file. The destructor aborts
// every transfer (their callbacks are dropped) and joins the network thread.
#pragma once

#include <atomic>
#include <map>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/net/transport.h"

namespace engine {

struct CurlCallbacks;

struct CurlTransportOptions {
  // Extra certificate authority bundle to trust (a test server's own CA); the system bundle
  // is used when empty. Verification itself stays on either way.
  std::string ca_file;
  long receive_buffer_bytes = 512 * 1024;  // larger buffers lift loopback throughput
  long max_redirects = 10;
};

class CurlTransport : public Transport {
 public:
  explicit CurlTransport(CurlTransportOptions options = {});
  ~CurlTransport() override;

  // Transfers the network thread is running (for tests and diagnostics).
  size_t ActiveTransfers() const;
  // The protocols a redirect may go to from `url`: none but https from https.
  static const char* RedirectProtocolsFor(std::string_view url);

 protected:
  void Start(TransportRequestId id, TransportRequest request) override;
  void Abort(TransportRequestId id) override;
  void Forget(TransportRequestId id) override;

 private:
  friend struct CurlCallbacks;
  struct Transfer;
  struct Command {
    enum class Kind { kStart, kAbort, kForget };
    Kind kind = Kind::kStart;
    TransportRequestId id = 0;
    std::unique_ptr<Transfer> start;  // kStart only
  };

  void Run();
  void ApplyCommands(std::vector<Command>& commands);
  // Starts the transfer, or holds it when it is chained after one still running or held.
  void AddTransfer(std::unique_ptr<Transfer> transfer);
  void Launch(std::unique_ptr<Transfer> transfer);
  void FinishTransfer(void* easy, int result);  // CURL*, CURLcode
  // Ends the transfers whose answer time, counted from their connection, has run out; returns
  // the milliseconds until the next such limit (at most 1000).
  int ExpireAnswerTimeouts();
  // Every end of a transfer passes here: its completion goes out, then what was chained
  // after it starts or ends too.
  void End(TransportRequestId id, TransportResponse response);
  void ReleaseChained(TransportRequestId id);
  void DropTransfer(TransportRequestId id);
  void Wake();

  const CurlTransportOptions options_;
  void* multi_ = nullptr;  // CURLM*, kept out of the header so that callers need no curl.h

  mutable std::mutex mutex_;
  std::vector<Command> commands_;
  bool stop_ = false;
  std::atomic<size_t> active_{0};
  // Held around every file write and by Abort: a cancelled transfer writes nothing more.
  std::mutex write_gate_;
  std::unordered_set<TransportRequestId> cancelled_;

  // Network thread only.
  std::unordered_map<TransportRequestId, std::unique_ptr<Transfer>> transfers_;
  std::unordered_map<TransportRequestId, std::unique_ptr<Transfer>> held_;  // chained, waiting
  std::unordered_map<TransportRequestId, std::vector<TransportRequestId>> chained_after_;
  // Summaries of ended requests whose completion the main thread may not have yet: a request
  // chained after one of them can still arrive. Forget removes them; the oldest go past a cap
  // (completions dropped for want of a poster are never forgotten).
  std::map<TransportRequestId, TransportResponse> ended_;
  bool launched_ = false;  // a transfer was added since the last curl_multi_perform

  std::thread thread_;
};

}  // namespace engine
