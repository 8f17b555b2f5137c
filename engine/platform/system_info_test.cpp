/*
 * Probes a fake device tree built by FakeSystem, so the graphics ids and the identifier do not
 * depend on the machine running the tests. Each test writes the files it needs, calls
 * SystemInfo::Probe with the fake sources and checks the values. The memory size has no fake
 * source, so it is only checked to be above zero, in the one test that probes the real system.
 */
#include "engine/platform/system_info.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/testing/temp_dir.h"

namespace engine {
namespace {

using testing::TempDir;

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  // Card files sit several folders deep, so the parents are created first; opening a stream does
  // not create them.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A fake /sys/class/drm, machine-id files and state folder in one temp folder.
struct FakeSystem {
  TempDir dir;
  SystemInfoSources sources;

  FakeSystem() {
    sources.drm_folder = dir.Path() / "drm";
    sources.machine_id_files = {dir.File("etc-machine-id"), dir.File("dbus-machine-id")};
    // The state folder is only named, not created, so generating an id must also create the
    // folder.
    sources.state_folder = dir.Path() / "state";
    std::filesystem::create_directories(sources.drm_folder);
  }
  void AddCard(const std::string& name, const std::string& device, const std::string& vendor) {
    WriteFile(sources.drm_folder / name / "device" / "device", device);
    WriteFile(sources.drm_folder / name / "device" / "vendor", vendor);
  }
};

TEST(SystemInfoTest, GraphicsIdsComeFromTheLowestCard) {
  FakeSystem fake;
  // The higher card is added first, so creation order does not hand over the right answer. The
  // connector entry has complete id files and can be rejected only by its name.
  fake.AddCard("card1", "0x9999\n", "0x1002\n");
  fake.AddCard("card0", "0x1f82\n", "0x10de\n");
  fake.AddCard("card0-HDMI-A-1", "0x1111\n", "0x2222\n");
  fake.AddCard("renderD128", "0x3333\n", "0x4444\n");
  const SystemInfo info(SystemInfo::Probe(fake.sources));
  EXPECT_EQ(info.GraphicsDeviceId(), 0x1f82);
  EXPECT_EQ(info.GraphicsVendorId(), 0x10de);
}

TEST(SystemInfoTest, MissingOrUnreadableGraphicsIdsAreZero) {
  FakeSystem no_card;
  EXPECT_EQ(SystemInfo::Probe(no_card.sources).graphics_device_id, 0);
  EXPECT_EQ(SystemInfo::Probe(no_card.sources).graphics_vendor_id, 0);

  FakeSystem garbage;
  // The two ids are read independently, so a bad device file gives 0 without losing the vendor id.
  garbage.AddCard("card0", "not hex\n", "0x10de\n");
  const auto values = SystemInfo::Probe(garbage.sources);
  EXPECT_EQ(values.graphics_device_id, 0);
  EXPECT_EQ(values.graphics_vendor_id, 0x10de);
}

TEST(SystemInfoTest, UniqueIdPrefersMachineIdFiles) {
  FakeSystem fake;
  // Only the second file exists at first, which checks the fallback; its capitals check that the
  // id is lowered.
  WriteFile(fake.sources.machine_id_files[1], "BBBB0000111122223333444455556666\n");
  EXPECT_EQ(SystemInfo::Probe(fake.sources).device_unique_id, "bbbb0000111122223333444455556666");

  WriteFile(fake.sources.machine_id_files[0], "aaaa0000111122223333444455556666\n");
  EXPECT_EQ(SystemInfo::Probe(fake.sources).device_unique_id, "aaaa0000111122223333444455556666");
  // Finding a machine id must leave the state folder untouched.
  EXPECT_FALSE(std::filesystem::exists(fake.sources.state_folder / SystemInfo::kGeneratedIdFileName));
}

TEST(SystemInfoTest, GeneratedIdIsKeptAcrossRuns) {
  FakeSystem fake;
  WriteFile(fake.sources.machine_id_files[0], "\n");  // present but blank: not an id
  const std::string first = SystemInfo::Probe(fake.sources).device_unique_id;
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The second probe reads back the id that the first one stored; without the file it would draw a
  // new random one.
  EXPECT_EQ(SystemInfo::Probe(fake.sources).device_unique_id, first);

  // A separate state folder has no stored id, so this probe has to generate its own.
  FakeSystem other;
  EXPECT_NE(SystemInfo::Probe(other.sources).device_unique_id, first);
}

TEST(SystemInfoTest, RealProbeReportsMemory) {
  TempDir state;
  // This overload uses the default system paths. The temp folder receives an id only if the
  // machine has none.
  const auto values = SystemInfo::Probe(state.Path());
  EXPECT_GT(values.system_memory_mb, 0);
  EXPECT_FALSE(values.device_unique_id.empty());
}

TEST(SystemInfoTest, GivenValuesAreReported) {
  const SystemInfo info({.graphics_device_id = 4660,
                         .graphics_vendor_id = 4318,
                         .device_unique_id = "00ff",
                         .system_memory_mb = 4096});
  EXPECT_EQ(info.GraphicsDeviceId(), 4660);
  EXPECT_EQ(info.GraphicsVendorId(), 4318);
  EXPECT_EQ(info.DeviceUniqueId(), "00ff");
  EXPECT_EQ(info.SystemMemoryMb(), 4096);
}

}  // namespace
}  // namespace engine
