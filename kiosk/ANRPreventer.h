// Debug aid: reports long work that was started on the UI thread.
//
//   object->AddComponent<kiosk::ANRPreventer>();    // remembers the thread that made it
//   kiosk::ANRPreventer::CheckANR();                 // from any thread, before slow work
//
// Lifetime and threading: the last created component is the one CheckANR asks; a destroyed one
// no longer answers. CheckANR may be called from any thread (it only compares thread ids under a
// lock and logs); the component itself is main-thread only.
#pragma once

#include <mutex>
#include <thread>

#include "engine/core/component.h"

namespace kiosk {

class ANRPreventer : public engine::Component {
 public:
  ~ANRPreventer() override;
  void OnCreate() override;
  static void CheckANR();

 private:
  std::thread::id mainThread;
  static inline std::mutex instance_mutex_;
  static inline ANRPreventer* instance = nullptr;
};

}  // namespace kiosk
