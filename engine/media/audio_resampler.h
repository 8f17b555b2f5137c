// Converts decoded sound (any rate, layout and sample format libavcodec gives) to the mixer's
// format: AudioMixer::kRate, stereo, interleaved float. Shared by clip loading and the video
// player's sound track.
//
//   AudioResampler resampler;
//   std::vector<float> pcm;
//   if (!resampler.Convert(*frame, pcm)) { ...a frame it cannot convert... }   // appends
//
// Lifetime and threading: a plain object for one thread at a time. A frame whose rate, layout
// or format differs from the last one sets the converter up again.
#pragma once

#include <vector>

struct AVFrame;
struct SwrContext;

namespace engine {

class AudioResampler {
 public:
  // Frames above this rate or channel count are refused (a hostile header).
  static constexpr int kMaxInputRate = 384000;
  static constexpr int kMaxInputChannels = 16;

  AudioResampler() = default;
  ~AudioResampler();
  AudioResampler(const AudioResampler&) = delete;
  AudioResampler& operator=(const AudioResampler&) = delete;

  // Appends the converted sound of `frame` to `out`. False when it cannot be converted.
  bool Convert(const AVFrame& frame, std::vector<float>& out);

 private:
  SwrContext* context_ = nullptr;
  int rate_ = 0;
  int format_ = -1;
  int channels_ = 0;
  unsigned long long layout_mask_ = 0;
};

}  // namespace engine
