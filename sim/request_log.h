// The simulator's record of every request it received, in arrival order, with
// the exact wire form so that tests can assert what the kiosk sent.
//
//   auto entries = simulator.Log().EntriesFor("/api-business/wx/gameinfo");
//   EXPECT_EQ(entries[0].method, "POST");
//   EXPECT_EQ(entries[0].query[0].raw_value, "ab%26c");
//   simulator.Log().WaitForCount("/api-business/wx/gameuserinfo", 3, std::chrono::seconds(5));
//
// Thread-safe: server threads append and update entries while tests read
// copies. Requests to the control interface ("/_sim/...") are not recorded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sim/wire.h"

namespace sim {

struct LoggedRequest {
  uint64_t seq = 0;            // 1, 2, 3, ... in arrival order
  int64_t unix_ms = 0;         // wall-clock arrival time
  std::string method;          // "POST", "GET", "HEAD", ...
  std::string target;          // raw request target: "/api-business/wx/gameinfo?device=ab%20c"
  std::string raw_path;        // target before "?", still percent-encoded
  std::string path;            // decoded path, as faults and routes match it
  std::string raw_query;       // target after "?", as sent
  std::vector<QueryItem> query;  // in wire order
  std::string range;           // the Range header, "" when absent
  std::vector<std::pair<std::string, std::string>> headers;  // all request headers
  std::string body;
  // Filled in when the answer is decided.
  int status = 0;              // 0 while pending; -1 when the connection was dropped
  std::string fault;           // description of the faults applied, "" when none

  // Decoded value of the first query key `key`, "" when absent.
  std::string Query(const std::string& key) const;
  bool HasQuery(const std::string& key) const;
  // The keys in wire order (decoded).
  std::vector<std::string> QueryKeys() const;
};

class RequestLog {
 public:
  // Appends an entry, assigning seq; returns the seq.
  uint64_t Add(LoggedRequest entry);
  void SetOutcome(uint64_t seq, int status, const std::string& fault);

  std::vector<LoggedRequest> Entries() const;
  std::vector<LoggedRequest> EntriesFor(const std::string& path) const;
  size_t CountFor(const std::string& path) const;
  size_t Size() const;
  void Clear();

  // Waits until at least `count` entries for `path` (all paths when empty) have
  // arrived; returns whether they did within the timeout.
  bool WaitForCount(const std::string& path, size_t count, std::chrono::milliseconds timeout) const;

 private:
  size_t CountForLocked(const std::string& path) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<LoggedRequest> entries_;
  uint64_t next_seq_ = 1;
};

}  // namespace sim
