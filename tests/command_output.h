// What a shell command writes to its standard output, for tests that run the executables.
//
//   const std::string story = kiosk::testing::CommandOutput(std::string(KIOSK_BINARY) + " demo --for 8 2>&1");
//
// Lifetime and threading: blocks until the command ends; any thread.
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace kiosk::testing {

inline std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer;
  for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
  pclose(pipe);
  return out;
}

}  // namespace kiosk::testing
