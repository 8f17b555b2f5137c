#include "engine/net/transport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>
#include <unordered_map>

namespace engine {

std::string_view HttpMethodName(HttpMethod method) {
  switch (method) {
    case HttpMethod::kGet:
      return "GET";
    case HttpMethod::kHead:
      return "HEAD";
    case HttpMethod::kPost:
      return "POST";
  }
  return "GET";
}

std::string_view TransportOutcomeName(TransportOutcome outcome) {
  switch (outcome) {
    case TransportOutcome::kFinished:
      return "finished";
    case TransportOutcome::kConnectionError:
      return "connection error";
    case TransportOutcome::kTimedOut:
      return "timed out";
    case TransportOutcome::kConnectionTimedOut:
      return "connection timed out";
    case TransportOutcome::kAborted:
      return "aborted";
    case TransportOutcome::kDataError:
      return "data error";
  }
  return "unknown";
}

namespace {
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

void HttpHeaders::Add(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

const std::string* HttpHeaders::Find(std::string_view name) const {
  for (const auto& [n, v] : fields_) {
    if (SameName(n, name)) return &v;
  }
  return nullptr;
}

std::string HttpHeaders::Get(std::string_view name) const {
  const std::string* v = Find(name);
  return v != nullptr ? *v : std::string();
}

bool StreamsToFile(const TransportRequest& request, int status_code) {
  return !request.download_file.empty() && request.method != HttpMethod::kHead &&
         status_code >= 200 && status_code < 300;
}

bool ReplacesFile(const TransportRequest& request, int status_code) {
  if (!request.append_to_file) return true;
  return status_code == 200 && request.headers.Has("Range");
}

namespace {
// A whole decimal number of at most 18 digits (no sign, no spaces); -1 otherwise.
int64_t ReadCount(std::string_view text) {
  if (text.empty() || text.size() > 18) return -1;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Length of a "bytes=A-B" range; -1 for anything else (open ranges, several ranges).
int64_t RangeLength(std::string_view text) {
  constexpr std::string_view kPrefix = "bytes=";
  if (!text.starts_with(kPrefix)) return -1;
  text.remove_prefix(kPrefix.size());
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos) return -1;
  const int64_t first = ReadCount(text.substr(0, dash));
  const int64_t last = ReadCount(text.substr(dash + 1));
  if (first < 0 || last < first) return -1;
  return last - first + 1;
}
}  // namespace

int64_t StreamedBodyLimit(const TransportRequest& request, int status_code,
                          const HttpHeaders& response_headers) {
  int64_t limit = request.max_file_bytes >= 0 ? request.max_file_bytes : kDefaultMaxFileBytes;
  if (const std::string* length = response_headers.Find("Content-Length")) {
    const int64_t announced = ReadCount(*length);
    if (announced >= 0) limit = std::min(limit, announced);
  }
  if (status_code == 206) {
    if (const std::string* range = request.headers.Find("Range")) {
      const int64_t asked = RangeLength(*range);
      if (asked >= 0) limit = std::min(limit, asked);
    }
  }
  return limit;
}

namespace {
// First byte of a "bytes FIRST-LAST/SIZE" Content-Range; -1 when it does not read so.
int64_t ContentRangeFirstByte(std::string_view text) {
  constexpr std::string_view kPrefix = "bytes ";
  if (!text.starts_with(kPrefix)) return -1;
  text.remove_prefix(kPrefix.size());
  int64_t first = -1;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), first);
  if (ec != std::errc() || ptr == text.data() + text.size() || *ptr != '-') return -1;
  return first;
}
}  // namespace

bool MeetsStartCondition(const TransportStartCondition& condition,
                         const TransportResponse& earlier) {
  if (earlier.outcome != TransportOutcome::kFinished) return false;
  const int code = earlier.status_code;
  if (condition.status_code != 0 ? code != condition.status_code : (code < 200 || code >= 300)) {
    return false;
  }
  if (condition.body_bytes >= 0 && earlier.BodyBytes() != condition.body_bytes) return false;
  if (condition.range_first_byte >= 0) {
    const std::string* range = earlier.headers.Find("Content-Range");
    if (range == nullptr || ContentRangeFirstByte(*range) != condition.range_first_byte) {
      return false;
    }
  }
  return true;
}

// Callbacks stay on the main-thread side; completions posted from the network thread refer
// to them by id through a weak pointer, so a cancelled request or a destroyed transport makes
// a completion already in the queue find nothing.
struct Transport::Shared {
  std::mutex mutex;
  std::unordered_map<TransportRequestId, Callback> callbacks;
  TransportRequestId last_id = 0;
  // Cleared by the destructor; completions still queued then find no transport to tell.
  Transport* owner = nullptr;

  std::mutex poster_mutex;
  Poster poster;
};

Transport::Transport() : shared_(std::make_shared<Shared>()) { shared_->owner = this; }

Transport::~Transport() {
  std::lock_guard lock(shared_->mutex);
  shared_->owner = nullptr;
}

TransportResponse Transport::NotStartedResponse() {
  TransportResponse response;
  response.outcome = TransportOutcome::kAborted;
  response.error = "not started: the request it was chained after did not succeed";
  return response;
}

TransportResponse Transport::EndedSummary(const TransportResponse& response) {
  TransportResponse summary;
  summary.outcome = response.outcome;
  summary.status_code = response.status_code;
  summary.headers = response.headers;
  summary.bytes_written_to_file = response.BodyBytes();
  return summary;
}

namespace {
// A line break in a header would let a value (a URL piece, a name from a server answer) add
// header lines of its own.
bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}
}  // namespace

TransportRequestId Transport::Send(TransportRequest request, Callback on_done) {
  TransportRequestId id;
  bool earlier_in_flight = true;
  {
    std::lock_guard lock(shared_->mutex);
    id = ++shared_->last_id;
    shared_->callbacks.emplace(id, std::move(on_done));
    if (request.start_after) earlier_in_flight = shared_->callbacks.contains(*request.start_after);
  }
  bool bad_header = false;
  for (const auto& [name, value] : request.headers.Fields()) {
    bad_header = bad_header || name.empty() || HasLineBreak(name) || HasLineBreak(value) ||
                 name.find(':') != std::string::npos;
  }
  if (bad_header || HasLineBreak(request.url)) {
    TransportResponse response;
    response.outcome = TransportOutcome::kConnectionError;
    response.error = bad_header ? "invalid request header" : "malformed URL";
    Complete(id, std::move(response));
    return id;
  }
  if (!earlier_in_flight) {
    // Its end has been handed over already; only the caller knows how it went.
    Complete(id, NotStartedResponse());
    return id;
  }
  Start(id, std::move(request));
  return id;
}

void Transport::Cancel(TransportRequestId id) {
  size_t erased;
  {
    std::lock_guard lock(shared_->mutex);
    erased = shared_->callbacks.erase(id);
  }
  if (erased > 0) Abort(id);
}

void Transport::CancelAll() {
  std::vector<TransportRequestId> ids;
  {
    std::lock_guard lock(shared_->mutex);
    for (const auto& entry : shared_->callbacks) ids.push_back(entry.first);
    shared_->callbacks.clear();
  }
  std::sort(ids.begin(), ids.end());
  for (TransportRequestId id : ids) Abort(id);
}

size_t Transport::InFlightCount() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->callbacks.size();
}

void Transport::SetMainThreadPoster(Poster poster) {
  std::lock_guard lock(shared_->poster_mutex);
  shared_->poster = std::move(poster);
}

bool Transport::PostToMain(Task task) {
  // The poster is called under the lock so that unbinding waits for a post in progress: the
  // engine's queue it refers to is never used after the engine has unbound it.
  std::lock_guard lock(shared_->poster_mutex);
  if (!shared_->poster) return false;
  shared_->poster(std::move(task));
  return true;
}

void Transport::Complete(TransportRequestId id, TransportResponse response) {
  std::weak_ptr<Shared> weak = shared_;
  PostToMain([weak = std::move(weak), id, response = std::move(response)]() mutable {
    std::shared_ptr<Shared> shared = weak.lock();
    if (shared == nullptr) return;
    Callback callback;
    Transport* owner;
    {
      std::lock_guard lock(shared->mutex);
      auto it = shared->callbacks.find(id);
      if (it == shared->callbacks.end()) return;
      callback = std::move(it->second);
      shared->callbacks.erase(it);
      owner = shared->owner;
    }
    // Before the callback, which may destroy the transport.
    if (owner != nullptr) owner->Forget(id);
    if (callback) callback(std::move(response));
  });
}

void Transport::Deliver(TransportRequestId id, TransportResponse response) {
  Callback callback;
  {
    std::lock_guard lock(shared_->mutex);
    auto it = shared_->callbacks.find(id);
    if (it == shared_->callbacks.end()) return;
    callback = std::move(it->second);
    shared_->callbacks.erase(it);
  }
  Forget(id);
  // The callback may cancel or send other requests, or destroy what owns it.
  if (callback) callback(std::move(response));
}

}  // namespace engine
