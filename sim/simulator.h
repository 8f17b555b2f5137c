// The simulated backend, content host and media server of the kiosk, on one
// loopback HTTP server.
//
//   sim::Simulator simulator;              // port 0: any free port
//   simulator.GenerateCatalogue({.games = 40});
//   simulator.Start();
//   config.server_url = simulator.BaseUrl();            // "http://127.0.0.1:PORT/"
//   simulator.State().StartSessionFor(device_id, 600);
//   simulator.Faults().Add("/api-business/wx/gameinfo", sim::Fault::Drop(), 1);
//   ...
//   auto polls = simulator.Log().EntriesFor("/api-business/wx/gameuserinfo");
//
// One server answers the backend API ("/api-business/wx/..."), the content host
// (pictures under "/ad/", version files, update packages, provisioning files,
// the privacy page) and the media (videos named in the answers, streamed with
// correct Range, 416 and Last-Modified handling). A person drives it through
// the control interface under "/_sim/" (see ControlHelp()).
//
// Lifetime and threading: Start() binds and serves on a thread of its own with
// a pool of handler threads; Stop() (also run by the destructor) ends delays in
// progress, stops the server and joins its threads; it is idempotent, and Start
// may be called again afterwards. The state objects (State, Media, Faults, Log)
// are thread-safe and live as long as the simulator, so tests may change them
// while requests are served.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "sim/fault_table.h"
#include "sim/media_store.h"
#include "sim/request_log.h"
#include "sim/scenario.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace sim {

struct SimulatorOptions {
  int port = 0;       // 0: an ephemeral port
  int threads = 32;   // handler threads; each keep-alive connection holds one
  // Unregistered pictures "/ad/*.png" and "/ad/*.jpg" (not game pictures) are
  // answered with the embedded picture, so that any business id has its adverts.
  bool serve_any_ad_picture = true;
};

class Simulator {
 public:
  explicit Simulator(SimulatorOptions options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Binds 127.0.0.1 and starts serving; false when the port cannot be bound.
  bool Start();
  void Stop();
  bool Running() const;
  int Port() const;
  // "http://127.0.0.1:PORT/"; the backend base and the content base of the kiosk.
  std::string BaseUrl() const;

  Scenario& State() { return scenario_; }
  MediaStore& Media() { return media_; }
  FaultTable& Faults() { return faults_; }
  RequestLog& Log() { return log_; }

  // Generates the catalogue and registers its pictures and videos (the tiny MP4).
  void GenerateCatalogue(const CatalogueOptions& options);
  // Loads a catalogue file; its media must be registered separately (or named
  // elsewhere). "{{base}}" in it stands for the base URL without the "/".
  bool LoadCatalogueFile(const std::string& file_path, std::string* error);

  // Text listing the control endpoints, printed by kiosk-sim.
  static std::string ControlHelp();

 private:
  void Handle(const httplib::Request& req, httplib::Response& res);
  void HandleControl(const httplib::Request& req, httplib::Response& res);
  // The normal answer of a request; drop_after cuts a streamed body.
  void Route(const httplib::Request& req, httplib::Response& res, const std::string& path,
             const std::vector<QueryItem>& query, std::optional<size_t> drop_after);
  void ServeMedia(const httplib::Request& req, httplib::Response& res, const MediaEntry& entry,
                  std::optional<size_t> drop_after);
  std::string SubstituteBase(std::string text) const;
  // Waits up to ms; false when the simulator is stopping.
  bool Sleep(int ms);

  SimulatorOptions options_;
  Scenario scenario_;
  MediaStore media_;
  FaultTable faults_;
  RequestLog log_;

  mutable std::mutex mutex_;  // guards server_, thread_, port_, stopping_
  std::condition_variable stop_signal_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  bool stopping_ = false;
};

}  // namespace sim
