#include "engine/media/video_player.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <system_error>

#include "engine/core/engine.h"
#include "engine/core/frame_time.h"
#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// Only local files, and only containers that hold video: a playlist or concat file renamed
// .mp4 must not make the probe open other files or the network.
constexpr char kProtocolWhitelist[] = "file";
constexpr char kFormatWhitelist[] = "mov,mp4,matroska,webm,avi,flv,mpegts,mpeg,ogg,asf";

struct FormatCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatCloser>;

int InterruptAtDeadline(void* opaque) {
  return SteadyClock::now() > *static_cast<SteadyClock::time_point*>(opaque) ? 1 : 0;
}

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof(text));
  return text;
}

// libavformat prints its own complaints about broken files to stderr; the player reports
// failures through its events and the engine log instead.
void SilenceLibraryLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

const AVStream* FindVideoStream(const AVFormatContext& context) {
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream* stream = context.streams[i];
    const AVCodecParameters* codec = stream->codecpar;
    // A cover picture in an audio file shows up as a one-frame video stream.
    if (codec->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) continue;
    if (codec->codec_id == AV_CODEC_ID_NONE || codec->width <= 0 || codec->height <= 0) continue;
    return stream;
  }
  return nullptr;
}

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
  double until = -1.0;
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    AVStream* stream = context.streams[i];
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const int count = avformat_index_get_entries_count(stream);
    for (int e = 0; e < count; ++e) {
      const AVIndexEntry* entry = avformat_index_get_entry(stream, e);
      if (entry == nullptr || entry->pos < 0) continue;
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

}  // namespace

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

VideoPlayer::ProbeResult VideoPlayer::Probe(const fs::path& path) {
  ProbeResult result;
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

  SilenceLibraryLog();
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) {
    result.text = "out of memory";
    return result;
  }
  // A file built to make the probe read or analyse without end is cut off here.
  SteadyClock::time_point deadline =
      SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                               std::chrono::duration<double>(kProbeTimeLimitSeconds));
  raw->interrupt_callback.callback = InterruptAtDeadline;
  raw->interrupt_callback.opaque = &deadline;
  raw->probesize = kProbeSizeBytes;
  raw->max_analyze_duration = kProbeAnalyzeMicroseconds;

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
  FormatContext context(raw);
  const int info_code = avformat_find_stream_info(context.get(), nullptr);
  if (info_code < 0) {
    result.text = "cannot read the streams: " + AvErrorText(info_code);
    return result;
  }

  result.error = VideoError::kNoVideoStream;
  const AVStream* video = FindVideoStream(*context);
  if (video == nullptr) {
    result.text = "no video stream";
    return result;
  }
  result.duration = DurationOf(*context, *video);
  if (!(result.duration > 0.0) || !std::isfinite(result.duration)) {
    result.text = "unknown length";
    return result;
  }
  result.playable_until = PlayableUntil(*context, file_size);
  result.ok = true;
  result.error = VideoError::kNone;
  return result;
}

bool VideoPlayer::Open(const fs::path& absolute_path, bool autoplay) {
  Close();
  path_ = absolute_path.string();
  const ProbeResult probe = Probe(absolute_path);
  if (!probe.ok) {
    Fail(probe.error, probe.text);
    return false;
  }
  open_ = true;
  state_ = State::kStopped;
  duration_ = probe.duration;
  playable_until_ = probe.playable_until;
  position_ = 0.0;
  if (autoplay) Play();
  return true;
}

bool VideoPlayer::Play() {
  if (!open_) return false;
  if (state_ == State::kPlaying) return true;
  if (state_ == State::kFinished) position_ = 0.0;
  state_ = State::kPlaying;
  StartClock();
  return true;
}

void VideoPlayer::Pause() {
  if (state_ == State::kPlaying) state_ = State::kPaused;
}

void VideoPlayer::Close() {
  path_.clear();
  open_ = false;
  state_ = State::kClosed;
  duration_ = 0.0;
  playable_until_ = -1.0;
  position_ = 0.0;
}

void VideoPlayer::SetVolume(float volume) {
  volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

int VideoPlayer::AddFinishedListener(FinishedListener listener) {
  return AddListener(Listener{0, EventKind::kFinished, std::move(listener), {}});
}

int VideoPlayer::AddLoopListener(LoopListener listener) {
  return AddListener(Listener{0, EventKind::kLoop, std::move(listener), {}});
}

int VideoPlayer::AddErrorListener(ErrorListener listener) {
  return AddListener(Listener{0, EventKind::kError, {}, std::move(listener)});
}

int VideoPlayer::AddListener(Listener listener) {
  listener.id = ++last_listener_id_;
  listeners_.push_back(std::move(listener));
  return listeners_.back().id;
}

void VideoPlayer::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void VideoPlayer::RaiseErrorForTesting(int error_code, const std::string& text) {
  if (open_) state_ = State::kStopped;
  Raise(EventKind::kError, error_code, text);
}

void VideoPlayer::StartClock() { clock_start_frame_ = GetEngine().time().frame_count; }

void VideoPlayer::OnFrame() {
  if (state_ != State::kPlaying) return;
  const FrameTime& time = GetEngine().time();
  if (time.frame_count == clock_start_frame_) return;
  position_ += time.delta_time;

  if (playable_until_ >= 0.0 && position_ + kTimeEpsilon >= playable_until_) {
    position_ = playable_until_;
    state_ = State::kStopped;
    Fail(VideoError::kDecodeFailed,
         fmt::format("the file's data ends at {:.2f} s of {:.2f} s", playable_until_, duration_));
    return;
  }
  if (position_ + kTimeEpsilon < duration_) return;
  if (looping_) {
    position_ -= duration_ * std::floor((position_ + kTimeEpsilon) / duration_);
    position_ = std::max(position_, 0.0);
    Raise(EventKind::kLoop);
  } else {
    position_ = duration_;
    state_ = State::kFinished;
    Raise(EventKind::kFinished);
  }
}

void VideoPlayer::Fail(VideoError error, const std::string& text) {
  if (!open_) state_ = State::kClosed;
  Log::Warning(fmt::format("VideoPlayer: {} ({}): {}", path_, static_cast<int>(error), text));
  Raise(EventKind::kError, static_cast<int>(error), text);
}

void VideoPlayer::Raise(EventKind kind, int error_code, const std::string& text) {
  // A listener may add or remove listeners (or reopen the player): call the ones registered
  // when the event was raised that are still registered when their turn comes.
  std::vector<Listener> snapshot;
  for (const Listener& l : listeners_) {
    if (l.kind == kind) snapshot.push_back(l);
  }
  for (const Listener& l : snapshot) {
    const bool still_there = std::any_of(listeners_.begin(), listeners_.end(),
                                         [&](const Listener& other) { return other.id == l.id; });
    if (!still_there) continue;
    if (kind == EventKind::kError) {
      if (l.on_error) l.on_error(error_code, text);
    } else if (l.on_event) {
      l.on_event();
    }
  }
}

std::string VideoPlayer::DescribeFields() const {
  const char* state = "closed";
  switch (state_) {
    case State::kClosed:
      state = "closed";
      break;
    case State::kStopped:
      state = "stopped";
      break;
    case State::kPlaying:
      state = "playing";
      break;
    case State::kPaused:
      state = "paused";
      break;
    case State::kFinished:
      state = "finished";
      break;
  }
  return fmt::format("path={} state={} position={:.2f}/{:.2f} loop={} volume={:.2f}", path_, state,
                     position_, duration_, looping_, volume_);
}

}  // namespace engine
