#include "sim/simulator.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>

#include <fmt/format.h>

#include "sim/fixtures.h"

namespace sim {
namespace {

using Json = nlohmann::ordered_json;

// Upper bound on what one call of the media provider reads into memory. httplib calls again with a
// later offset until the announced length is sent, so a 1 MiB file takes at least four calls.
constexpr size_t kChunkBytes = 256 * 1024;
// Ends in "/" so that cutting it off a path leaves the bare endpoint name.
constexpr char kBackendPrefix[] = "/api-business/wx/";
// Has no trailing "/" because both "/_sim" and "/_sim/..." belong to the control interface. Handle
// adds the slash when matching, so "/_simx" is treated as an ordinary path.
constexpr char kControlPrefix[] = "/_sim";

// A text shorter than the prefix is compared whole and so comes out unequal; no length check is
// needed.
bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The size check must come first: without it the unsigned subtraction would wrap for a text
// shorter than the suffix, and compare would throw.
bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Wall clock time, independent of the scenario's clock, so log times do not follow a clock set
// with SetClock.
int64_t UnixMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Port in host byte order. Other address families, such as Unix sockets, give -1, which matches no
// real port.
int PortOf(const sockaddr_storage& addr) {
  if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
  if (addr.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
  }
  return -1;
}

// cpp-httplib offers no way to close a connection without answering, so the
// accepted socket is found by its two ports and shut down; httplib's own write
// then fails and it closes the descriptor itself, so no descriptor is reused.
bool ShutdownConnection(int local_port, int remote_port) {
  // Each entry of this directory is named after an open descriptor of the process, so the loop
  // sees every socket httplib has accepted.
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return false;
  bool done = false;
  while (dirent* item = readdir(dir)) {
    char* end = nullptr;
    long fd = std::strtol(item->d_name, &end, 10);
    // Skips "." and "..", which do not parse as numbers, and the descriptor that opendir itself
    // holds.
    if (end == item->d_name || *end != '\0' || fd == dirfd(dir)) continue;
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t local_len = sizeof(local);
    socklen_t peer_len = sizeof(peer);
    if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &local_len) != 0) {
      continue;
    }
    // The order of the two ports matters when the client lives in the same process. With the
    // server on 8080 and a client on 50000, the accepted socket is local 8080, peer 50000, while
    // the client's own end is the reverse and must not match.
    if (PortOf(local) != local_port) continue;
    // The listening socket has the right local port too, but it has no peer, so getpeername fails
    // and it is left alone.
    if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0) {
      continue;
    }
    if (PortOf(peer) != remote_port) continue;
    ::shutdown(static_cast<int>(fd), SHUT_RDWR);
    done = true;
    break;
  }
  closedir(dir);
  return done;
}

// Joins the faults with ", " for the log; an empty list gives "".
std::string Describe(const std::vector<Fault>& faults) {
  std::string out;
  for (const auto& f : faults) {
    if (!out.empty()) out += ", ";
    out += f.Describe();
  }
  return out;
}

// The path is already percent-decoded and may hold bytes that are not UTF-8. By default dump
// throws on those, so the replace handler is passed to substitute them.
std::string ErrorBody(int status, const std::string& path) {
  return Json{{"timestamp", UnixMillis()},
              {"status", status},
              {"error", status == 404 ? "Not Found" : status >= 500 ? "Internal Server Error" : "Error"},
              {"path", path}}
      .dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Reads a media entry sequentially for one response (a file stays open).
class MediaReader {
 public:
  // Keeps its own copy of the entry, since the content provider goes on reading after ServeMedia
  // has returned.
  explicit MediaReader(MediaEntry entry) : entry_(std::move(entry)) {}
  bool Read(uint64_t offset, size_t length, std::string* out) {
    // Only file entries need an open stream; the other sources are read by offset through
    // MediaStore without state here.
    if (entry_.source != MediaEntry::Source::kFile) return MediaStore::Read(entry_, offset, length, out);
    if (!file_.is_open()) file_.open(entry_.file_path, std::ios::binary);
    if (!file_) return false;
    file_.seekg(static_cast<std::streamoff>(offset));
    out->resize(length);
    file_.read(out->data(), static_cast<std::streamsize>(length));
    // A short read, for instance of a file that shrank since its size was taken, counts as
    // failure. It also leaves the stream in a failed state, so later calls on this reader return
    // false.
    return static_cast<size_t>(file_.gcount()) == length;
  }

 private:
  MediaEntry entry_;
  std::ifstream file_;
};

}  // namespace

// Registers the pictures and videos that exist without any catalogue. "/media/head.png" is the
// path that a default Session names as the player's head image.
Simulator::Simulator(SimulatorOptions options) : options_(options) {
  MediaOptions png{.content_type = "image/png"};
  media_.AddBytes("/media/head.png", std::string(PicturePng()), png);
  media_.AddBytes("/ad/attract_bg.png", std::string(PicturePng()), png);
  media_.AddBytes("/media/attract_1.mp4", std::string(AttractMp4()), {});
  media_.AddBytes("/media/attract_2.mp4", std::string(AttractMp4()), {});
}

Simulator::~Simulator() { Stop(); }

// Returns true at once if the server already runs. When the port cannot be bound, nothing has been
// stored in the members yet, so a later Start can try again.
bool Simulator::Start() {
  std::unique_lock lock(mutex_);
  if (server_) return true;
  auto server = std::make_unique<httplib::Server>();
  int threads = std::max(4, options_.threads);
  // At least four workers, because a handler waiting out a delay fault occupies its worker for the
  // whole delay. httplib takes ownership of the pool returned here.
  server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  server->set_tcp_nodelay(true);
  server->set_keep_alive_max_count(100000);
  server->set_keep_alive_timeout(5);
  // One handler serves every path and method, so that logging and faults apply uniformly; the
  // choice of the answer is left to Route. httplib sends HEAD requests to the Get handler as well.
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
  server->Get(".*", handler);
  server->Post(".*", handler);
  server->Put(".*", handler);
  server->Delete(".*", handler);
  server->Options(".*", handler);
  server->Patch(".*", handler);
  // cpp-httplib 0.11 rejects a POST without Content-Length (400) before any
  // handler runs; such a request has no body (RFC 7230), so it is answered here,
  // before httplib tries to read one.
  server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    bool body_method = req.method == "POST" || req.method == "PUT" || req.method == "PATCH";
    if (body_method && !req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
      Handle(req, res);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content("internal error", "text/plain");
      });
  int port = options_.port;
  // Port 0 lets the system choose a free port. The chosen one is stored in port_, from which
  // BaseUrl is built.
  if (port == 0) {
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) return false;
  } else if (!server->bind_to_port("127.0.0.1", port)) {
    return false;
  }
  // Clears the flag left by an earlier Stop; otherwise every delay fault after a restart would end
  // at once as stopped.
  stopping_ = false;
  port_ = port;
  // The thread uses the plain pointer because server_ is moved from in Stop. The object itself
  // stays alive until Stop has joined the thread.
  httplib::Server* raw = server.get();
  server_ = std::move(server);
  thread_ = std::thread([raw] { raw->listen_after_bind(); });
  lock.unlock();
  // Stop() before the listener runs would not end it, so wait until it does.
  while (!raw->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

// Takes server and thread out of the members under the lock, then shuts them down without it.
// Handlers lock mutex_ in BaseUrl and Sleep, so joining them with the lock held would deadlock. A
// second call finds server_ null and returns, which lets the destructor follow an explicit Stop.
void Simulator::Stop() {
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    if (!server_) return;
    stopping_ = true;
    server = std::move(server_);
    thread = std::move(thread_);
  }
  // Wakes handlers inside a delay fault. stopping_ was set under the mutex they wait with, so none
  // can miss it, and the join need not wait for long delays to run out.
  stop_signal_.notify_all();
  server->stop();
  if (thread.joinable()) thread.join();
  server.reset();  // joins the handler pool
}

bool Simulator::Running() const {
  std::lock_guard lock(mutex_);
  return server_ != nullptr;
}

int Simulator::Port() const {
  std::lock_guard lock(mutex_);
  return port_;
}

std::string Simulator::BaseUrl() const { return fmt::format("http://127.0.0.1:{}/", Port()); }

// Creates the catalogue and then a media entry for each path it names. Both steps must use the
// same number of games, or the catalogue would name files that are answered with 404.
void Simulator::GenerateCatalogue(const CatalogueOptions& options) {
  scenario_.GenerateCatalogue(options);
  for (const auto& path : Scenario::GeneratedPicturePaths(options.games)) {
    media_.AddBytes(path, std::string(PicturePng()), {.content_type = "image/png"});
  }
  for (const auto& path : Scenario::GeneratedVideoPaths(options.games)) {
    media_.AddBytes(path, std::string(TinyMp4()), {.content_type = "video/mp4"});
  }
}

bool Simulator::LoadCatalogueFile(const std::string& file_path, std::string* error) {
  return scenario_.LoadCatalogueFile(file_path, error);
}

std::string Simulator::SubstituteBase(std::string text) const {
  std::string base = BaseUrl();
  base.pop_back();
  const std::string placeholder = kBasePlaceholder;
  for (size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + base.size())) {
    text.replace(at, placeholder.size(), base);
  }
  return text;
}

// Waits for the given time and returns true, or returns false as soon as Stop has begun. The wait
// releases mutex_, so other handlers are not held up.
bool Simulator::Sleep(int ms) {
  std::unique_lock lock(mutex_);
  stop_signal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
  return !stopping_;
}

void Simulator::Handle(const httplib::Request& req, httplib::Response& res) {
  std::string raw_path;
  std::string raw_query;
  SplitTarget(req.target, &raw_path, &raw_query);
  const std::string& path = req.path;
  // Control requests leave before logging and faults. They do not show up in the log, and no fault
  // can block the request that would clear it.
  if (path == kControlPrefix || StartsWith(path, std::string(kControlPrefix) + "/")) {
    HandleControl(req, res);
    return;
  }

  LoggedRequest entry;
  entry.unix_ms = UnixMillis();
  entry.method = req.method;
  entry.target = req.target;
  entry.raw_path = raw_path;
  entry.path = path;
  entry.raw_query = raw_query;
  entry.query = ParseQuery(raw_query);
  entry.range = req.get_header_value("Range");
  for (const auto& [key, value] : req.headers) {
    // httplib adds these four entries to the headers itself; the client did not send them.
    if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" || key == "LOCAL_PORT") {
      continue;
    }
    entry.headers.emplace_back(key, value);
  }
  entry.body = req.body;
  // Copied before the entry is moved into the log, because Route still needs the query.
  std::vector<QueryItem> query = entry.query;
  // Logged before any fault acts, so dropped requests are recorded too. The sequence number is
  // used to fill in the outcome later; -1 stands for a connection cut without an answer.
  uint64_t seq = log_.Add(std::move(entry));

  std::vector<Fault> faults = faults_.Take(path);
  std::string fault_text = Describe(faults);
  std::optional<size_t> drop_after;
  const Fault* answer_fault = nullptr;
  // Faults act in list order: a delay ahead of a drop is waited out, one behind it is never
  // reached. Of several cuts the smallest wins, so 500 and 200 bytes give 200. Of the faults that
  // replace the answer, the first one counts.
  for (const auto& fault : faults) {
    switch (fault.kind) {
      case Fault::Kind::kDelay:
        if (!Sleep(fault.delay_ms)) {
          ShutdownConnection(req.local_port, req.remote_port);
          log_.SetOutcome(seq, -1, fault_text + " (stopped)");
          return;
        }
        break;
      case Fault::Kind::kDrop:
        ShutdownConnection(req.local_port, req.remote_port);
        res.status = 500;
        log_.SetOutcome(seq, -1, fault_text);
        return;
      case Fault::Kind::kDropAfter:
        drop_after = drop_after ? std::min(*drop_after, fault.after_bytes) : fault.after_bytes;
        break;
      default:
        if (!answer_fault) answer_fault = &fault;
        break;
    }
  }

  // A status fault with keep_body is left out here: the normal answer is built by Route and only
  // its status is overwritten afterwards. A 503 can thus carry the regular JSON body.
  if (answer_fault && !(answer_fault->kind == Fault::Kind::kStatus && answer_fault->keep_body)) {
    std::string body;
    int status = 200;
    std::string type = "application/json;charset=UTF-8";
    if (answer_fault->kind == Fault::Kind::kStatus) {
      status = answer_fault->status;
      body = answer_fault->body.value_or(ErrorBody(status, path));
    } else if (answer_fault->kind == Fault::Kind::kBlank) {
      body = answer_fault->body.value_or("");
    } else {
      body = answer_fault->body.value_or(kGarbageBody);
      type = "text/html";
    }
    res.status = status;
    res.set_content(body, type);
  } else {
    Route(req, res, path, query, drop_after);
    if (answer_fault) res.status = answer_fault->status;  // status fault keeping the body
  }

  // A cut for an answer held in memory: stream it through a provider that stops.
  if (drop_after && !res.body.empty() && *drop_after < res.body.size()) {
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    size_t limit = *drop_after;
    std::string type = res.get_header_value("Content-Type");
    // The full size is announced, but the provider gives up at the limit. For a 100 byte body and
    // a limit of 40, at most 40 bytes are written and the call at offset 40 returns false, so the
    // client sees a body shorter than promised.
    res.set_content_provider(body->size(), type,
                             [body, limit](size_t offset, size_t length, httplib::DataSink& sink) {
                               if (offset >= limit) return false;
                               size_t n = std::min(length, limit - offset);
                               return sink.write(body->data() + offset, n);
                             });
  }
  log_.SetOutcome(seq, res.status, fault_text);
}

void Simulator::Route(const httplib::Request& req, httplib::Response& res, const std::string& path,
                      const std::vector<QueryItem>& query, std::optional<size_t> drop_after) {
  const bool get_like = req.method == "GET" || req.method == "HEAD";
  // Checked before the method test below, since the backend also accepts POST. Other methods leave
  // the answer empty and end as 404, like an unknown endpoint.
  if (StartsWith(path, kBackendPrefix)) {
    std::string endpoint = path.substr(std::string_view(kBackendPrefix).size());
    std::optional<Answer> answer;
    if (req.method == "POST" || get_like) answer = scenario_.Backend(endpoint, query);
    if (!answer) {
      res.status = 404;
      res.set_content(ErrorBody(404, path), "application/json;charset=UTF-8");
      return;
    }
    res.status = answer->status;
    res.set_content(SubstituteBase(std::move(answer->body)), answer->content_type);
    return;
  }
  if (!get_like) {
    res.status = 405;
    res.set_header("Allow", "GET, HEAD");
    res.set_content("<html><body><h1>405 Not Allowed</h1></body></html>", "text/html");
    return;
  }
  // The media store comes first, so an entry added under a package or text file name takes
  // precedence over the generated answers below.
  if (auto entry = media_.Find(path)) {
    ServeMedia(req, res, *entry, drop_after);
    return;
  }
  std::string name = path.empty() ? path : path.substr(1);
  bool launcher_apk = StartsWith(name, "launcher-") && EndsWith(name, "-release.apk");
  bool tvbox_apk = StartsWith(name, "tvbox-") && EndsWith(name, "-release.apk");
  if (launcher_apk || tvbox_apk) {
    MediaEntry entry;
    entry.source = MediaEntry::Source::kGenerated;
    entry.size = scenario_.UpdatePackageSize();
    // Derived from the name alone, so repeated or partial requests for one package in the same run
    // use the same seed. The fixed time below likewise keeps Last-Modified unchanged.
    entry.seed = std::hash<std::string>{}(name);
    entry.prefix = std::string("PK\x03\x04", 4);  // a package is a ZIP archive
    entry.content_type = GuessContentType(name);
    entry.last_modified = 1700000000;
    ServeMedia(req, res, entry, drop_after);
    return;
  }
  if (auto answer = scenario_.Content(name)) {
    res.status = answer->status;
    res.set_content(SubstituteBase(std::move(answer->body)), answer->content_type);
    return;
  }
  bool ad_picture = StartsWith(path, "/ad/") && !StartsWith(path, "/ad/androidGameForImage/") &&
                    (EndsWith(path, ".png") || EndsWith(path, ".jpg"));
  if (options_.serve_any_ad_picture && ad_picture) {
    MediaEntry entry;
    bool png = EndsWith(path, ".png");
    entry.bytes = std::make_shared<const std::string>(png ? PicturePng() : PictureJpg());
    entry.size = entry.bytes->size();
    entry.content_type = png ? "image/png" : "image/jpeg";
    entry.last_modified = 1700000000;
    ServeMedia(req, res, entry, drop_after);
    return;
  }
  if (path == "/") {
    res.set_content("<html><body>kiosk simulator</body></html>", "text/html");
    return;
  }
  res.status = 404;
  res.set_content("<html><body><h1>404 Not Found</h1></body></html>", "text/html");
}

void Simulator::ServeMedia(const httplib::Request& req, httplib::Response& res,
                           const MediaEntry& entry, std::optional<size_t> drop_after) {
  // cpp-httplib would apply the parsed ranges itself (and get 416 wrong); the
  // request object is ours for the duration of the handler, so its ranges are
  // cleared and the answer below is sent exactly as planned.
  const_cast<httplib::Request&>(req).ranges.clear();
  // The plan yields the status, the first byte and the number of bytes to send. For
  // "bytes=100-199" of a larger file that is 206, offset 100 and length 100.
  RangePlan plan = PlanRange(req.get_header_value("Range"), entry.size, entry.ignore_range);
  res.status = plan.status;
  res.set_header("Last-Modified", FormatHttpDate(entry.last_modified));
  res.set_header("Accept-Ranges", entry.ignore_range ? "none" : "bytes");
  if (!plan.content_range.empty()) res.set_header("Content-Range", plan.content_range);
  if (plan.status == 416 || plan.length == 0) {
    res.set_content("", plan.status == 416 ? "text/plain" : entry.content_type);
    return;
  }
  auto reader = std::make_shared<MediaReader>(entry);
  uint64_t first = plan.offset;
  // The cut counts from the start of this answer, not of the file: with the range above and a cut
  // at 30, bytes 100 to 129 go out.
  size_t limit = drop_after ? std::min<size_t>(*drop_after, plan.length) : plan.length;
  res.set_content_provider(
      plan.length, entry.content_type,
      [reader, first, limit](size_t offset, size_t length, httplib::DataSink& sink) {
        if (offset >= limit) return false;  // the cut: httplib closes the connection
        // The offset passed in is relative to the answer, hence first + offset in the read. The
        // check above keeps limit - offset from wrapping.
        size_t n = std::min({length, limit - offset, kChunkBytes});
        std::string chunk;
        if (!reader->Read(first + offset, n, &chunk)) return false;
        return sink.write(chunk.data(), chunk.size());
      });
}

std::string Simulator::ControlHelp() {
  return R"(Control interface (GET or POST, values in the query string):
  /_sim/                      this text
  /_sim/state                 devices, sessions, queue mode, clock (JSON)
  /_sim/devices               registered devices (JSON)
  /_sim/session/start?device=ID&seconds=N[&openid=&nickname=&headimgurl=]
  /_sim/session/end?device=ID
  /_sim/session/kill?device=ID[&on=0|1]      remote stop flag (isKill)
  /_sim/queue?on=0|1          queue check answers "1" while on
  /_sim/fault?path=/api-business/wx/gameinfo&kind=delay|drop|drop_after|status|blank|garbage
              [&ms=N][&bytes=N][&status=N][&keep_body=1][&body=TEXT][&count=K]   (no count: permanent)
  /_sim/faults                faults in force (JSON)
  /_sim/faults/clear[?path=P]
  /_sim/log[?limit=N]         requests received (JSON, newest last)
  /_sim/log/clear
)";
}

void Simulator::HandleControl(const httplib::Request& req, httplib::Response& res) {
  // Handle has already matched the prefix, so the cut is valid. One trailing "/" is dropped, which
  // makes "/_sim/" the same as "/_sim" and "/state/" the same as "/state".
  std::string sub = req.path.substr(std::string_view(kControlPrefix).size());
  if (!sub.empty() && sub.back() == '/') sub.pop_back();
  auto param = [&](const char* key) { return req.get_param_value(key); };
  // A value that ParseInt cannot read silently becomes the fallback instead of an error.
  auto int_param = [&](const char* key, int64_t fallback) {
    return ParseInt(param(key)).value_or(fallback);
  };
  auto reply = [&](const Json& json) { res.set_content(json.dump(2, ' ', false, Json::error_handler_t::replace), "application/json"); };
  auto fail = [&](const std::string& message) {
    res.status = 400;
    reply(Json{{"error", message}});
  };

  if (sub.empty()) {
    res.set_content(ControlHelp(), "text/plain; charset=utf-8");
  } else if (sub == "/state") {
    Json state = scenario_.StateJson();
    state["base_url"] = BaseUrl();
    state["requests_logged"] = log_.Size();
    reply(state);
  } else if (sub == "/devices") {
    reply(scenario_.StateJson()["devices"]);
  } else if (sub == "/session/start") {
    std::string device = param("device");
    if (device.empty()) return fail("device is required");
    Session session;
    int64_t now = scenario_.Now();
    session.begin_unix = now;
    session.end_time = now + int_param("seconds", 600);
    // Tests for presence, not content, so "&nickname=" sets an empty name while leaving it out
    // keeps the default player's.
    if (req.has_param("openid")) session.openid = param("openid");
    if (req.has_param("nickname")) session.nickname = param("nickname");
    if (req.has_param("headimgurl")) session.headimgurl = param("headimgurl");
    scenario_.StartSession(device, session);
    reply(Json{{"ok", true}, {"endTime", session.end_time}});
  } else if (sub == "/session/end") {
    // An unsuccessful call is still answered with status 200; the caller has to look at "ok".
    reply(Json{{"ok", scenario_.EndSession(param("device"))}});
  } else if (sub == "/session/kill") {
    reply(Json{{"ok", scenario_.SetRemoteStop(param("device"), int_param("on", 1) != 0)}});
  } else if (sub == "/queue") {
    scenario_.SetQueueMode(int_param("on", 1) != 0);
    reply(Json{{"ok", true}, {"queue_mode", scenario_.QueueMode()}});
  } else if (sub == "/fault") {
    std::string path = param("path");
    auto kind = Fault::KindFromName(param("kind"));
    if (path.empty() || !kind) return fail("path and a known kind are required");
    Fault fault;
    fault.kind = *kind;
    fault.delay_ms = static_cast<int>(int_param("ms", 1000));
    // Clamped at 0 because a negative number cast to size_t would become a huge limit, and the cut
    // would never happen.
    fault.after_bytes = static_cast<size_t>(std::max<int64_t>(0, int_param("bytes", 0)));
    fault.status = static_cast<int>(int_param("status", 500));
    fault.keep_body = int_param("keep_body", 0) != 0;
    // "&body=" gives an empty body, whereas without the parameter Handle falls back to the default
    // body of the fault's kind.
    if (req.has_param("body")) fault.body = param("body");
    int count = static_cast<int>(int_param("count", FaultTable::kPermanent));
    faults_.Add(path, fault, count);
    reply(Json{{"ok", true}, {"fault", fault.Describe()}, {"count", count}});
  } else if (sub == "/faults") {
    Json list = Json::array();
    for (const auto& e : faults_.List()) {
      list.push_back(Json{{"path", e.path}, {"fault", e.fault.Describe()}, {"remaining", e.remaining}});
    }
    reply(list);
  } else if (sub == "/faults/clear") {
    faults_.Clear(param("path"));
    reply(Json{{"ok", true}});
  } else if (sub == "/log") {
    auto entries = log_.Entries();
    size_t limit = static_cast<size_t>(std::max<int64_t>(0, int_param("limit", 200)));
    // Keeps the newest entries: with 250 logged and a limit of 200, the list starts at index 50. A
    // limit of 0 gives an empty list.
    size_t start = entries.size() > limit ? entries.size() - limit : 0;
    Json list = Json::array();
    for (size_t i = start; i < entries.size(); ++i) {
      const auto& e = entries[i];
      Json q = Json::array();
      for (const auto& item : e.query) {
        q.push_back(Json{{"key", item.key}, {"raw", item.raw_value}, {"value", item.value}});
      }
      list.push_back(Json{{"seq", e.seq},
                          {"unix_ms", e.unix_ms},
                          {"method", e.method},
                          {"target", e.target},
                          {"query", std::move(q)},
                          {"range", e.range},
                          {"body", e.body},
                          {"status", e.status},
                          {"fault", e.fault}});
    }
    res.set_content(list.dump(2, ' ', false, Json::error_handler_t::replace), "application/json");
  } else if (sub == "/log/clear") {
    log_.Clear();
    reply(Json{{"ok", true}});
  } else {
    res.status = 404;
    res.set_content(ControlHelp(), "text/plain; charset=utf-8");
  }
}

}  // namespace sim
