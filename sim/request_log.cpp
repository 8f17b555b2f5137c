/*
 * Keeps received requests in a vector under one mutex and lets callers block until enough have
 * come in. Add numbers an entry and wakes the waiters; the seq it returns is the handle by which
 * SetOutcome later fills in the answer. Readers get copies, so an outcome set later does not show
 * in them.
 */
#include "sim/request_log.h"

namespace sim {

std::string LoggedRequest::Query(const std::string& key) const {
  for (const auto& item : query) {
    if (item.key == key) return item.value;
  }
  return {};
}

bool LoggedRequest::HasQuery(const std::string& key) const {
  for (const auto& item : query) {
    if (item.key == key) return true;
  }
  return false;
}

std::vector<std::string> LoggedRequest::QueryKeys() const {
  std::vector<std::string> keys;
  for (const auto& item : query) keys.push_back(item.key);
  return keys;
}

uint64_t RequestLog::Add(LoggedRequest entry) {
  uint64_t seq;
  {
    std::lock_guard lock(mutex_);
    seq = next_seq_++;
    entry.seq = seq;
    entries_.push_back(std::move(entry));
  }
  // Notified after the lock is released, so a woken waiter does not block on it at once.
  changed_.notify_all();
  return seq;
}

void RequestLog::SetOutcome(uint64_t seq, int status, const std::string& fault) {
  {
    std::lock_guard lock(mutex_);
    // Entries are appended in seq order, so the index is found from the back.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->seq == seq) {
        it->status = status;
        it->fault = fault;
        break;
      }
      // A smaller seq means the entry is no longer there, for example after Clear.
      if (it->seq < seq) break;
    }
  }
  changed_.notify_all();
}

std::vector<LoggedRequest> RequestLog::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<LoggedRequest> RequestLog::EntriesFor(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<LoggedRequest> out;
  for (const auto& entry : entries_) {
    if (entry.path == path) out.push_back(entry);
  }
  return out;
}

size_t RequestLog::CountFor(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return CountForLocked(path);
}

// Expects mutex_ to be held: WaitForCount calls it while holding the lock, where CountFor would
// lock the same mutex twice.
size_t RequestLog::CountForLocked(const std::string& path) const {
  if (path.empty()) return entries_.size();
  size_t n = 0;
  for (const auto& entry : entries_) {
    if (entry.path == path) ++n;
  }
  return n;
}

size_t RequestLog::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void RequestLog::Clear() {
  std::lock_guard lock(mutex_);
  // next_seq_ keeps counting, so a late SetOutcome cannot hit a newer entry.
  entries_.clear();
}

bool RequestLog::WaitForCount(const std::string& path, size_t count,
                              std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Entries logged before the call count too, so an already reached count returns at once.
  return changed_.wait_for(lock, timeout, [&] { return CountForLocked(path) >= count; });
}

}  // namespace sim
