/*
 * Decodes a whole sound file into interleaved floats in the mixer's format, or returns null with a
 * reason in error. The size is checked before FFmpeg opens the file; then each packet of the best
 * audio stream is sent to the decoder and its frames are converted and appended before the next
 * packet is read. One resampler serves the whole stream.
 */
#include "engine/media/audio_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include <memory>
#include <system_error>
#include <vector>

#include "engine/media/audio_resampler.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr char kFormatWhitelist[] = "wav,mp3,ogg,flac,mov,mp4,matroska,webm";

// FFmpeg's free functions take the address of a pointer and null it, so each overload passes the
// address of its own copy.
struct Closer {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
  void operator()(AVPacket* p) const { av_packet_free(&p); }
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// The constant false lets the receive lambda fail in one statement; elsewhere the comma operator
// drops it and returns nullptr.
bool Set(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
  return false;
}

}  // namespace

std::shared_ptr<const AudioSamples> DecodeAudioFile(const fs::path& path, std::string* error) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  if (ec || !fs::is_regular_file(path, ec)) return Set(error, "no such file"), nullptr;
  if (size > static_cast<uintmax_t>(kMaxAudioFileBytes)) return Set(error, "file too large"), nullptr;

  AVFormatContext* raw = nullptr;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", kFormatWhitelist, 0);
  // The explicit prefix keeps a path with a colon in it from being parsed as a protocol name.
  const std::string url = "file:" + path.string();
  const int open_code = avformat_open_input(&raw, url.c_str(), nullptr, &options);
  // avformat_open_input leaves the options it did not use in the dictionary, so it is freed on
  // success and failure alike. On failure the call has already freed the context, which is why raw
  // gets its owner after the check.
  av_dict_free(&options);
  if (open_code < 0) return Set(error, "cannot open the file"), nullptr;
  std::unique_ptr<AVFormatContext, Closer> format(raw);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) {
    return Set(error, "cannot read the streams"), nullptr;
  }
  const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return Set(error, "no sound stream"), nullptr;
  const AVCodecParameters* parameters = format->streams[index]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  if (decoder == nullptr) return Set(error, "no decoder for the sound"), nullptr;
  std::unique_ptr<AVCodecContext, Closer> codec(avcodec_alloc_context3(decoder));
  std::unique_ptr<AVPacket, Closer> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, Closer> frame(av_frame_alloc());
  if (!codec || !packet || !frame) return Set(error, "out of memory"), nullptr;
  if (avcodec_parameters_to_context(codec.get(), parameters) < 0 ||
      avcodec_open2(codec.get(), decoder, nullptr) < 0) {
    return Set(error, "cannot open the sound decoder"), nullptr;
  }

  auto samples = std::make_shared<AudioSamples>();
  AudioResampler resampler;
  // Counts floats, not frames, to match interleaved.size(). The check comes after a frame is
  // appended, so the buffer can pass the limit by one converted frame before the file is refused.
  const size_t limit =
      static_cast<size_t>(kMaxAudioFileSeconds * AudioMixer::kRate) * AudioMixer::kChannels;
  auto receive = [&]() -> bool {
    for (;;) {
      const int code = avcodec_receive_frame(codec.get(), frame.get());
      // EAGAIN means the decoder wants another packet and EOF that it is drained; both end the
      // loop as success.
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
      if (code < 0) return Set(error, "cannot decode the sound");
      const bool ok = resampler.Convert(*frame, samples->interleaved);
      av_frame_unref(frame.get());
      if (!ok) return Set(error, "cannot convert the sound");
      if (samples->interleaved.size() > limit) return Set(error, "sound too long");
    }
  };
  for (;;) {
    const int code = av_read_frame(format.get(), packet.get());
    if (code == AVERROR_EOF) break;
    if (code < 0) return Set(error, "cannot read the file"), nullptr;
    if (packet->stream_index == index) {
      const int sent = avcodec_send_packet(codec.get(), packet.get());
      av_packet_unref(packet.get());
      if (sent < 0 && sent != AVERROR(EAGAIN)) return Set(error, "cannot decode the sound"), nullptr;
      if (!receive()) return nullptr;
    } else {
      av_packet_unref(packet.get());
    }
  }
  // A null packet starts draining: decoders may hold back frames, and without this the end of the
  // clip could be lost.
  avcodec_send_packet(codec.get(), nullptr);
  if (!receive()) return nullptr;
  if (samples->interleaved.empty()) return Set(error, "no sound in the file"), nullptr;
  return samples;
}

}  // namespace engine
