// Whether the device can reach the internet, cheap enough to ask every frame.
//
//   engine::Reachability reachability([&clock] { return clock.Now(); });
//   reachability.SetBackendHost("127.0.0.1:8443");        // loopback backend: always reachable
//   reachability.SetOverride(engine::ReachabilityOverride::kUnreachable);   // --offline
//   if (!reachability.IsReachable()) { ... }
//
// Without an override the device counts as reachable while a network interface other than
// loopback is up and running and holds an address that is not link-local, or while the backend
// host is on loopback (a local simulator needs no network). The interface list is read at most
// once per second of the given time source.
//
// Lifetime and threading: one instance per engine, owned by it and used on the main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct sockaddr;

namespace engine {

enum class ReachabilityOverride { kNone, kReachable, kUnreachable };

class Reachability {
 public:
  using TimeSource = std::function<double()>;  // monotonic seconds
  using InterfaceProbe = std::function<bool()>;
  static constexpr double kRecheckSeconds = 1.0;

  explicit Reachability(TimeSource now, InterfaceProbe probe = HasUsableInterface);

  bool IsReachable();

  void SetOverride(ReachabilityOverride value) { override_ = value; }
  ReachabilityOverride Override() const { return override_; }
  // A host name or address, optionally with a port or written as a URL.
  void SetBackendHost(std::string_view host) { backend_on_loopback_ = IsLoopbackHost(host); }

  // The real interface check (getifaddrs).
  static bool HasUsableInterface();
  // One entry of the interface list: `flags` as in ifaddrs::ifa_flags.
  static bool IsUsableInterface(unsigned flags, const sockaddr* address);
  static bool IsLoopbackHost(std::string_view host);

 private:
  TimeSource now_;
  InterfaceProbe probe_;
  ReachabilityOverride override_ = ReachabilityOverride::kNone;
  bool backend_on_loopback_ = false;
  std::optional<double> checked_at_;
  bool interface_up_ = false;
};

}  // namespace engine
