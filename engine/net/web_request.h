// One web request of the media code: GET, HEAD or POST, awaited from a routine.
//
//   engine::Routine FetchChunk(Loader* self, std::string url, int64_t from) {
//     engine::WebRequest request = engine::WebRequest::Get(url);
//     request.SetRequestHeader("Range", fmt::format("bytes={0}-{1}", from, from + kChunk - 1));
//     request.SetTimeoutSeconds(30);
//     request.SetDownloadFile(self->partial_path, /*append=*/true);
//     co_await request.SendAndWait();
//     if (request.result() != engine::WebRequest::Result::kSuccess) { ... request.error() ... }
//   }
//
// Results: kSuccess for an HTTP response below 400; kProtocolError for 400 and above (the
// body and headers are there); kConnectionError when no complete response arrived (DNS,
// refused, reset, time limit, malformed URL); kDataProcessingError when the body could not
// be kept (download file not writable, body over the memory limit). responseCode() and the
// headers stay readable after a failure too: a transfer cut off mid-body keeps its code.
//
// Chains: SendAfter(earlier, condition) sends a request that the network side holds until
// `earlier` has ended and starts right then when its response meets `condition` (say, a 206 of
// exactly the chunk asked for), so a run of Range chunks appended to one file moves at link
// speed while each chunk's result is still checked here, in order, as it arrives:
//
//   engine::WebRequest next = engine::WebRequest::Get(url);
//   next.SetRequestHeader("Range", ...);
//   next.SetDownloadFile(partial, /*append=*/true);
//   next.SendAfter(chunk, {.status_code = 206, .body_bytes = kChunk, .range_first_byte = from});
//   co_await chunk.SendAndWait();                  // then check `chunk`, then await `next`
//   if (!chunk.Meets(condition)) { /* `next` did not start: it ends "aborted" */ }
//
// When `earlier` fails, misses the condition or is aborted, the later request ends as a
// connection error (outcome kAborted) without having touched its download file.
//
// With a download file, a successful body goes to the file on the network thread as it
// arrives and bytes() stays empty; downloadedBytes() counts what arrived either way. Pictures:
// a decoder takes bytes() after completion; that is where a texture loader plugs in.
//
// Lifetime and threading: main thread only. The request owns its transfer: destroying it (or
// the routine frame that holds it) aborts the transfer, and no completion reaches it after.
// A routine waiting in SendAndWait is resumed from the main-thread queue when the answer
// arrives; if the routine is stopped first, its frame - and the request in it - goes, and
// nothing resumes. Requests go through Engine::Current()'s transport.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "engine/core/routine.h"
#include "engine/net/transport.h"

namespace engine {

class WebRequest;

// The awaiter of WebRequest::SendAndWait().
class WebRequestAwaiter {
 public:
  explicit WebRequestAwaiter(WebRequest& request) : request_(&request) {}
  bool await_ready() const noexcept;
  void await_suspend(Routine::Handle handle);
  void await_resume() const noexcept {}

 private:
  WebRequest* request_;
};

class WebRequest {
 public:
  enum class Result {
    kInProgress,
    kSuccess,
    kConnectionError,
    kProtocolError,
    kDataProcessingError,
  };

  static WebRequest Get(std::string url);
  static WebRequest Head(std::string url);
  static WebRequest Post(std::string url, std::string body);

  WebRequest(WebRequest&& other) noexcept;
  WebRequest& operator=(WebRequest&& other) noexcept;
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;
  ~WebRequest();

  // Before Send().
  void SetRequestHeader(std::string name, std::string value);
  void SetTimeoutSeconds(int seconds);  // whole transfer; 0 = no limit of its own
  void SetDownloadFile(std::filesystem::path path, bool append);
  void SetUseCache(bool use_cache);
  void SetMaxBodyBytes(size_t bytes);
  // Bound of a body streamed to the download file (TransportRequest::max_file_bytes).
  void SetMaxFileBytes(int64_t bytes);

  // Starts the transfer (once; later calls do nothing). Returns at once.
  void Send();
  // Sends (once) a request that starts only after `earlier`, sent before it, has ended with a
  // response that meets `condition`; see "Chains" above. `earlier` is only read here.
  void SendAfter(const WebRequest& earlier, TransportStartCondition condition);
  // Sends when not sent yet; resumes the routine once the request is done.
  WebRequestAwaiter SendAndWait();
  // Aborts the transfer; a request not done yet ends as a connection error "Request aborted"
  // and a routine waiting for it is resumed.
  void Abort();

  bool IsDone() const { return state_->result != Result::kInProgress; }
  Result result() const { return state_->result; }
  int ResponseCode() const { return state_->response.status_code; }
  std::string GetResponseHeader(std::string_view name) const;
  const HttpHeaders& ResponseHeaders() const { return state_->response.headers; }
  const std::string& Text() const { return state_->response.body; }
  std::span<const std::uint8_t> Bytes() const;
  const std::string& Error() const { return state_->error; }
  int64_t DownloadedBytes() const { return state_->response.BodyBytes(); }
  // True when a Range request answered 200 replaced the download file instead of appending.
  bool ReplacedDownloadFile() const { return state_->response.truncated_file; }
  const std::string& Url() const { return state_->request.url; }
  // Whether this request has ended with a response that meets `condition`: the check the
  // network side made before starting what was chained after it.
  bool Meets(const TransportStartCondition& condition) const {
    return IsDone() && MeetsStartCondition(condition, state_->response);
  }

 private:
  friend class WebRequestAwaiter;
  // Heap state: stays put when the request is moved, so callbacks and awaiters can point to it.
  struct State {
    TransportRequest request;
    TransportResponse response;
    Result result = Result::kInProgress;
    std::string error;
    std::shared_ptr<Transport> transport;
    TransportRequestId id = 0;
    bool sent = false;
    RoutineWaker waker;
    bool has_waker = false;
  };

  WebRequest(HttpMethod method, std::string url);
  static void OnDone(State& state, TransportResponse response);
  void Release();

  std::unique_ptr<State> state_;
};

}  // namespace engine
