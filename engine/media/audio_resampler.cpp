/*
 * Turns decoded frames into the mixer's format with one libswresample context that is kept between
 * calls. Convert checks the frame, builds the context anew when the input's description has
 * changed, then converts straight into the end of the caller's vector. On failure the vector keeps
 * its earlier contents and size.
 */
#include "engine/media/audio_resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "engine/media/audio_mixer.h"

namespace engine {

AudioResampler::~AudioResampler() { swr_free(&context_); }

bool AudioResampler::Convert(const AVFrame& frame, std::vector<float>& out) {
  const int channels = frame.ch_layout.nb_channels;
  if (frame.nb_samples <= 0) return true;
  if (frame.sample_rate <= 0 || frame.sample_rate > kMaxInputRate || channels <= 0 ||
      channels > kMaxInputChannels || frame.format < 0) {
    return false;
  }
  // The mask is only meaningful for the native order; other layouts count as 0 and get the default
  // layout for their channel count.
  const unsigned long long mask =
      frame.ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame.ch_layout.u.mask : 0;
  if (context_ == nullptr || frame.sample_rate != rate_ || frame.format != format_ ||
      channels != channels_ || mask != layout_mask_) {
    swr_free(&context_);
    AVChannelLayout in_layout;
    if (mask != 0) {
      av_channel_layout_from_mask(&in_layout, mask);
    } else {
      av_channel_layout_default(&in_layout, channels);
    }
    // A mono track is converted as mono and then copied to both sides: libswresample would
    // spread it 3 dB down.
    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, channels == 1 ? 1 : AudioMixer::kChannels);
    const int code = swr_alloc_set_opts2(&context_, &stereo, AV_SAMPLE_FMT_FLT, AudioMixer::kRate,
                                         &in_layout, static_cast<AVSampleFormat>(frame.format),
                                         frame.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in_layout);
    av_channel_layout_uninit(&stereo);
    // Freeing leaves the context null, so the next frame tries the setup again.
    if (code < 0 || context_ == nullptr || swr_init(context_) < 0) {
      swr_free(&context_);
      return false;
    }
    rate_ = frame.sample_rate;
    format_ = frame.format;
    channels_ = channels;
    layout_mask_ = mask;
  }
  // An upper bound in frames, which also counts input the converter still holds back; the vector
  // is trimmed to the real count at the end.
  const int room = swr_get_out_samples(context_, frame.nb_samples);
  if (room < 0) return false;
  const size_t before = out.size();
  out.resize(before + static_cast<size_t>(room) * AudioMixer::kChannels);
  auto* target = reinterpret_cast<uint8_t*>(out.data() + before);
  const int got = swr_convert(context_, &target, room,
                              const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
  if (got < 0) {
    out.resize(before);
    return false;
  }
  if (channels_ == 1) {  // spread in place, from the back so nothing is overwritten early
    float* base = out.data() + before;
    // With 3 frames a b c, c goes to slots 5 and 4, b to 3 and 2, a to 1 and 0. Going forwards, a
    // would overwrite b before it was read.
    for (int i = got - 1; i >= 0; --i) {
      base[2 * i + 1] = base[i];
      base[2 * i] = base[i];
    }
  }
  out.resize(before + static_cast<size_t>(got) * AudioMixer::kChannels);
  return true;
}

}  // namespace engine
