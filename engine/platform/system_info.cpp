/*
 * Collects the graphics ids, a device identifier and the memory size into one SystemInfoValues.
 * The Probe overload taking a folder fills in the default sources and passes them to the other,
 * which does the work. Small readers turn missing or malformed files into an empty optional or 0,
 * so Probe always moves on to the next source. Only the generated identifier writes to disk, and
 * only when no machine id file gives a usable one.
 */
#include "engine/platform/system_info.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>

#include "engine/core/log.h"

namespace engine {
namespace {

std::optional<std::string> ReadFirstLine(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  // An empty file gives no line and so nullopt, while a file with just a newline gives an empty
  // string, which IsHexId later rejects.
  if (!in || !std::getline(in, line)) return std::nullopt;
  return line;
}

// sysfs writes ids as "0x10de".
int ReadHexId(const std::filesystem::path& path) {
  const auto line = ReadFirstLine(path);
  if (!line) return 0;
  try {
    // Base 16 accepts the "0x" prefix, so "0x10de" becomes 4318. Text without leading hex digits
    // throws and ends as 0, as does a value too large for an int.
    const unsigned long value = std::stoul(*line, nullptr, 16);
    return value <= 0x7fffffffUL ? static_cast<int>(value) : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// "card0", "card1", ...; connector entries such as "card0-HDMI-A-1" are not devices.
std::optional<int> CardNumber(const std::string& name) {
  // A bare "card" must be refused here, because all_of is true for an empty range.
  if (!name.starts_with("card") || name.size() == 4) return std::nullopt;
  const std::string digits = name.substr(4);
  if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  try {
    return std::stoi(digits);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The lowest-numbered card, so that the ids stay the same from run to run.
std::optional<std::filesystem::path> FirstCard(const std::filesystem::path& drm_folder) {
  std::error_code error;
  std::optional<std::filesystem::path> best;
  int best_number = 0;
  // With the error code overload, a missing folder gives an empty range instead of an exception,
  // and the result is nullopt.
  for (const auto& entry : std::filesystem::directory_iterator(drm_folder, error)) {
    const auto number = CardNumber(entry.path().filename().string());
    if (!number || !std::filesystem::exists(entry.path() / "device" / "vendor", error)) continue;
    // Numbers are compared, not names: as text, "card10" would sort before "card2".
    if (!best || *number < best_number) {
      best = entry.path();
      best_number = *number;
    }
  }
  return best;
}

bool IsHexId(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string GenerateId() {
  std::random_device device;
  std::string id;
  // Each draw is padded to eight hex digits, so the id always has 32 characters.
  for (int i = 0; i < 4; ++i) id += fmt::format("{:08x}", device());
  return id;
}

std::string GeneratedId(const std::filesystem::path& state_folder) {
  if (state_folder.empty()) {
    Log::Warning("SystemInfo: no machine id and no state folder; the device id lasts one run");
    return GenerateId();
  }
  const std::filesystem::path path = state_folder / SystemInfo::kGeneratedIdFileName;
  // A stored id is reused only if it is pure hex; otherwise a new one is generated and replaces
  // the file's contents.
  if (const auto line = ReadFirstLine(path); line && IsHexId(*line)) return Lower(*line);
  const std::string id = GenerateId();
  std::error_code error;
  std::filesystem::create_directories(state_folder, error);
  std::ofstream out(path, std::ios::trunc);
  out << id << '\n';
  // Flushing forces the buffered write now, so the check below sees a full disk or a missing
  // folder. The id is returned either way.
  out.flush();
  if (!out) Log::Warning(fmt::format("SystemInfo: cannot keep device id in {}", path.string()));
  return id;
}

int ReadSystemMemoryMb() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  // The product is formed in long long before dividing: 4194304 pages of 4096 bytes give 16384 MB.
  return static_cast<int>(static_cast<long long>(pages) * page_size / (1024 * 1024));
}

}  // namespace

SystemInfoValues SystemInfo::Probe(const std::filesystem::path& state_folder) {
  SystemInfoSources sources;
  sources.state_folder = state_folder;
  return Probe(sources);
}

SystemInfoValues SystemInfo::Probe(const SystemInfoSources& sources) {
  SystemInfoValues values;
  if (const auto card = FirstCard(sources.drm_folder)) {
    values.graphics_device_id = ReadHexId(*card / "device" / "device");
    values.graphics_vendor_id = ReadHexId(*card / "device" / "vendor");
  }
  for (const auto& file : sources.machine_id_files) {
    // The first file with a usable id wins; a missing, blank or non-hex one passes the search on
    // to the next.
    if (const auto line = ReadFirstLine(file); line && IsHexId(*line)) {
      values.device_unique_id = Lower(*line);
      break;
    }
  }
  if (values.device_unique_id.empty()) values.device_unique_id = GeneratedId(sources.state_folder);
  values.system_memory_mb = ReadSystemMemoryMb();
  return values;
}

}  // namespace engine
