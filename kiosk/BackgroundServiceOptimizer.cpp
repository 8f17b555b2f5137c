/*
 * Frees memory through MemoryHelper on pause and through ResourceManager on destruction; resuming
 * does nothing.
 */
#include "kiosk/BackgroundServiceOptimizer.h"

#include "kiosk/MemoryHelper.h"

namespace kiosk {

void BackgroundServiceOptimizer::OnAppPause(bool paused) {
  if (paused) MemoryHelper::OptimizeMemory();
}

void BackgroundServiceOptimizer::OnDestroyed() { ResourceManager::Cleanup(); }

}  // namespace kiosk
