// The seam between the engine's web requests and the wire: one request in, one completion out.
//
//   engine::TransportRequest request;
//   request.method = engine::HttpMethod::kHead;
//   request.url = "https://media.example/clip.mp4";
//   request.timeout_ms = 30000;
//   engine::TransportRequestId id = transport.Send(std::move(request),
//       [](engine::TransportResponse response) { /* main thread, between frames */ });
//   transport.Cancel(id);   // the callback is dropped and the transfer is aborted
//
//   engine::TransportRequest next = ...;     // a chain: `next` goes out once `id` has ended well
//   next.start_after = id;
//   next.start_condition = {.status_code = 206, .body_bytes = 5242880, .range_first_byte = 0};
//   transport.Send(std::move(next), on_next_done);
//
// The real transport (CurlTransport) moves bytes on a network thread; the fake one (tests)
// answers from a script on virtual engine time. Both deliver through the same path.
//
// Lifetime and threading: Send, Cancel and CancelAll are main-thread calls, and callbacks run
// on the main thread only, through the poster the engine binds (Engine::PostToMain). A
// callback is called at most once: exactly once for a request that is not cancelled, never
// after Cancel / CancelAll, never inside Send, and never once the transport or the engine that
// bound it is gone (completions still in the main-thread queue then find nothing and are
// dropped). The transport holds no pointer to its callers: an owner that goes away cancels
// its requests (WebRequest does so in its destructor) or checks a WeakRef in its callback.
//
// Chains: a request with `start_after` is held by the transport (not on the wire, its file and
// its time limit untouched) until the earlier request ends. When that response meets the
// request's `start_condition` it starts right then, on the transport's side, so a chain of
// transfers moves at the speed of the link rather than of the frame loop; otherwise (the earlier
// one failed, missed the condition or was cancelled) it completes kAborted without touching its
// file, and so do the requests chained behind it. Completions still arrive in the order the
// transfers ended. The earlier request must still be in flight when the later one is sent: a
// caller that already holds the earlier response checks it itself (MeetsStartCondition).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class HttpMethod { kGet, kHead, kPost };

// "GET", "HEAD", "POST".
std::string_view HttpMethodName(HttpMethod method);

// Header fields in arrival order; names compare without regard to case.
class HttpHeaders {
 public:
  void Add(std::string name, std::string value);
  // The first field of that name, or null.
  const std::string* Find(std::string_view name) const;
  // The first field of that name, or an empty text.
  std::string Get(std::string_view name) const;
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  void Clear() { fields_.clear(); }
  bool empty() const { return fields_.empty(); }
  size_t size() const { return fields_.size(); }
  const std::vector<std::pair<std::string, std::string>>& Fields() const { return fields_; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

// A body kept in memory beyond this is refused (a hostile or broken server cannot fill the
// memory).
inline constexpr size_t kDefaultMaxBodyBytes = size_t{64} << 20;
// A body streamed to a file beyond this is refused, unless the request names its own bound.
inline constexpr int64_t kDefaultMaxFileBytes = int64_t{4} << 30;
// A transfer that moves no byte for this long is given up even without a total time limit, so
// a server that accepts and then goes silent cannot hold a request for ever.
inline constexpr int64_t kDefaultStallTimeoutMs = 60000;

using TransportRequestId = uint64_t;

// What the earlier request's response must be for a request chained after it to start.
struct TransportStartCondition {
  int status_code = 0;          // this code exactly; 0: any 2xx
  int64_t body_bytes = -1;      // exactly this many body bytes; -1: any
  int64_t range_first_byte = -1;  // a "Content-Range" that starts at this byte; -1: not checked
};

struct TransportResponse;

// Whether `earlier` (a complete HTTP response, kFinished) meets `condition`.
bool MeetsStartCondition(const TransportStartCondition& condition,
                         const TransportResponse& earlier);

struct TransportRequest {
  HttpMethod method = HttpMethod::kGet;
  std::string url;
  HttpHeaders headers;  // sent as given; the transport adds only what HTTP itself needs
  std::string body;     // POST only
  int64_t timeout_ms = 0;          // whole transfer, connection included; 0 = no limit
  int64_t connect_timeout_ms = 0;  // 0 = the transport's default
  // Time allowed for the answer once the connection stands (the connection itself keeps
  // connect_timeout_ms); ends as kTimedOut. 0 = none.
  int64_t answer_timeout_ms = 0;
  int64_t stall_timeout_ms = kDefaultStallTimeoutMs;  // 0 = none
  // Whether a response cache may answer. The transports keep no response cache, so this is
  // recorded (the fake logs it) and has no effect on the wire.
  bool use_cache = true;
  // When set, a successful (2xx) response body is streamed into this file on the network
  // thread instead of being kept in memory; any other response keeps its body in memory and
  // leaves the file alone, so an error page never lands in a download. The file is opened at
  // the first body byte (a connection failure does not touch it).
  std::filesystem::path download_file;
  // Append to the file instead of replacing it. A request with a "Range" header that the
  // server answers with 200 (the whole resource, not the range) replaces the file, since
  // appending would put the resource after the bytes already there.
  bool append_to_file = false;
  size_t max_body_bytes = kDefaultMaxBodyBytes;
  // Bound of a body streamed to the download file (see StreamedBodyLimit): the caller sets the
  // whole resource's length when it knows it. A body that runs past the bound ends kDataError;
  // what arrived before stays in the file.
  int64_t max_file_bytes = kDefaultMaxFileBytes;
  // When set, the request waits for this earlier one (see "Chains" above); an id that is not in
  // flight when this request is sent (delivered, cancelled, never sent) makes it end kAborted.
  std::optional<TransportRequestId> start_after;
  TransportStartCondition start_condition;
};

enum class TransportOutcome {
  kFinished,            // a complete HTTP response arrived, whatever its status code
  kConnectionError,     // DNS, refused, reset, TLS, cut off mid-body, malformed or non-HTTP URL
  kTimedOut,            // the time limit (or the stall limit) ran out after connecting
  kConnectionTimedOut,  // the limit ran out before a connection stood
  kAborted,             // the transfer was stopped before it ended
  kDataError,           // the body could not be kept: file write failed, or over the limit
};

std::string_view TransportOutcomeName(TransportOutcome outcome);

struct TransportResponse {
  TransportOutcome outcome = TransportOutcome::kConnectionError;
  // Status code of the last response whose headers arrived, or 0. A transfer cut off after
  // its headers keeps its code, headers and the body that did arrive.
  int status_code = 0;
  HttpHeaders headers;
  std::string body;  // empty when the body went to the download file
  std::string error;  // empty when kFinished
  int64_t bytes_written_to_file = 0;
  bool truncated_file = false;  // a Range request answered 200 replaced the file's content

  int64_t BodyBytes() const {
    return bytes_written_to_file > 0 ? bytes_written_to_file : static_cast<int64_t>(body.size());
  }
};

// Rules both transports apply to a download file, given the status code of the response.
bool StreamsToFile(const TransportRequest& request, int status_code);
bool ReplacesFile(const TransportRequest& request, int status_code);
// How many body bytes may go to the file: the request's max_file_bytes, no more than the length
// the response announces ("Content-Length"), and for a 206 answer to a "Range: bytes=A-B"
// request no more than that range.
int64_t StreamedBodyLimit(const TransportRequest& request, int status_code,
                          const HttpHeaders& response_headers);

class Transport {
 public:
  using Callback = std::function<void(TransportResponse)>;
  using Task = std::function<void()>;
  using Poster = std::function<void(Task)>;

  Transport();
  virtual ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // Main thread. Returns at once; the answer arrives through `on_done`.
  TransportRequestId Send(TransportRequest request, Callback on_done);
  // Main thread. Drops the callback and aborts the transfer; unknown or finished ids are fine.
  void Cancel(TransportRequestId id);
  void CancelAll();
  // Requests sent and not yet delivered or cancelled.
  size_t InFlightCount() const;

  // Where completions are handed to the main thread; the engine binds its queue here and
  // unbinds it (null) before it goes. With no poster bound, completions are dropped.
  void SetMainThreadPoster(Poster poster);

 protected:
  virtual void Start(TransportRequestId id, TransportRequest request) = 0;
  virtual void Abort(TransportRequestId id) = 0;
  // Main thread: the completion of `id` has been handed to its callback or dropped, so no
  // request sent from now on can be chained after it; what was kept for chains may go.
  virtual void Forget(TransportRequestId) {}
  // Any thread: hands the completion to the main thread.
  void Complete(TransportRequestId id, TransportResponse response);
  // Main thread: calls the request's callback now, when it is still wanted (and Forget first).
  void Deliver(TransportRequestId id, TransportResponse response);
  // The completion of a chained request that did not start.
  static TransportResponse NotStartedResponse();
  // What a transport keeps of an ended request for the requests chained after it: the response
  // without its body (the body's length stays readable through body_bytes()).
  static TransportResponse EndedSummary(const TransportResponse& response);
  // Any thread: runs `task` on the main thread; false when no poster is bound.
  bool PostToMain(Task task);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace engine
