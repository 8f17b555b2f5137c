#include "engine/transport.h"

#include <algorithm>
#include <cctype>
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

// Callbacks stay on the main-thread side; completions posted from the network thread refer
// to them by id through a weak pointer, so a cancelled request or a destroyed transport makes
// a completion already in the queue find nothing.
struct Transport::Shared {
  std::mutex mutex;
  std::unordered_map<TransportRequestId, Callback> callbacks;
  TransportRequestId last_id = 0;

  std::mutex poster_mutex;
  Poster poster;
};

Transport::Transport() : shared_(std::make_shared<Shared>()) {}

Transport::~Transport() = default;

namespace {
// A line break in a header would let a value (a URL piece, a name from a server answer) add
// header lines of its own.
bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}
}  // namespace

TransportRequestId Transport::Send(TransportRequest request, Callback on_done) {
  TransportRequestId id;
  {
    std::lock_guard lock(shared_->mutex);
    id = ++shared_->last_id;
    shared_->callbacks.emplace(id, std::move(on_done));
  }
  bool bad_header = false;
  for (const auto& [name, value] : request.headers.fields()) {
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
    {
      std::lock_guard lock(shared->mutex);
      auto it = shared->callbacks.find(id);
      if (it == shared->callbacks.end()) return;
      callback = std::move(it->second);
      shared->callbacks.erase(it);
    }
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
  // The callback may cancel or send other requests, or destroy what owns it.
  if (callback) callback(std::move(response));
}

}  // namespace engine
