#include "engine/media/video_decoder.h"

#include "engine/media/audio_mixer.h"
#include "engine/media/audio_resampler.h"
#include "engine/media/video_index.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <utility>

namespace engine {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// Only local files, and only containers that hold video: a playlist or concat file renamed
// .mp4 must not make the probe open other files or the network.
constexpr char kProtocolWhitelist[] = "file";
constexpr char kFormatWhitelist[] = "mov,mp4,matroska,webm,avi,flv,mpegts,mpeg,ogg,asf";

std::atomic<void (*)()> g_decode_hook{nullptr};

// av_strerror writes a generic text for a code it does not know, so its result needs no check.
std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof(text));
  return text;
}

// libav prints its own complaints about broken files to stderr; the player reports failures
// through its events and the engine log instead.
void SilenceLibraryLog() {
  // The log level is global to the process, so this quietens other users of libav as well.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// A moving picture: a video stream that is not a cover picture (a cover picture in an audio
// file shows up as a one-frame video stream).
bool IsMovingPicture(const AVStream& stream) {
  return stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
         (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
}

int FindVideoStream(const AVFormatContext& context) {
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream* stream = context.streams[i];
    const AVCodecParameters* codec = stream->codecpar;
    if (!IsMovingPicture(*stream)) continue;
    if (codec->codec_id == AV_CODEC_ID_NONE || codec->width <= 0 || codec->height <= 0) continue;
    return static_cast<int>(i);
  }
  return -1;
}

// The container's length comes first, in units of AV_TIME_BASE: 2500000 is 2.5 seconds. The
// stream's own length is the fallback and counts in the stream's time base, so 180000 at 1/90000
// is 2 seconds. 0 means unknown, which ProbeInto refuses.
double DurationOf(const AVFormatContext& context, const AVStream& video) {
  if (context.duration != AV_NOPTS_VALUE && context.duration > 0) {
    return static_cast<double>(context.duration) / AV_TIME_BASE;
  }
  if (video.duration != AV_NOPTS_VALUE && video.duration > 0) {
    return static_cast<double>(video.duration) * av_q2d(video.time_base);
  }
  return 0.0;
}

// Seconds into the file at which the first indexed packet lies beyond its end, or -1 when the
// index fits the file (or there is no index to tell).
double PlayableUntil(const AVFormatContext& context, uintmax_t file_size) {
  // Each stream is searched for its first entry past the end, and the earliest of those times
  // wins. In a file cut to 1000 bytes, a packet of 200 bytes at position 900 ends at 1100, so its
  // time is a candidate.
  double until = -1.0;
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    AVStream* stream = context.streams[i];
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const int count = avformat_index_get_entries_count(stream);
    for (int e = 0; e < count; ++e) {
      const AVIndexEntry* entry = avformat_index_get_entry(stream, e);
      if (entry == nullptr || entry->pos < 0) continue;
      // An entry without a size counts as one byte, so one that starts exactly at the end of the
      // file is still found to be missing.
      const auto end = static_cast<uintmax_t>(entry->pos) + std::max<uintmax_t>(entry->size, 1);
      if (end <= file_size) continue;
      const double at =
          std::max(0.0, static_cast<double>(entry->timestamp - start) * av_q2d(stream->time_base));
      if (until < 0 || at < until) until = at;
      break;  // entries are in time order; later ones cannot be earlier
    }
  }
  return until;
}

bool BeyondScreen(int width, int height) {
  return width > VideoDecoder::kMaxStreamSide || height > VideoDecoder::kMaxStreamSide ||
         static_cast<int64_t>(width) * height > VideoDecoder::kMaxStreamPixels;
}

// A video stream whose header announces a picture larger than the screen can use; -1: none.
// (A cover picture is not played; its decoder's pixel bound keeps it from costing much.)
int FindOversizedStream(const AVFormatContext& context) {
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream* stream = context.streams[i];
    if (IsMovingPicture(*stream) && BeyondScreen(stream->codecpar->width, stream->codecpar->height)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// A wanted size is used only when both sides are positive, and then each side is capped on its
// own. Otherwise the picture keeps its shape and shrinks until the longer side fits: if
// kMaxOutputSide were 1280, 1920 x 1080 would become 1280 x 720. The lower bound of 1 keeps a very
// thin picture from rounding to a side of 0.
VideoDecoder::OutputSize ChooseOutputSize(VideoDecoder::OutputSize wanted, int width, int height) {
  if (wanted.width > 0 && wanted.height > 0) {
    return {std::min(wanted.width, VideoDecoder::kMaxStreamSide),
            std::min(wanted.height, VideoDecoder::kMaxStreamSide)};
  }
  const int longer = std::max(width, height);
  if (longer <= VideoDecoder::kMaxOutputSide) return {width, height};
  const double scale = static_cast<double>(VideoDecoder::kMaxOutputSide) / longer;
  return {std::max(1, static_cast<int>(std::lround(width * scale))),
          std::max(1, static_cast<int>(std::lround(height * scale)))};
}

}  // namespace

struct VideoDecoder::State {
  ~State() {
    avcodec_free_context(&sound);
    sws_freeContext(scaler);
    av_frame_free(&sound_frame);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format != nullptr) avformat_close_input(&format);
  }

  // libav calls this while it waits for input, and a result other than 0 aborts the operation. It
  // runs without mutex_, which is why `stop` is atomic. `deadline` is written only in Prepare,
  // before the worker thread exists.
  static int Interrupt(void* opaque) {
    auto* state = static_cast<State*>(opaque);
    if (state->stop.load(std::memory_order_relaxed)) return 1;
    return SteadyClock::now() > state->deadline ? 1 : 0;
  }

  // 1: a picture is in `frame`; 0: the stream is fully drained; < 0: a libav error.
  int DecodeNext() {
    // The decoder is asked for a picture before another packet is read, because one packet can
    // yield several pictures and some come out only after later packets. EAGAIN means that it
    // needs more input.
    for (;;) {
      int code = avcodec_receive_frame(codec, frame);
      if (code == 0) return 1;
      if (code == AVERROR_EOF) return 0;
      if (code != AVERROR(EAGAIN)) return code;
      code = av_read_frame(format, packet);
      if (code == AVERROR_EOF) {
        // After the null packet the next rounds receive the pictures still held, and then
        // AVERROR_EOF ends the loop with 0. Sending it again also gives AVERROR_EOF, which is no
        // error here.
        code = avcodec_send_packet(codec, nullptr);  // drain what the decoder holds
        if (code < 0 && code != AVERROR_EOF) return code;
        continue;
      }
      if (code < 0) return code;
      if (packet->stream_index != video_index) {
        if (packet->stream_index == sound_index) DecodeSound();
        av_packet_unref(packet);
        continue;
      }
      code = avcodec_send_packet(codec, packet);
      // The decoder keeps its own reference to the data, so the packet is released before the
      // result is looked at and no return path leaks it.
      av_packet_unref(packet);
      if (code < 0 && code != AVERROR(EAGAIN)) return code;
    }
  }

  // Decodes the packet DecodeNext has just read, so sound advances only as pictures are decoded.
  // Without a mixer stream (id 0) the packet is skipped undecoded. `sound_stream` stays null until
  // the constructor sets it, hence the null check for the decoding done in Prepare.
  void DecodeSound() {
    const uint64_t stream = sound_stream != nullptr ? sound_stream->load() : 0;
    if (sound == nullptr || stream == 0) return;
    if (avcodec_send_packet(sound, packet) < 0) return;
    pcm.clear();
    while (avcodec_receive_frame(sound, sound_frame) == 0) {
      const bool ok = resampler.Convert(*sound_frame, pcm);
      av_frame_unref(sound_frame);
      if (!ok) return;
    }
    // PushStream is given a count of sample frames, not of floats: with two channels, 2048 floats
    // would be 1024 frames.
    AudioMixer::Instance().PushStream(stream, pcm.data(), pcm.size() / AudioMixer::kChannels);
  }

  bool SeekToStart() {
    AVStream* stream = format->streams[video_index];
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // The backward flag allows a key frame at or before the start, from which decoding can begin.
    // If the stream cannot seek that way, the whole file is asked to go to its beginning instead.
    int code = av_seek_frame(format, video_index, start, AVSEEK_FLAG_BACKWARD);
    if (code < 0) code = avformat_seek_file(format, -1, INT64_MIN, 0, 0, 0);
    // Flushing drops pictures from before the seek and also ends the drained state. Without it a
    // decoder that had reached the end would go on answering AVERROR_EOF and a loop would show
    // nothing.
    avcodec_flush_buffers(codec);
    if (sound != nullptr) avcodec_flush_buffers(sound);
    // A negative time makes Convert start again at 0 if the next picture has no timestamp.
    last_time = -1.0;
    return code >= 0;
  }

  // Converts `frame` into an RGBA picture of the output size; false for a picture that
  // cannot be converted (a side beyond the limit, an unknown pixel format).
  bool Convert(VideoFrame& out) {
    if (frame->width <= 0 || frame->height <= 0 || BeyondScreen(frame->width, frame->height)) {
      return false;
    }
    scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                  static_cast<AVPixelFormat>(frame->format), output.width,
                                  output.height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr,
                                  nullptr);
    if (scaler == nullptr) return false;
    out.width = output.width;
    out.height = output.height;
    out.rgba.resize(static_cast<size_t>(output.width) * static_cast<size_t>(output.height) * 4);
    uint8_t* planes[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {output.width * 4, 0, 0, 0};
    if (sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) !=
        output.height) {
      return false;
    }

    const AVStream* stream = format->streams[video_index];
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    double time = last_time < 0 ? 0.0 : last_time + frame_step;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
      time = static_cast<double>(frame->best_effort_timestamp - start) * av_q2d(stream->time_base);
    }
    if (!std::isfinite(time) || time < 0) time = 0.0;
    last_time = time;
    out.time = time;
    av_frame_unref(frame);
    return true;
  }

  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  int video_index = -1;
  // The sound track; `sound_stream` points at the owner's mixer stream id.
  AVCodecContext* sound = nullptr;
  AVFrame* sound_frame = nullptr;
  int sound_index = -1;
  const std::atomic<uint64_t>* sound_stream = nullptr;
  AudioResampler resampler;
  std::vector<float> pcm;
  OutputSize output;
  // Used when the stream states no usable frame rate.
  double frame_step = 1.0 / 25;
  double last_time = -1.0;
  std::atomic<bool> stop{false};
  SteadyClock::time_point deadline = SteadyClock::time_point::max();
};

namespace {

VideoProbe ProbeInto(VideoDecoder::State& state, const fs::path& path) {
  VideoProbe result;
  result.error = VideoError::kOpenFailed;
  if (path.empty() || !path.is_absolute()) {
    result.text = "not an absolute path";
    return result;
  }
  std::error_code error;
  if (!fs::is_regular_file(path, error)) {
    result.text = "no such file";
    return result;
  }
  const uintmax_t file_size = fs::file_size(path, error);
  if (error) {
    result.text = "cannot read the file size: " + error.message();
    return result;
  }
  // The container reader would build the whole index the file declares while opening it.
  if (const VideoIndexCheck index = CheckVideoIndex(path); !index.ok) {
    result.text = "index too large: " + index.text;
    return result;
  }

  SilenceLibraryLog();
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) {
    result.text = "out of memory";
    return result;
  }
  raw->interrupt_callback.callback = &VideoDecoder::State::Interrupt;
  raw->interrupt_callback.opaque = &state;
  raw->probesize = VideoDecoder::kProbeSizeBytes;
  raw->max_analyze_duration = VideoDecoder::kProbeAnalyzeMicroseconds;

  // The explicit protocol keeps a ':' in the path from being read as one.
  const std::string url = "file:" + path.string();
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", kProtocolWhitelist, 0);
  av_dict_set(&options, "format_whitelist", kFormatWhitelist, 0);
  const int open_code = avformat_open_input(&raw, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (open_code < 0) {  // avformat_open_input frees the context on failure
    result.text = "cannot open: " + AvErrorText(open_code);
    return result;
  }
  state.format = raw;
  // The stream parameters may make the reader decode a picture or two: the sizes in the
  // headers are checked first, and those decoders get the same bounds as the player's own.
  if (const int oversized = FindOversizedStream(*state.format); oversized >= 0) {
    const AVCodecParameters* codec = state.format->streams[oversized]->codecpar;
    result.error = VideoError::kNoVideoStream;
    result.text = fmt::format("picture too large ({} x {})", codec->width, codec->height);
    return result;
  }
  std::vector<AVDictionary*> stream_options(state.format->nb_streams, nullptr);
  for (AVDictionary*& stream : stream_options) {
    av_dict_set(&stream, "threads", "1", 0);
    av_dict_set_int(&stream, "max_pixels", VideoDecoder::kMaxStreamPixels, 0);
  }
  const int info_code = avformat_find_stream_info(state.format, stream_options.data());
  for (AVDictionary*& stream : stream_options) av_dict_free(&stream);
  if (info_code < 0) {
    result.text = "cannot read the streams: " + AvErrorText(info_code);
    return result;
  }

  result.error = VideoError::kNoVideoStream;
  state.video_index = FindVideoStream(*state.format);
  if (state.video_index < 0) {
    result.text = "no video stream";
    return result;
  }
  const AVStream& video = *state.format->streams[state.video_index];
  result.duration = DurationOf(*state.format, video);
  if (!(result.duration > 0.0) || !std::isfinite(result.duration)) {
    result.text = "unknown length";
    return result;
  }
  result.width = video.codecpar->width;
  result.height = video.codecpar->height;
  if (BeyondScreen(result.width, result.height)) {
    result.text = fmt::format("picture too large ({} x {})", result.width, result.height);
    return result;
  }
  result.playable_until = PlayableUntil(*state.format, file_size);
  result.ok = true;
  result.error = VideoError::kNone;
  return result;
}

// A sound track that cannot be decoded leaves the video silent.
void OpenSound(VideoDecoder::State& state) {
  const int index = av_find_best_stream(state.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return;
  const AVCodec* decoder = avcodec_find_decoder(state.format->streams[index]->codecpar->codec_id);
  if (decoder == nullptr) return;
  AVCodecContext* context = avcodec_alloc_context3(decoder);
  state.sound_frame = av_frame_alloc();
  if (context == nullptr || state.sound_frame == nullptr ||
      avcodec_parameters_to_context(context, state.format->streams[index]->codecpar) < 0 ||
      avcodec_open2(context, decoder, nullptr) < 0) {
    avcodec_free_context(&context);
    return;
  }
  state.sound = context;
  state.sound_index = index;
}

}  // namespace

VideoDecoder::Prepared VideoDecoder::Prepare(const fs::path& path, OutputSize size) {
  Prepared prepared;
  auto state = std::make_unique<State>();
  // A file built to make the probe read, analyse or decode without end is cut off here.
  state->deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                             std::chrono::duration<double>(kProbeTimeLimitSeconds));
  VideoProbe& probe = prepared.probe;
  probe = ProbeInto(*state, path);
  if (!probe.ok) return prepared;

  auto fail = [&](VideoError error, std::string text) {
    probe.ok = false;
    probe.error = error;
    probe.text = std::move(text);
    return std::move(prepared);
  };
  AVStream* stream = state->format->streams[state->video_index];
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (decoder == nullptr) return fail(VideoError::kNoVideoStream, "no decoder for the video stream");
  state->codec = avcodec_alloc_context3(decoder);
  state->packet = av_packet_alloc();
  state->frame = av_frame_alloc();
  if (state->codec == nullptr || state->packet == nullptr || state->frame == nullptr) {
    return fail(VideoError::kOpenFailed, "out of memory");
  }
  if (avcodec_parameters_to_context(state->codec, stream->codecpar) < 0) {
    return fail(VideoError::kNoVideoStream, "cannot set up the video decoder");
  }
  // One thread: a preview is small, and frame threads would add a few pictures of delay.
  state->codec->thread_count = 1;
  // A stream that grows past its header's size is refused by the decoder itself.
  state->codec->max_pixels = kMaxStreamPixels;
  // A damaged picture is an error, not a concealed picture: the owner then drops the file.
  state->codec->err_recognition |= AV_EF_EXPLODE;
  if (const int code = avcodec_open2(state->codec, decoder, nullptr); code < 0) {
    return fail(VideoError::kNoVideoStream, "cannot open the video decoder: " + AvErrorText(code));
  }
  OpenSound(*state);
  probe.has_sound = state->sound != nullptr;
  const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) state->frame_step = std::clamp(av_q2d(av_inv_q(rate)), 1e-3, 1.0);
  state->output = ChooseOutputSize(size, probe.width, probe.height);

  const int code = state->DecodeNext();
  if (code != 1) {
    return fail(VideoError::kDecodeFailed,
                code == 0 ? "no picture in the stream" : "cannot decode: " + AvErrorText(code));
  }
  // The decoder knows from the first picture's headers how many it will keep for reference.
  const int picture_bytes =
      av_image_get_buffer_size(static_cast<AVPixelFormat>(state->frame->format), state->frame->width,
                               state->frame->height, 1);
  const int64_t references = std::max(state->codec->refs, 1);
  if (references * std::max(picture_bytes, 0) > kMaxReferenceBytes) {
    return fail(VideoError::kNoVideoStream,
                fmt::format("too many reference pictures ({} of {} x {})", state->codec->refs,
                            state->frame->width, state->frame->height));
  }
  if (!state->Convert(prepared.first)) {
    return fail(VideoError::kDecodeFailed, "cannot convert the picture");
  }
  state->deadline = SteadyClock::time_point::max();
  prepared.decoder.reset(new VideoDecoder(std::move(state)));
  return prepared;
}

// The State points into this object, so a decoder must stay at the address it was built at.
VideoDecoder::VideoDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {
  state_->sound_stream = &sound_stream_;
}

VideoDecoder::~VideoDecoder() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void VideoDecoder::Stop() {
  sound_stream_.store(0);
  {
    std::lock_guard lock(mutex_);
    state_->stop.store(true);
  }
  wake_.notify_all();
}

void VideoDecoder::SetDecodeHookForTesting(void (*hook)()) { g_decode_hook.store(hook); }

// The callbacks are stored before the thread starts, so Run reads them without a lock. A second
// call does nothing and keeps the first callbacks.
void VideoDecoder::Start(FrameCallback on_frame, ErrorCallback on_error) {
  if (thread_.joinable()) return;
  on_frame_ = std::move(on_frame);
  on_error_ = std::move(on_error);
  thread_ = std::thread([this] { Run(); });
}

// Two calls before the worker wakes become one seek with the later serial. Pictures already handed
// out keep their old serial and still count as out until they are released.
void VideoDecoder::SeekToStart(uint64_t serial) {
  {
    std::lock_guard lock(mutex_);
    seek_pending_ = true;
    seek_serial_ = serial;
  }
  wake_.notify_all();
}

void VideoDecoder::SetLooping(bool looping) {
  {
    // Although the flag is atomic, it is stored under the lock: otherwise the change could fall
    // between the worker's check and its wait, and the wake-up would be lost.
    std::lock_guard lock(mutex_);
    looping_.store(looping);
  }
  wake_.notify_all();
}

// Makes room for one more picture in Run. A call with nothing out is ignored, so the count does
// not go below 0.
void VideoDecoder::ReleaseFrame() {
  {
    std::lock_guard lock(mutex_);
    if (frames_out_ > 0) --frames_out_;
  }
  wake_.notify_all();
}

void VideoDecoder::Run() {
  State& state = *state_;
  uint64_t serial = 0;
  int loop = 0;
  int frames_this_pass = 1;  // the first picture came with Prepare
  bool at_end = false;
  bool failed = false;
  auto report = [&](std::string text) {
    failed = true;
    on_error_(serial, std::move(text));
  };
  for (;;) {
    bool seek = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] {
        if (state.stop.load() || seek_pending_) return true;
        if (failed) return false;
        if (at_end && !looping_.load()) return false;
        return frames_out_ < kQueuedFrames;
      });
      if (state.stop.load()) return;
      if (seek_pending_) {
        seek_pending_ = false;
        serial = seek_serial_;
        seek = true;
      }
    }
    if (seek) {
      failed = false;
      at_end = false;
      loop = 0;
      frames_this_pass = 0;
      if (!state.SeekToStart()) {
        report("cannot go back to the start");
        continue;
      }
    }
    if (at_end) {  // and looping
      if (frames_this_pass == 0) {
        report("no picture in the stream");
        continue;
      }
      if (!state.SeekToStart()) {
        report("cannot go back to the start");
        continue;
      }
      at_end = false;
      ++loop;
      frames_this_pass = 0;
    }

    if (void (*hook)() = g_decode_hook.load()) hook();
    const int code = state.DecodeNext();
    if (state.stop.load()) return;
    if (code == 0) {
      at_end = true;
      if (frames_this_pass == 0) report("no picture in the stream");
      continue;
    }
    if (code < 0) {
      report("cannot decode: " + AvErrorText(code));
      continue;
    }
    VideoFrame frame;
    frame.serial = serial;
    frame.loop = loop;
    if (!state.Convert(frame)) {
      report("cannot convert the picture");
      continue;
    }
    ++frames_this_pass;
    {
      std::lock_guard lock(mutex_);
      ++frames_out_;
    }
    on_frame_(std::move(frame));
  }
}

}  // namespace engine
