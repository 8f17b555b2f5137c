/*
 * Tracks playing state; a Play during playback still raises the count.
 */
#include "engine/media/animation.h"

namespace engine {

void Animation::Play() {
  playing_ = true;
  ++play_count_;
}

std::string Animation::DescribeFields() const {
  return "clip=\"" + clip + "\" playing=" + (playing_ ? "true" : "false");
}

}  // namespace engine
