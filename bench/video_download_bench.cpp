// Throughput of the video download cache: one 200 MB video fetched through
// VideoDownloadManager (5 MiB Range chunks, bodies streamed to the partial file on the network
// thread, a real-time engine at 30 fps) from a local nginx on loopback, against `curl -o` of the
// same file from the same server in the same run. Reported: both throughputs, their ratio
// (target >= 0.8) and the peak memory growth of this process during the kiosk's download
// (VmHWM after, reset before, against VmRSS before; target < 32 MiB).
//
// The benchmark starts its own nginx (`daemon off; master_process off;`, its own config, logs
// and pid file in a temp dir, 127.0.0.1 on a free port) as a child process and stops it at the
// end; it never touches the system service. Skips when nginx or curl is missing.
//
// Arguments of BM_VideoDownload200MB: the nginx per-request rate limit in MB/s (0 = none); a
// limited run shows the download against a link slower than the frame loop's ceiling of one
// chunk per frame (5 MiB x 30 fps, about 157 MB/s).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/core/log.h"
#include "engine/testing/temp_dir.h"
#include "kiosk/MediaNames.h"
#include "kiosk/VideoDownloadManager.h"
#include "sim/media_store.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr char kNginx[] = "/usr/sbin/nginx";
constexpr uint64_t kVideoBytes = 200'000'000;

std::optional<std::string> FindCurl() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    fs::path p = fs::path(dir) / "curl";
    if (access(p.c_str(), X_OK) == 0) return p.string();
  }
  return std::nullopt;
}

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  socklen_t len = sizeof(addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

bool CanConnect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  close(fd);
  return ok;
}

// "VmRSS:" or "VmHWM:" of this process, in bytes.
int64_t ProcStatusBytes(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) {
      std::istringstream fields(line.substr(key.size()));
      int64_t kib = 0;
      fields >> kib;
      return kib * 1024;
    }
  }
  return -1;
}

// Resets VmHWM to the current RSS (Linux 4.0+), so a peak from before the download (making the
// video file, say) cannot hide the download's own peak.
void ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// An MP4 "ftyp" header and deterministic bytes, written in 4 MiB pieces.
void WriteVideo(const fs::path& path, uint64_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string head("\0\0\0\x20" "ftypisom", 12);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  constexpr size_t kPiece = 4 << 20;
  for (uint64_t offset = head.size(); offset < size; offset += kPiece) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, size - offset));
    std::string piece = sim::GeneratedBytes(99, offset, n);
    out.write(piece.data(), static_cast<std::streamsize>(n));
  }
}

class Nginx {
 public:
  Nginx(const fs::path& dir, int rate_limit_mbps) : dir_(dir), port_(FreePort()) {
    fs::create_directories(dir_ / "www");
    fs::create_directories(dir_ / "tmp");
    std::ofstream conf(dir_ / "nginx.conf");
    const std::string d = dir_.string();
    conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << d << "/nginx.pid;\nerror_log " << d << "/error.log warn;\n"
         << "events { worker_connections 64; }\n"
         << "http {\n  access_log " << d << "/access.log;\n"
         << "  client_body_temp_path " << d << "/tmp;\n"
         << "  sendfile on;\n  tcp_nopush on;\n  keepalive_requests 100000;\n"
         << "  default_type application/octet-stream;\n";
    if (rate_limit_mbps > 0) conf << "  limit_rate " << rate_limit_mbps << "m;\n";
    conf << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << d << "/www;\n"
         << "  }\n}\n";
  }
  ~Nginx() { Stop(); }

  const fs::path& www() const { return dir_; }
  int port() const { return port_; }

  bool Start() {
    const std::string prefix = dir_.string() + "/";
    const std::string conf = (dir_ / "nginx.conf").string();
    const std::string error_log = (dir_ / "error.log").string();
    std::vector<std::string> args = {kNginx, "-p", prefix, "-e", error_log, "-c", conf};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, kNginx, nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
      return false;
    }
    for (int i = 0; i < 200; ++i) {
      if (CanConnect(port_)) return true;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGQUIT);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) != pid_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (i == 100) kill(pid_, SIGKILL);
    }
    pid_ = -1;
  }

 private:
  fs::path dir_;
  int port_;
  pid_t pid_ = -1;
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Seconds for `curl -o`, or a negative number when it failed.
double CurlOnce(const std::string& curl, const std::string& url, const fs::path& out) {
  const std::string command = curl + " -s -f -o '" + out.string() + "' '" + url + "'";
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system(command.c_str());
  const double seconds = Seconds(std::chrono::steady_clock::now() - start);
  const bool ok = rc == 0 && fs::exists(out) && fs::file_size(out) == kVideoBytes;
  fs::remove(out);
  return ok ? seconds : -1;
}

struct KioskRun {
  double seconds = -1;
  int64_t peak_growth = 0;
};

// One download through a fresh real-time engine (30 fps) on an empty data folder.
KioskRun KioskOnce(const std::string& url) {
  engine::testing::TempDir data;
  engine::EngineOptions options;
  options.virtual_time = false;
  options.services = engine::MakePlatformServices;
  options.target_frame_rate = 30;
  options.data_folder = data.Path();
  KioskRun run;
  engine::Engine engine(options);
  kiosk::VideoDownloadManager* manager = kiosk::VideoDownloadManager::Instance();
  bool done = false;
  bool success = false;
  engine.RunFrames(1);
  ResetPeakRss();
  const int64_t rss_before = ProcStatusBytes("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point end;
  manager->DownloadVideo(url, [&](bool ok, const std::optional<std::string>&) {
    end = std::chrono::steady_clock::now();
    done = true;
    success = ok;
    engine.Quit();
  });
  engine.RunRealTime(120);
  const int64_t hwm_after = ProcStatusBytes("VmHWM:");
  if (!done || !success) return run;
  const fs::path cached = data.Path() / kiosk::media_names::VideoCacheFileName(url);
  if (!fs::exists(cached) || fs::file_size(cached) != kVideoBytes) return run;
  run.seconds = Seconds(end - start);
  run.peak_growth = hwm_after - rss_before;
  return run;
}

void BM_VideoDownload200MB(benchmark::State& state) {
  const int rate_limit = static_cast<int>(state.range(0));
  const std::optional<std::string> curl = FindCurl();
  if (access(kNginx, X_OK) != 0) {
    state.SkipWithError("nginx is not installed (/usr/sbin/nginx)");
    return;
  }
  if (!curl) {
    state.SkipWithError("the curl command-line tool is not installed");
    return;
  }
  engine::testing::TempDir dir;
  Nginx nginx(dir.Path(), rate_limit);
  WriteVideo(dir.Path() / "www" / "video.mp4", kVideoBytes);
  if (!nginx.Start()) {
    state.SkipWithError("nginx did not start (see its error.log)");
    return;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(nginx.port()) + "/video.mp4";
  // Warm the page cache and the server.
  if (CurlOnce(*curl, url, dir.Path() / "warm.out") < 0) {
    state.SkipWithError("curl could not fetch the video from nginx");
    return;
  }

  double curl_best = 1e9;
  double kiosk_best = 1e9;
  double kiosk_total = 0;
  double curl_total = 0;
  int64_t peak_growth = 0;
  int iterations = 0;
  for (auto _ : state) {
    const double c = CurlOnce(*curl, url, dir.Path() / "curl.out");
    const KioskRun k = KioskOnce(url);
    if (c < 0 || k.seconds < 0) {
      state.SkipWithError("a download failed");
      return;
    }
    curl_best = std::min(curl_best, c);
    kiosk_best = std::min(kiosk_best, k.seconds);
    curl_total += c;
    kiosk_total += k.seconds;
    peak_growth = std::max(peak_growth, k.peak_growth);
    ++iterations;
    state.SetIterationTime(k.seconds);
  }
  const double mb = static_cast<double>(kVideoBytes) / 1e6;
  const double kiosk_mbps = mb * iterations / kiosk_total;
  const double curl_mbps = mb * iterations / curl_total;
  state.counters["kiosk_MBps"] = kiosk_mbps;
  state.counters["curl_MBps"] = curl_mbps;
  state.counters["ratio"] = kiosk_mbps / curl_mbps;
  state.counters["ratio_best"] = curl_best / kiosk_best;
  state.counters["peak_growth_MiB"] = static_cast<double>(peak_growth) / (1 << 20);
  state.SetBytesProcessed(static_cast<int64_t>(kVideoBytes) * iterations);
}

BENCHMARK(BM_VideoDownload200MB)
    ->Arg(0)
    ->Arg(100)
    ->ArgName("limit_MBps")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
