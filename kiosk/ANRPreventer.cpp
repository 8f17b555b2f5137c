/*
 * Keeps the latest created component in a static pointer; CheckANR compares the calling thread
 * with the one stored there.
 */
#include "kiosk/ANRPreventer.h"

#include "engine/core/log.h"

namespace kiosk {

ANRPreventer::~ANRPreventer() {
  std::lock_guard<std::mutex> lock(instance_mutex_);
  // An older component destroyed late must not clear a newer one's registration.
  if (instance == this) instance = nullptr;
}

void ANRPreventer::OnCreate() {
  std::lock_guard<std::mutex> lock(instance_mutex_);
  mainThread = std::this_thread::get_id();
  instance = this;
}

void ANRPreventer::CheckANR() {
  // Carries the result out of the lock, so logging runs unlocked.
  bool on_main = false;
  {
    std::lock_guard<std::mutex> lock(instance_mutex_);
    on_main = instance != nullptr && instance->mainThread == std::this_thread::get_id();
  }
  if (on_main) engine::Log::Error("检测到潜在ANR：长时间运行的操作在UI线程执行！");
}

}  // namespace kiosk
