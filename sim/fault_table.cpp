/*
 * Keeps injected faults in a multimap keyed by request path and hands them out request by request.
 * The static Fault builders fill just the fields their kind uses and leave the rest at their
 * defaults. Add stores a fault with its remaining uses, Take copies out the matching ones while
 * counting them down, and List copies the table without using anything up. mutex_ guards the map.
 */
#include "sim/fault_table.h"

#include <algorithm>

namespace sim {

Fault Fault::Delay(int ms) {
  Fault f;
  f.kind = Kind::kDelay;
  f.delay_ms = ms;
  return f;
}

Fault Fault::Drop() {
  Fault f;
  f.kind = Kind::kDrop;
  return f;
}

Fault Fault::DropAfter(size_t bytes) {
  Fault f;
  f.kind = Kind::kDropAfter;
  f.after_bytes = bytes;
  return f;
}

Fault Fault::Status(int status, bool keep_body) {
  Fault f;
  f.kind = Kind::kStatus;
  f.status = status;
  f.keep_body = keep_body;
  return f;
}

Fault Fault::Blank(std::string body) {
  Fault f;
  f.kind = Kind::kBlank;
  f.body = std::move(body);
  return f;
}

Fault Fault::Garbage() {
  Fault f;
  f.kind = Kind::kGarbage;
  return f;
}

// The first word of each text is a name that KindFromName accepts, so a new kind needs an entry in
// both.
std::string Fault::Describe() const {
  switch (kind) {
    case Kind::kDelay: return "delay " + std::to_string(delay_ms) + "ms";
    case Kind::kDrop: return "drop";
    case Kind::kDropAfter: return "drop_after " + std::to_string(after_bytes);
    case Kind::kStatus: return "status " + std::to_string(status) + (keep_body ? " keep_body" : "");
    case Kind::kBlank: return "blank";
    case Kind::kGarbage: return "garbage";
  }
  return "?";
}

std::optional<Fault::Kind> Fault::KindFromName(const std::string& name) {
  if (name == "delay") return Kind::kDelay;
  if (name == "drop") return Kind::kDrop;
  if (name == "drop_after") return Kind::kDropAfter;
  if (name == "status") return Kind::kStatus;
  if (name == "blank") return Kind::kBlank;
  if (name == "garbage") return Kind::kGarbage;
  return std::nullopt;
}

void FaultTable::Add(const std::string& path, const Fault& fault, int count) {
  // Stored with 0, the fault would still hit one request, because Take hands it out before
  // counting down.
  if (count == 0) return;
  std::lock_guard lock(mutex_);
  // Faults for one path add up and keep their insertion order; a negative count becomes
  // kPermanent.
  faults_.emplace(path, Entry{path, fault, count < 0 ? kPermanent : count});
}

void FaultTable::Clear(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (path.empty()) {
    faults_.clear();
  } else {
    faults_.erase(path);
  }
}

std::vector<Fault> FaultTable::Take(const std::string& path) {
  std::vector<Fault> taken;
  std::lock_guard lock(mutex_);
  auto [begin, end] = faults_.equal_range(path);
  for (auto it = begin; it != end;) {
    taken.push_back(it->second.fault);
    // With 2 remaining, the first Take leaves 1 and the second reaches 0 and erases the entry.
    // erase returns the next iterator, so that branch must not advance again.
    if (it->second.remaining != kPermanent && --it->second.remaining <= 0) {
      it = faults_.erase(it);
    } else {
      ++it;
    }
  }
  // Delays first, so that a delayed drop waits before it closes.
  std::stable_partition(taken.begin(), taken.end(),
                        [](const Fault& f) { return f.kind == Fault::Kind::kDelay; });
  return taken;
}

std::vector<FaultTable::Entry> FaultTable::List() const {
  std::lock_guard lock(mutex_);
  std::vector<Entry> out;
  for (const auto& [path, entry] : faults_) out.push_back(entry);
  return out;
}

}  // namespace sim
