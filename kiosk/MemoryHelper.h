// Memory helpers for the app services.
//
//   kiosk::ResourceManager::Cleanup();              // when a screen that loaded much ends
//   if (kiosk::MemoryHelper::IsMemoryCritical()) kiosk::MemoryHelper::OptimizeMemory();
//   kiosk::NetworkManager::PauseAllRequests();      // placeholder: does nothing
//
// "Unloading the assets nothing refers to" has nothing to do on this engine: resources stay
// registered for the whole run and textures are freed with their last owner. "Collecting garbage"
// hands the allocator's free pages back to the system. The engine keeps no cache of downloaded
// content, so ClearCache has nothing to clear.
//
// Lifetime and threading: static functions without state; call them on the main thread.
#pragma once

#include <cstdint>

namespace kiosk {

class ResourceManager {
 public:
  ResourceManager() = delete;
  // Unloads what nothing uses any more, then collects garbage.
  static void ReleaseTemporaryResources();
  static void Cleanup();  // ReleaseTemporaryResources
};

class MemoryHelper {
 public:
  MemoryHelper() = delete;

  static constexpr int64_t kCriticalFreeBytes = 200LL * 1024 * 1024;

  static void OptimizeMemory();
  static void ClearCache();
  // Free memory estimate (device memory minus what this process holds) below 200 MiB.
  static bool IsMemoryCritical();
  static bool IsMemoryCritical(int64_t system_memory_mb, int64_t used_bytes);
  // Bytes this process's allocator holds in use.
  static int64_t UsedBytes();
};

// Kept for callers that pause or drop network traffic; the requests manage themselves.
class NetworkManager {
 public:
  NetworkManager() = delete;
  static void PauseAllRequests() {}
  static void ResumeAllRequests() {}
  static void DisconnectAll() {}
  static void Cleanup() {}
};

}  // namespace kiosk
