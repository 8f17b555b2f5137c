// A bounded record of things that happened, with listeners told of each new entry. The audio and
// web-view stand-ins keep one each, so tests can read what was played or opened and the
// executable can print it.
//
//   engine::ObservableJournal<std::string> journal(1000);
//   int id = journal.AddListener([](const std::string& url) { std::puts(url.c_str()); });
//   journal.Record("https://example.com/");
//   std::vector<std::string> all = journal.Entries();
//   journal.RemoveListener(id);
//
// Only the newest `capacity` entries are kept, so a kiosk that runs for months does not grow
// without end.
//
// Lifetime and threading: every method may be called from any thread. Listeners run on the
// recording thread, outside the lock, from a copy of the listener list, so a listener may read
// the journal, record, or remove listeners.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

template <typename Entry>
class ObservableJournal {
 public:
  using Listener = std::function<void(const Entry&)>;

  explicit ObservableJournal(size_t capacity) : capacity_(capacity) {}

  void Record(Entry entry);
  std::vector<Entry> Entries() const;
  void Clear();
  // Returns an id (never 0) for RemoveListener.
  int AddListener(Listener listener);
  void RemoveListener(int id);

 private:
  mutable std::mutex mutex_;
  size_t capacity_;
  std::deque<Entry> entries_;
  std::vector<std::pair<int, Listener>> listeners_;
  int last_id_ = 0;
};

template <typename Entry>
void ObservableJournal<Entry>::Record(Entry entry) {
  std::vector<std::pair<int, Listener>> listeners;
  {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
    while (entries_.size() > capacity_) entries_.pop_front();
    listeners = listeners_;
  }
  for (const auto& [id, listener] : listeners) listener(entry);
}

template <typename Entry>
std::vector<Entry> ObservableJournal<Entry>::Entries() const {
  std::lock_guard lock(mutex_);
  return {entries_.begin(), entries_.end()};
}

template <typename Entry>
void ObservableJournal<Entry>::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

template <typename Entry>
int ObservableJournal<Entry>::AddListener(Listener listener) {
  std::lock_guard lock(mutex_);
  listeners_.emplace_back(++last_id_, std::move(listener));
  return last_id_;
}

template <typename Entry>
void ObservableJournal<Entry>::RemoveListener(int id) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [id](const auto& item) { return item.first == id; });
}

}  // namespace engine
