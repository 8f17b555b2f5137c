// Facts about the device: graphics device and vendor ids, a stable unique identifier, memory size.
//
//   engine::SystemInfo info(engine::SystemInfo::Probe(state_folder));
//   std::string source = std::to_string(info.GraphicsDeviceId()) + info.DeviceUniqueId() +
//                        std::to_string(info.GraphicsVendorId());
//
//   engine::SystemInfo fake({.graphics_device_id = 4660, .graphics_vendor_id = 4318,
//                            .device_unique_id = "00ff", .system_memory_mb = 4096});
//
// On Linux the graphics ids come from /sys/class/drm/cardN/device/{device,vendor} (0 when there
// is no such card), the identifier from the machine id (/etc/machine-id, else
// /var/lib/dbus/machine-id, else an id generated once and kept in the state folder), the memory
// size from sysconf.
//
// Lifetime and threading: a plain value object; Probe reads the system once and may write the
// generated id file. The state folder should not be one that a cache clean-up sweeps, or the
// generated identifier would change after the sweep.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct SystemInfoValues {
  int graphics_device_id = 0;
  int graphics_vendor_id = 0;
  std::string device_unique_id;  // lower-case hex
  int system_memory_mb = 0;
};

// Where Probe looks; tests point these at a fake tree.
struct SystemInfoSources {
  std::filesystem::path drm_folder = "/sys/class/drm";
  std::vector<std::filesystem::path> machine_id_files = {"/etc/machine-id",
                                                         "/var/lib/dbus/machine-id"};
  std::filesystem::path state_folder;  // holds the generated id when no machine id exists
};

class SystemInfo {
 public:
  static constexpr std::string_view kGeneratedIdFileName = "device_id";

  explicit SystemInfo(SystemInfoValues values) : values_(std::move(values)) {}

  static SystemInfoValues Probe(const std::filesystem::path& state_folder);
  static SystemInfoValues Probe(const SystemInfoSources& sources);

  int GraphicsDeviceId() const { return values_.graphics_device_id; }
  int GraphicsVendorId() const { return values_.graphics_vendor_id; }
  const std::string& DeviceUniqueId() const { return values_.device_unique_id; }
  int SystemMemoryMb() const { return values_.system_memory_mb; }
  const SystemInfoValues& Values() const { return values_; }

 private:
  SystemInfoValues values_;
};

}  // namespace engine
