/*
 * Runs HTTP transfers on one network thread that drives a libcurl multi handle. Calls from other
 * threads only queue commands under `mutex_` and wake that thread; `Run` takes the queue, starts
 * or drops transfers, lets curl work and collects what ended. An ended transfer goes through
 * `End`, which keeps a summary, delivers the response and then releases the transfers chained
 * after it. The maps of running, held and ended transfers belong to the network thread and have no
 * lock. `cancelled_` is shared with the body callback under `write_gate_`, so an abort takes
 * effect before its command is processed.
 */
#include "engine/net/curl_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace engine {

namespace {

// `curl_global_init` must run before other curl use and may not be safe to run concurrently, so
// several transports constructed at once all pass through the same flag.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Header values arrive with their line ending, so CR and LF are cut at the end only: "
// text/html\r\n" becomes "text/html". Blank input makes both indexes meet and yields an empty
// string.
std::string Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                         text[end - 1] == '\n')) {
    --end;
  }
  return std::string(text.substr(begin, end - begin));
}

CURLM* Multi(void* multi) { return static_cast<CURLM*>(multi); }

constexpr size_t kMaxEndedSummaries = 4096;

}  // namespace

// State of one request, owned through a `unique_ptr` that moves from command to map to local. The
// object itself must stay at one address, because curl holds pointers to it and to its error
// buffer.
struct CurlTransport::Transfer {
  CurlTransport* owner = nullptr;
  TransportRequestId id = 0;
  TransportRequest request;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  // Starts zeroed so that `FinishTransfer` can tell whether curl wrote a message into it.
  char error_buffer[CURL_ERROR_SIZE] = {};
  TransportResponse response;
  std::FILE* file = nullptr;
  bool body_routed = false;  // decided whether this response's body goes to the file
  bool to_file = false;
  int64_t file_limit = 0;  // bytes the file may take from this response
  bool connected = false;  // a connection stood (new or reused) and the request went out
  std::chrono::steady_clock::time_point connected_at;  // when it first did
  std::string local_error;  // why the body could not be kept

  ~Transfer() {
    if (file != nullptr) std::fclose(file);
    // The easy handle goes before the header list, which curl uses without copying. The handle
    // must already be out of the multi handle here.
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (header_list != nullptr) curl_slist_free_all(header_list);
  }

  // Returns false (with local_error set) when the file cannot be opened.
  bool OpenFile(int status_code) {
    // "wb" drops what the file held, "ab" continues behind it; the status code takes part in the
    // choice, so the file cannot be opened before the response has begun.
    const bool replace = ReplacesFile(request, status_code);
    file = std::fopen(request.download_file.c_str(), replace ? "wb" : "ab");
    if (file == nullptr) {
      local_error = "cannot open " + request.download_file.string() + ": " + std::strerror(errno);
      return false;
    }
    // Unbuffered: every byte the transport accepted is in the file when Cancel returns, and
    // none lands after it.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // Set only when the request asked to append but the file was started over.
    response.truncated_file = replace && request.append_to_file;
    return true;
  }

  long ResponseCode() const {
    // curl stores a `long` through this pointer, so a narrower type would be overrun. It stays 0
    // when no response has arrived.
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }
};

// libcurl's callbacks, run on the network thread with the transfer as their user data.
struct CurlCallbacks {
  static size_t Header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<CurlTransport::Transfer*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
      // A new response begins (after a redirect or a 100 Continue): its headers replace the
      // previous ones.
      t->response.headers.Clear();
      // The next response has its own status code, so the choice between file and memory is made
      // afresh.
      t->body_routed = false;
      return n;
    }
    const size_t colon = line.find(':');
    // Skips lines that are not fields, such as the blank one ending the headers. Returning
    // anything but `n` would make curl fail the transfer.
    if (colon == std::string_view::npos || colon == 0) return n;
    t->response.headers.Add(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    return n;
  }

  static size_t Body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<CurlTransport::Transfer*>(user);
    const size_t n = size * count;
    if (!t->body_routed) {
      t->body_routed = true;
      // Routing waits for the first body bytes, when the status code and the headers that
      // `StreamedBodyLimit` needs are complete.
      const int code = static_cast<int>(t->ResponseCode());
      t->to_file = StreamsToFile(t->request, code);
      if (t->to_file) {
        t->file_limit = StreamedBodyLimit(t->request, code, t->response.headers);
        if (t->file == nullptr && !t->OpenFile(code)) return CURL_WRITEFUNC_ERROR;
      }
    }
    if (t->to_file) {
      // Checked before writing, so a chunk that does not fit is refused whole: with a limit of 10
      // and 8 bytes written, 2 more pass, while 3 fail and the file stays at 8.
      if (t->response.bytes_written_to_file + static_cast<int64_t>(n) > t->file_limit) {
        t->local_error = "response body exceeds " + std::to_string(t->file_limit) + " bytes";
        return CURL_WRITEFUNC_ERROR;
      }
      // Under the gate that Cancel closes: once it has returned, no write of this transfer lands.
      std::lock_guard gate(t->owner->write_gate_);
      if (t->owner->cancelled_.contains(t->id)) return CURL_WRITEFUNC_ERROR;
      if (std::fwrite(data, 1, n, t->file) != n) {
        t->local_error =
            "cannot write " + t->request.download_file.string() + ": " + std::strerror(errno);
        return CURL_WRITEFUNC_ERROR;
      }
      t->response.bytes_written_to_file += static_cast<int64_t>(n);
      return n;
    }
    // The same whole-chunk rule for bodies kept in memory, so `body` never grows past
    // `max_body_bytes`.
    if (t->response.body.size() + n > t->request.max_body_bytes) {
      t->local_error = "response body exceeds " + std::to_string(t->request.max_body_bytes) +
                       " bytes";
      return CURL_WRITEFUNC_ERROR;
    }
    t->response.body.append(data, n);
    return n;
  }

  static int Prerequest(void* user, char*, char*, int, int) {
    auto* t = static_cast<CurlTransport::Transfer*>(user);
    // curl calls this for each request it sends, redirects included. Keeping the first time makes
    // the answer timeout span the whole redirect chain.
    if (!t->connected) t->connected_at = std::chrono::steady_clock::now();
    t->connected = true;
    return CURL_PREREQFUNC_OK;
  }
};

CurlTransport::CurlTransport(CurlTransportOptions options) : options_(std::move(options)) {
  InitCurlOnce();
  multi_ = curl_multi_init();
  // Started last, since `Run` uses `multi_` at once.
  thread_ = std::thread([this] { Run(); });
}

CurlTransport::~CurlTransport() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  Wake();
  // After the join nothing else touches the queue, so it is cleared without the lock. `Run` has by
  // then removed its easy handles, which must happen before the multi handle is cleaned up.
  thread_.join();
  commands_.clear();
  curl_multi_cleanup(Multi(multi_));
}

// A snapshot from the network thread's last turn. Transfers held behind another one are not
// counted.
size_t CurlTransport::ActiveTransfers() const { return active_.load(); }

void CurlTransport::Start(TransportRequestId id, TransportRequest request) {
  auto transfer = std::make_unique<Transfer>();
  transfer->owner = this;
  transfer->id = id;
  transfer->request = std::move(request);
  {
    std::lock_guard lock(mutex_);
    commands_.push_back(Command{Command::Kind::kStart, id, std::move(transfer)});
  }
  Wake();
}

void CurlTransport::Abort(TransportRequestId id) {
  {
    // Waits for a write in progress (one receive buffer at most); later ones are refused.
    std::lock_guard gate(write_gate_);
    // Must precede queuing the command: `DropTransfer` erases this mark, and if it ran first, the
    // id would stay in the set for good.
    cancelled_.insert(id);
  }
  {
    std::lock_guard lock(mutex_);
    commands_.push_back(Command{Command::Kind::kAbort, id, nullptr});
  }
  Wake();
}

void CurlTransport::Forget(TransportRequestId id) {
  // No hurry: it only frees a summary, so it waits for the network thread's next turn.
  std::lock_guard lock(mutex_);
  commands_.push_back(Command{Command::Kind::kForget, id, nullptr});
}

// Callable from any thread. A wakeup sent while no poll is running makes the next poll return at
// once, so a command queued just before the poll is not left waiting.
void CurlTransport::Wake() { curl_multi_wakeup(Multi(multi_)); }

const char* CurlTransport::RedirectProtocolsFor(std::string_view url) {
  constexpr std::string_view kHttps = "https://";
  const bool https = url.size() >= kHttps.size() &&
                     std::equal(kHttps.begin(), kHttps.end(), url.begin(), [](char a, char b) {
                       return a == std::tolower(static_cast<unsigned char>(b));
                     });
  return https ? "https" : "http,https";
}

void CurlTransport::Run() {
  std::vector<Command> commands;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) break;
      // Swapping keeps the lock short: commands are applied without it, and callers can queue more
      // meanwhile.
      commands.swap(commands_);
    }
    ApplyCommands(commands);
    commands.clear();
    int running = 0;
    curl_multi_perform(Multi(multi_), &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &left)) {
      // The message becomes invalid once `FinishTransfer` removes the handle, so its fields are
      // passed by value and it is not read again.
      if (message->msg == CURLMSG_DONE) FinishTransfer(message->easy_handle, message->data.result);
    }
    // Runs after the finished ones were collected, so a transfer that completed in this turn is
    // not reported as timed out.
    const int next_answer_deadline_ms = ExpireAnswerTimeouts();
    active_.store(transfers_.size());
    // A transfer chained after one that just ended goes out at once, not after a poll.
    if (std::exchange(launched_, false)) continue;
    // Returns early on socket activity, on curl's own timers and on curl_multi_wakeup.
    curl_multi_poll(Multi(multi_), nullptr, 0, std::min(1000, next_answer_deadline_ms), nullptr);
  }
  // On shutdown, running and held transfers are dropped without `Complete`. Handles leave the
  // multi handle before `~Transfer` cleans them up.
  for (auto& [id, transfer] : transfers_) curl_multi_remove_handle(Multi(multi_), transfer->easy);
  transfers_.clear();
  held_.clear();
  chained_after_.clear();
  ended_.clear();
  active_.store(0);
}

void CurlTransport::ApplyCommands(std::vector<Command>& commands) {
  for (Command& command : commands) {
    switch (command.kind) {
      case Command::Kind::kStart:
        AddTransfer(std::move(command.start));
        break;
      case Command::Kind::kAbort:
        DropTransfer(command.id);
        break;
      case Command::Kind::kForget:
        ended_.erase(command.id);
        break;
    }
  }
}

// Launches at once, holds, or ends a transfer without starting it, depending on what became of the
// one named in `start_after`. Queue order matters: an id that is not running, held or summarized
// counts as not meeting the condition.
void CurlTransport::AddTransfer(std::unique_ptr<Transfer> transfer) {
  const std::optional<TransportRequestId> after = transfer->request.start_after;
  if (!after) {
    Launch(std::move(transfer));
    return;
  }
  // Looking in `held_` too allows longer chains: with B waiting for A, C can wait for B.
  if (transfers_.contains(*after) || held_.contains(*after)) {
    const TransportRequestId id = transfer->id;
    chained_after_[*after].push_back(id);
    held_[id] = std::move(transfer);
    return;
  }
  // The earlier one has ended already (or was cancelled: then no summary is left).
  auto ended = ended_.find(*after);
  if (ended != ended_.end() && MeetsStartCondition(transfer->request.start_condition, ended->second)) {
    Launch(std::move(transfer));
  } else {
    End(transfer->id, NotStartedResponse());
  }
}

// Sets up the easy handle and hands it to curl. The transfer enters `transfers_` only once curl
// has accepted it; on failure it goes through `End`, so that transfers chained after it are still
// resolved.
void CurlTransport::Launch(std::unique_ptr<Transfer> transfer) {
  Transfer& t = *transfer;
  const TransportRequest& r = t.request;
  t.easy = curl_easy_init();
  if (t.easy == nullptr) {
    t.response.error = "cannot create a transfer";
    End(t.id, std::move(t.response));
    return;
  }
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  // Keeps curl from using signals, which do not mix with a threaded process.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, options_.receive_buffer_bytes);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error_buffer);
  // URLs come from server answers: only web protocols, never file:// or the like, and a
  // redirect never leaves https.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocolsFor(r.url));
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, options_.max_redirects);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options_.ca_file.c_str());
  if (r.timeout_ms > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout_ms));
  if (r.connect_timeout_ms > 0) {
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connect_timeout_ms));
  }
  if (r.stall_timeout_ms > 0) {
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // curl counts whole seconds here, so the value is rounded up: 1500 ms gives 2, and 1 ms gives
    // 1. Rounding down would turn anything below a second into 0, which switches the check off.
    const long stall_seconds = static_cast<long>((r.stall_timeout_ms + 999) / 1000);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, stall_seconds);
  }
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlCallbacks::Header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlCallbacks::Body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &CurlCallbacks::Prerequest);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);
  switch (r.method) {
    case HttpMethod::kGet:
      break;
    case HttpMethod::kHead:
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
      break;
    case HttpMethod::kPost:
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      // The size must be set before the copy; otherwise curl measures the body as a C string and
      // stops at the first zero byte.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
      curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r.body.c_str());
      break;
  }
  for (const auto& [name, value] : r.headers.Fields()) {
    // curl sends "Name;" as a header with an empty value ("Name:" would remove it).
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    t.header_list = curl_slist_append(t.header_list, line.c_str());
  }
  // curl would otherwise wait for a 100 Continue before sending a large POST body.
  if (r.method == HttpMethod::kPost && !r.headers.Has("Expect")) {
    t.header_list = curl_slist_append(t.header_list, "Expect:");
  }
  if (t.header_list != nullptr) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.header_list);

  if (curl_multi_add_handle(Multi(multi_), e) != CURLM_OK) {
    t.response.error = "cannot start the transfer";
    End(t.id, std::move(t.response));
    return;
  }
  const TransportRequestId id = t.id;
  transfers_[id] = std::move(transfer);
  launched_ = true;
}

// Turns curl's result into an outcome and closes the file before reporting. The transfer leaves
// the map first and lives in a local until `End` returns.
void CurlTransport::FinishTransfer(void* easy, int result) {
  Transfer* raw = nullptr;
  curl_easy_getinfo(static_cast<CURL*>(easy), CURLINFO_PRIVATE, &raw);
  if (raw == nullptr) return;
  auto it = transfers_.find(raw->id);
  if (it == transfers_.end()) return;
  std::unique_ptr<Transfer> transfer = std::move(it->second);
  transfers_.erase(it);
  Transfer& t = *transfer;
  curl_multi_remove_handle(Multi(multi_), t.easy);

  const auto code = static_cast<CURLcode>(result);
  TransportResponse& response = t.response;
  response.status_code = static_cast<int>(t.ResponseCode());
  if (t.file != nullptr) {
    if (std::fclose(t.file) != 0 && t.local_error.empty()) {
      t.local_error =
          "cannot write " + t.request.download_file.string() + ": " + std::strerror(errno);
    }
    // Cleared so that `~Transfer` does not close it a second time.
    t.file = nullptr;
  } else if (code == CURLE_OK && StreamsToFile(t.request, response.status_code) &&
             ReplacesFile(t.request, response.status_code)) {
    // An empty successful body still replaces the file, as a non-empty one would.
    if (!t.OpenFile(response.status_code) || std::fclose(t.file) != 0) {
      if (t.local_error.empty()) t.local_error = "cannot write " + t.request.download_file.string();
    }
    t.file = nullptr;
  }

  // A local failure comes first, because curl would report it only as a generic write error.
  if (!t.local_error.empty()) {
    response.outcome = TransportOutcome::kDataError;
    response.error = t.local_error;
  } else if (code == CURLE_OK) {
    response.outcome = TransportOutcome::kFinished;
  } else {
    // A stall also ends with this code, so one after the request went out is reported as
    // `kTimedOut`, while a timeout before that is `kConnectionTimedOut`.
    response.outcome = code == CURLE_OPERATION_TIMEDOUT
                           ? (t.connected ? TransportOutcome::kTimedOut
                                          : TransportOutcome::kConnectionTimedOut)
                           : TransportOutcome::kConnectionError;
    response.error = t.error_buffer[0] != '\0' ? t.error_buffer : curl_easy_strerror(code);
  }
  // The file is closed by now, so a transfer chained after this one appends behind its bytes.
  End(t.id, std::move(response));
}

// Ends transfers whose answer took too long and returns how many milliseconds `Run` may poll, at
// most 1000.
int CurlTransport::ExpireAnswerTimeouts() {
  const auto now = std::chrono::steady_clock::now();
  int next_ms = 1000;
  // Ids are gathered first, because `End` may launch a chained transfer and so insert into the map
  // being walked.
  std::vector<TransportRequestId> expired;
  for (const auto& [id, transfer] : transfers_) {
    const Transfer& t = *transfer;
    if (t.request.answer_timeout_ms <= 0 || !t.connected) continue;
    const auto deadline = t.connected_at + std::chrono::milliseconds(t.request.answer_timeout_ms);
    if (deadline <= now) {
      expired.push_back(id);
    } else {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      // The cast cuts fractions, so one is added: 250.4 ms left gives 251, and the poll does not
      // wake just short of the deadline and spin.
      next_ms = std::min(next_ms, static_cast<int>(left) + 1);
    }
  }
  for (TransportRequestId id : expired) {
    auto it = transfers_.find(id);
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    transfers_.erase(it);
    Transfer& t = *transfer;
    curl_multi_remove_handle(Multi(multi_), t.easy);
    if (t.file != nullptr) {
      std::fclose(t.file);
      t.file = nullptr;
    }
    TransportResponse response = std::move(t.response);
    response.status_code = static_cast<int>(t.ResponseCode());
    response.outcome = TransportOutcome::kTimedOut;
    response.error = "Answer timed out after " + std::to_string(t.request.answer_timeout_ms) +
                     " milliseconds from the connection";
    End(id, std::move(response));
  }
  return next_ms;
}

// The common exit for transfers that finish, expire or never start. The summary is stored first,
// since the response is moved into `Complete` and `ReleaseChained` reads the summary.
void CurlTransport::End(TransportRequestId id, TransportResponse response) {
  ended_[id] = EndedSummary(response);
  if (ended_.size() > kMaxEndedSummaries) ended_.erase(ended_.begin());
  Complete(id, std::move(response));
  ReleaseChained(id);
}

// Launches or ends the transfers waiting for this id. Ending one calls `End` and so comes back
// here for its own followers, which walks down a chain of any depth.
void CurlTransport::ReleaseChained(TransportRequestId id) {
  auto chained = chained_after_.find(id);
  if (chained == chained_after_.end()) return;
  // Both the list and the summary are taken out before the loop, because `Launch` and `End` can
  // change the maps they came from.
  const std::vector<TransportRequestId> waiting = std::move(chained->second);
  chained_after_.erase(chained);
  std::optional<TransportResponse> earlier;
  if (auto ended = ended_.find(id); ended != ended_.end()) earlier = ended->second;
  for (TransportRequestId next_id : waiting) {
    auto held = held_.find(next_id);
    if (held == held_.end()) continue;  // cancelled while it waited
    std::unique_ptr<Transfer> next = std::move(held->second);
    held_.erase(held);
    if (earlier && MeetsStartCondition(next->request.start_condition, *earlier)) {
      Launch(std::move(next));
    } else {
      End(next_id, NotStartedResponse());
    }
  }
}

void CurlTransport::DropTransfer(TransportRequestId id) {
  ended_.erase(id);
  if (auto it = transfers_.find(id); it != transfers_.end()) {
    // Removed from the multi handle before the erase, whose destructor cleans up the easy handle.
    curl_multi_remove_handle(Multi(multi_), it->second->easy);
    transfers_.erase(it);  // closes the file: what arrived so far stays in it
  } else {
    held_.erase(id);
  }
  {
    std::lock_guard gate(write_gate_);
    cancelled_.erase(id);  // no callback of it can run any more
  }
  // With no summary left, whatever was chained after it ends without starting.
  ReleaseChained(id);
}

}  // namespace engine
