// Animation stand-in: a component that plays one named clip. Nothing moves; whether it plays is
// what the screens toggle and what tests and the scene dump read.
//
//   auto* pulse = icon->AddComponent<engine::Animation>();
//   pulse->clip = "tab_pulse";
//   pulse->Play();
//   if (pulse->IsPlaying()) pulse->Stop();
//
// A clip plays until it is stopped: the screens use it for looping effects only, so no clip
// length is kept.
//
// Lifetime and threading: a component, main thread only.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine {

class Animation : public Component {
 public:
  std::string clip;

  void Play();
  void Stop() { playing_ = false; }
  bool IsPlaying() const { return playing_; }
  // How often Play() was called, so a test can tell a restart from a clip left running.
  int PlayCount() const { return play_count_; }

  std::string DescribeFields() const override;

 private:
  bool playing_ = false;
  int play_count_ = 0;
};

}  // namespace engine
