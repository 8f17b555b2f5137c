#include "engine/testing/clip_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>

namespace engine::testing {
namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// A moving gradient with a drifting checker pattern: motion everywhere, as in a game preview.
void DrawPattern(AVFrame& frame, int width, int height, int index) {
  // Luma stays within a byte: at most 199 from the gradient, 40 from the checker and 7 from the
  // fine texture make 246. The checker has cells of 40 pixels and shifts by 6 across and 3 down
  // the rows per picture. At the upper left, picture 0 gives 0 and picture 7 gives 28 + 40 = 68.
  for (int y = 0; y < height; ++y) {
    uint8_t* row = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0];
    for (int x = 0; x < width; ++x) {
      const int checker = (((x + index * 6) / 40) + ((y + index * 3) / 40)) & 1;
      row[x] = static_cast<uint8_t>((x / 5 + y / 3 + index * 4) % 200 + checker * 40 + ((x * y) & 7));
    }
  }
  // In YUV 4:2:0 each chroma plane has half the width and half the height of the luma plane. The
  // values run from 64 to 191.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* u = frame.data[1] + static_cast<ptrdiff_t>(y) * frame.linesize[1];
    uint8_t* v = frame.data[2] + static_cast<ptrdiff_t>(y) * frame.linesize[2];
    for (int x = 0; x < width / 2; ++x) {
      u[x] = static_cast<uint8_t>(64 + (x + index * 2) % 128);
      v[x] = static_cast<uint8_t>(64 + (y * 2 + index) % 128);
    }
  }
}

// Owns neither pointer: the stream belongs to the format context and the codec context to an owner
// in Write. Without sound, both stay null in the sound track.
struct Track {
  AVStream* stream = nullptr;
  AVCodecContext* codec = nullptr;
};

// Takes packets until the encoder has none ready: it wants more input, or has been flushed to its
// end. Times are converted from the encoder's units to the stream's, which the muxer may have
// changed while writing the header. The write call takes over the packet's data, so the same
// packet can be filled again.
void Drain(AVFormatContext* out, Track& track, AVPacket* packet) {
  while (avcodec_receive_packet(track.codec, packet) == 0) {
    av_packet_rescale_ts(packet, track.codec->time_base, track.stream->time_base);
    packet->stream_index = track.stream->index;
    Check(av_interleaved_write_frame(out, packet) >= 0, "cannot write a packet");
  }
}

void Write(const std::filesystem::path& path, const ClipSpec& spec) {
  if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);  // encoder statistics
  AVFormatContext* out = nullptr;
  const char* container = path.extension() == ".mkv" ? "matroska" : "mp4";
  Check(avformat_alloc_output_context2(&out, nullptr, container, path.c_str()) >= 0, "no muxer");
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> out_owner(out, [](AVFormatContext* c) {
    if (c->pb != nullptr) avio_closep(&c->pb);
    avformat_free_context(c);
  });
  const bool global_header = (out->oformat->flags & AVFMT_GLOBALHEADER) != 0;

  Track video;
  const AVCodec* video_codec = nullptr;
  if (!spec.encoder.empty()) {
    video_codec = avcodec_find_encoder_by_name(spec.encoder.c_str());
  } else {
    video_codec = avcodec_find_encoder_by_name("libx264");
    if (video_codec == nullptr) video_codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  }
  Check(video_codec != nullptr, "no video encoder");
  video.stream = avformat_new_stream(out, nullptr);
  video.codec = avcodec_alloc_context3(video_codec);
  std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> video_owner(&video.codec, avcodec_free_context);
  video.codec->width = spec.width;
  video.codec->height = spec.height;
  video.codec->time_base = AVRational{1, spec.rate};
  video.codec->framerate = AVRational{spec.rate, 1};
  video.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  video.codec->gop_size = 2 * spec.rate;
  video.codec->bit_rate = spec.bit_rate;
  if (global_header) video.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(video.codec->priv_data, "preset", "veryfast", 0);
  if (spec.reference_frames > 0) {
    const std::string params = "ref=" + std::to_string(spec.reference_frames);
    av_opt_set(video.codec->priv_data, "x264-params", params.c_str(), 0);
  }
  Check(avcodec_open2(video.codec, video_codec, nullptr) >= 0, "cannot open the video encoder");
  Check(avcodec_parameters_from_context(video.stream->codecpar, video.codec) >= 0, "video parameters");
  video.stream->time_base = video.codec->time_base;

  Track sound;
  std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> sound_owner(&sound.codec, avcodec_free_context);
  if (spec.sound) {
    const AVCodec* sound_codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    Check(sound_codec != nullptr, "no AAC encoder");
    sound.stream = avformat_new_stream(out, nullptr);
    sound.codec = avcodec_alloc_context3(sound_codec);
    sound.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    sound.codec->sample_rate = 48000;
    av_channel_layout_default(&sound.codec->ch_layout, 1);
    sound.codec->bit_rate = 64'000;
    sound.codec->time_base = AVRational{1, 48000};
    if (global_header) sound.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(sound.codec, sound_codec, nullptr) >= 0, "cannot open the AAC encoder");
    Check(avcodec_parameters_from_context(sound.stream->codecpar, sound.codec) >= 0, "sound parameters");
    sound.stream->time_base = sound.codec->time_base;
  }

  Check(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0, "cannot create the file");
  Check(avformat_write_header(out, nullptr) >= 0, "cannot write the header");

  AVFrame* picture = av_frame_alloc();
  AVFrame* tone = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  std::unique_ptr<AVFrame*, void (*)(AVFrame**)> picture_owner(&picture, av_frame_free);
  std::unique_ptr<AVFrame*, void (*)(AVFrame**)> tone_owner(&tone, av_frame_free);
  std::unique_ptr<AVPacket*, void (*)(AVPacket**)> packet_owner(&packet, av_packet_free);
  picture->format = video.codec->pix_fmt;
  picture->width = spec.width;
  picture->height = spec.height;
  Check(av_frame_get_buffer(picture, 0) >= 0, "picture buffer");
  int64_t samples_written = 0;
  if (spec.sound) {
    tone->format = AV_SAMPLE_FMT_FLTP;
    tone->nb_samples = sound.codec->frame_size > 0 ? sound.codec->frame_size : 1024;
    tone->sample_rate = 48000;
    av_channel_layout_copy(&tone->ch_layout, &sound.codec->ch_layout);
    Check(av_frame_get_buffer(tone, 0) >= 0, "sound buffer");
  }

  const int pictures = static_cast<int>(std::lround(spec.seconds * spec.rate));
  const int64_t total_samples = static_cast<int64_t>(std::lround(spec.seconds * 48000));
  for (int i = 0; i < pictures; ++i) {
    Check(av_frame_make_writable(picture) >= 0, "writable picture");
    DrawPattern(*picture, spec.width, spec.height, i);
    picture->pts = i;
    Check(avcodec_send_frame(video.codec, picture) >= 0, "cannot encode a picture");
    Drain(out, video, packet);
    // Sound up to the end of this picture, so that the tracks interleave.
    const int64_t until = std::min<int64_t>(total_samples, static_cast<int64_t>(i + 1) * 48000 / spec.rate);
    while (spec.sound && samples_written < until) {
      Check(av_frame_make_writable(tone) >= 0, "writable sound");
      auto* data = reinterpret_cast<float*>(tone->data[0]);
      for (int s = 0; s < tone->nb_samples; ++s) {
        const double t = static_cast<double>(samples_written + s) / 48000;
        data[s] = static_cast<float>(spec.tone_level * std::sin(2 * std::numbers::pi * spec.tone_hz * t));
      }
      tone->pts = samples_written;
      samples_written += tone->nb_samples;
      Check(avcodec_send_frame(sound.codec, tone) >= 0, "cannot encode sound");
      Drain(out, sound, packet);
    }
  }
  avcodec_send_frame(video.codec, nullptr);
  Drain(out, video, packet);
  if (spec.sound) {
    avcodec_send_frame(sound.codec, nullptr);
    Drain(out, sound, packet);
  }
  Check(av_write_trailer(out) >= 0, "cannot write the trailer");
}

// Where the payload of the first `type` box of the clip's header begins; npos when none. The
// header is searched from its "moov" box on (written after the pictures).
size_t PayloadOf(const std::string& clip, const char* type) {
  const size_t moov = clip.rfind("moov");
  if (moov == std::string::npos) return std::string::npos;
  const size_t at = clip.find(type, moov);
  return at == std::string::npos ? at : at + 4;
}

void PutBe32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

void PutBe16(std::string& bytes, size_t at, int value) {
  bytes[at] = static_cast<char>((value >> 8) & 0xff);
  bytes[at + 1] = static_cast<char>(value & 0xff);
}

}  // namespace

std::string WithDeclaredSamples(std::string clip, uint32_t samples) {
  const size_t sizes = PayloadOf(clip, "stsz");
  const size_t chunks = PayloadOf(clip, "stsc");
  if (sizes == std::string::npos || chunks == std::string::npos || chunks + 16 > clip.size() ||
      sizes + 12 > clip.size()) {
    return {};
  }
  PutBe32(clip, sizes + 4, 100);  // every sample 100 bytes: no table of sizes to read
  PutBe32(clip, sizes + 8, samples);
  PutBe32(clip, chunks + 12, samples);  // all of them in the first chunk
  return clip;
}

std::string WithAnnouncedSize(std::string clip, int width, int height) {
  // The entry follows the table's version, flags and count; its size and format, six reserved
  // bytes, the data reference and 16 bytes of fields come before the picture size.
  const size_t entries = PayloadOf(clip, "stsd");
  if (entries == std::string::npos || entries + 40 > clip.size()) return {};
  PutBe16(clip, entries + 8 + 32, width);
  PutBe16(clip, entries + 8 + 34, height);
  return clip;
}

bool WriteClip(const std::filesystem::path& path, const ClipSpec& spec, std::string* error) {
  try {
    Write(path, spec);
    return true;
  } catch (const std::exception& e) {
    if (error != nullptr) *error = e.what();
    return false;
  }
}

}  // namespace engine::testing
