/*
 * Answers whether the device counts as online, trying the cheapest source first: a forced
 * override, then the loopback flag kept from the backend host, then a cached interface probe. The
 * default probe walks the system's interface list and stops at the first usable entry; it sends
 * nothing, so it speaks for the local interfaces and not for any server. Host text is cut down to
 * the bare host and classified by its spelling, without a name lookup.
 */
#include "engine/net/reachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <strings.h>

#include <cstdint>
#include <cstring>

namespace engine {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The size test comes first because the subtraction would wrap around for a text shorter than the
// suffix.
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

// Reduces "https://[::1]:8443/x", "host:80" and the like to the bare host.
std::string BareHost(std::string_view text) {
  if (const auto scheme = text.find("://"); scheme != std::string_view::npos) {
    text.remove_prefix(scheme + 3);
  }
  // Cutting the path before the colon search keeps a colon in a path or query from being counted
  // as part of the host.
  text = text.substr(0, text.find_first_of("/?#"));
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    // For "[::1]:8443" the bracket closes at index 4, so 3 characters from index 1 give "::1".
    // Without a closing bracket the rest of the text is taken.
    return std::string(text.substr(1, close == std::string_view::npos ? close : close - 1));
  }
  // A single colon is a port; more than one is a bare IPv6 address.
  if (const auto colon = text.find(':');
      colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
    text = text.substr(0, colon);
  }
  return std::string(text);
}

}  // namespace

Reachability::Reachability(TimeSource now, InterfaceProbe probe)
    : now_(std::move(now)), probe_(std::move(probe)) {}

bool Reachability::IsReachable() {
  if (override_ == ReachabilityOverride::kReachable) return true;
  if (override_ == ReachabilityOverride::kUnreachable) return false;
  if (backend_on_loopback_) return true;
  const double now = now_();
  // Probes on the first call, once the result is a full second old, or when the clock reads
  // earlier than the last check; otherwise a clock set back would keep the old result until it
  // caught up.
  if (!checked_at_ || now - *checked_at_ >= kRecheckSeconds || now < *checked_at_) {
    interface_up_ = probe_();
    checked_at_ = now;
  }
  return interface_up_;
}

bool Reachability::HasUsableInterface() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool usable = false;
  for (const ifaddrs* entry = list; entry && !usable; entry = entry->ifa_next) {
    usable = IsUsableInterface(entry->ifa_flags, entry->ifa_addr);
  }
  ::freeifaddrs(list);
  return usable;
}

bool Reachability::IsUsableInterface(unsigned flags, const sockaddr* address) {
  // Without IFF_RUNNING there is no carrier (an unplugged cable, an idle bridge).
  if (!address || !(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) {
    return false;
  }
  // Link-local addresses are given to every up interface and route nowhere.
  if (address->sa_family == AF_INET) {
    // Copied rather than cast, since reading the generic sockaddr through another type could break
    // alignment and aliasing rules.
    sockaddr_in ipv4;
    std::memcpy(&ipv4, address, sizeof ipv4);
    const std::uint32_t host_order = ntohl(ipv4.sin_addr.s_addr);
    return (host_order >> 16) != 0xa9fe && (host_order >> 24) != 127 && host_order != 0;
  }
  if (address->sa_family == AF_INET6) {
    sockaddr_in6 ipv6;
    std::memcpy(&ipv6, address, sizeof ipv6);
    return !IN6_IS_ADDR_LINKLOCAL(&ipv6.sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&ipv6.sin6_addr) &&
           !IN6_IS_ADDR_UNSPECIFIED(&ipv6.sin6_addr);
  }
  return false;
}

bool Reachability::IsLoopbackHost(std::string_view host) {
  const std::string bare = BareHost(host);
  // The dot in the suffix matters: "sim.localhost" matches, "notlocalhost" does not.
  if (EqualsIgnoringCase(bare, "localhost") || EndsWithIgnoringCase(bare, ".localhost")) {
    return true;
  }
  in_addr ipv4;
  if (::inet_pton(AF_INET, bare.c_str(), &ipv4) == 1) return (ntohl(ipv4.s_addr) >> 24) == 127;
  in6_addr ipv6;
  if (::inet_pton(AF_INET6, bare.c_str(), &ipv6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&ipv6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&ipv6) && ipv6.s6_addr[12] == 127;
  }
  return false;
}

}  // namespace engine
