// Faults injected per request path: delays, dropped connections, cut bodies,
// error statuses, blank and garbage bodies.
//
//   faults.Add("/api-business/wx/gameinfo", sim::Fault::Status(500), 2);   // next 2 requests
//   faults.Add("/media/big.mp4", sim::Fault::DropAfter(1000));             // permanent
//   faults.Add("/api-business/wx/gameuserinfo", sim::Fault::Delay(4500), 1);
//
// A path matches exactly the decoded request path ("/api-business/wx/gameinfo",
// no query). Every matching fault of a request is applied (a delay first, then
// the answer fault) and used up by one. Thread-safe.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Fault {
  enum class Kind {
    kDelay,      // wait delay_ms before answering
    kDrop,       // close the connection without any response
    kDropAfter,  // send the headers and after_bytes bytes of the body, then close
    kStatus,     // answer with status (and an error body, or the normal body with keep_body)
    kBlank,      // answer 200 with an empty body (or `body` when set, e.g. white space)
    kGarbage,    // answer 200 with a body that is neither JSON nor the expected text
  };
  Kind kind = Kind::kDelay;
  int delay_ms = 0;
  size_t after_bytes = 0;
  int status = 500;
  bool keep_body = false;
  std::optional<std::string> body;

  static Fault Delay(int ms);
  static Fault Drop();
  static Fault DropAfter(size_t bytes);
  static Fault Status(int status, bool keep_body = false);
  static Fault Blank(std::string body = "");
  static Fault Garbage();

  // Short text for logs and the control interface: "delay 500ms", "status 503", ...
  std::string Describe() const;
  static std::optional<Kind> KindFromName(const std::string& name);
};

// The default garbage body: not JSON, not blank, not "1".
inline constexpr char kGarbageBody[] = "<html>\x01\xfe garbage }{ [[ not json";

class FaultTable {
 public:
  static constexpr int kPermanent = -1;

  // Adds a fault for `path`, applied to the next `count` requests, or to all of
  // them with kPermanent.
  void Add(const std::string& path, const Fault& fault, int count = kPermanent);
  // Removes the faults of one path, or all faults when path is empty.
  void Clear(const std::string& path = "");
  // Takes the faults that apply to one request now, using up counted ones.
  std::vector<Fault> Take(const std::string& path);

  struct Entry {
    std::string path;
    Fault fault;
    int remaining;  // kPermanent or the count left
  };
  std::vector<Entry> List() const;

 private:
  mutable std::mutex mutex_;
  std::multimap<std::string, Entry> faults_;
};

}  // namespace sim
