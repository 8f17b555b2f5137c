/*
 * Reads the C library allocator's counters to estimate free memory, and trims its heap on request;
 * the cleanup calls all end in that one trim.
 */
#include "kiosk/MemoryHelper.h"

#include <malloc.h>

#include "engine/engine.h"

namespace kiosk {

namespace {

// The argument 0 asks for no spare space to be kept at the top of the heap.
void CollectGarbage() { malloc_trim(0); }

}  // namespace

void ResourceManager::ReleaseTemporaryResources() { CollectGarbage(); }

void ResourceManager::Cleanup() { ReleaseTemporaryResources(); }

void MemoryHelper::OptimizeMemory() { CollectGarbage(); }

void MemoryHelper::ClearCache() {}

int64_t MemoryHelper::UsedBytes() {
  const struct mallinfo2 info = mallinfo2();
  // Reserved (heap arenas and mapped blocks) minus reserved but free.
  return static_cast<int64_t>(info.arena + info.hblkhd) - static_cast<int64_t>(info.fordblks);
}

bool MemoryHelper::IsMemoryCritical(int64_t system_memory_mb, int64_t used_bytes) {
  // With 2048 MB and 1900 MiB used, 148 MiB remain, which is critical.
  const int64_t free_bytes = system_memory_mb * 1048576LL - used_bytes;
  return free_bytes < kCriticalFreeBytes;
}

bool MemoryHelper::IsMemoryCritical() {
  engine::Engine* engine = engine::Engine::Current();
  // Without an engine the size is 0, so the estimate cannot exceed zero and the answer is
  // critical.
  const int64_t system_mb = engine != nullptr ? engine->system_info().SystemMemoryMb() : 0;
  return IsMemoryCritical(system_mb, UsedBytes());
}

}  // namespace kiosk
