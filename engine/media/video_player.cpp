#include "engine/media/video_player.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/frame_time.h"
#include "engine/core/log.h"
#include "engine/media/audio_mixer.h"

namespace engine {

namespace fs = std::filesystem;

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() { Close(); }

bool VideoPlayer::Open(const fs::path& absolute_path, bool autoplay) {
  Close();
  // Set after Close, which clears it, and before the checks, so that a refused path is still
  // logged and named by CurrentPath.
  path_ = absolute_path.string();
  std::error_code error;
  if (absolute_path.empty() || !absolute_path.is_absolute()) {
    Fail(VideoError::kOpenFailed, "not an absolute path");
    return false;
  }
  if (!fs::is_regular_file(absolute_path, error)) {
    Fail(VideoError::kOpenFailed, "no such file");
    return false;
  }
  state_ = State::kPreparing;
  play_when_prepared_ = autoplay;
  const uint64_t serial = ++open_serial_;
  VideoDecoder::OutputSize size;
  // Read here on the main thread and copied into the job. Without a sized target it stays 0 × 0,
  // which asks for the stream's own size.
  if (target_ != nullptr && !target_->Empty()) size = {target_->Width(), target_->Height()};
  // The probe may read for up to its time limit: never on the main thread.
  Engine* engine = &GetEngine();
  // The job holds a weak reference, resolved only back on the main thread, so the player may be
  // destroyed meanwhile. The result travels in a shared_ptr because Prepared owns a unique_ptr and
  // could not be copied along with a closure; if nobody takes it, the decoder dies with the last
  // closure.
  engine->PostToWorker([engine, owner = GetWeakRef<VideoPlayer>(), serial, path = absolute_path, size] {
    auto prepared = std::make_shared<VideoDecoder::Prepared>(VideoDecoder::Prepare(path, size));
    engine->PostToMain([owner, serial, prepared] {
      if (VideoPlayer* player = owner.Get()) player->OnPrepared(serial, *prepared);
    });
  });
  return true;
}

void VideoPlayer::OnPrepared(uint64_t open_serial, VideoDecoder::Prepared& prepared) {
  if (open_serial != open_serial_ || state_ != State::kPreparing) return;  // closed or reopened
  if (!prepared.probe.ok) {
    state_ = State::kClosed;
    Fail(prepared.probe.error, prepared.probe.text);
    return;
  }
  // A new decoder numbers its pictures from serial 0 and loop 0, so both counters must restart
  // here or OnDecodedFrame would reject them.
  state_ = State::kStopped;
  duration_ = prepared.probe.duration;
  playable_until_ = prepared.probe.playable_until;
  position_ = 0.0;
  seek_serial_ = 0;
  loop_ = 0;
  playback_failed_ = false;
  // Shown directly and without ReleaseFrame: the decoder does not count this picture among those
  // handed out.
  Show(prepared.first);

  decoder_ = std::move(prepared.decoder);
  decoder_->SetLooping(looping_);
  if (prepared.probe.has_sound) {
    sound_stream_ = AudioMixer::Instance().OpenStream(volume_);
    // Opened paused, since the decoder pushes sound ahead as soon as it starts; Play lets it run
    // through UpdateSound.
    AudioMixer::Instance().SetPaused(sound_stream_, true);
    decoder_->SetSoundStream(sound_stream_);
  }
  Engine* engine = &GetEngine();
  const WeakRef<VideoPlayer> owner = GetWeakRef<VideoPlayer>();
  decoder_->Start(
      [engine, owner, open_serial](VideoFrame frame) {
        auto shared = std::make_shared<VideoFrame>(std::move(frame));
        engine->PostToMain([owner, open_serial, shared] {
          if (VideoPlayer* player = owner.Get()) player->OnDecodedFrame(open_serial, *shared);
        });
      },
      [engine, owner, open_serial](uint64_t seek_serial, std::string text) {
        engine->PostToMain([owner, open_serial, seek_serial, text = std::move(text)] {
          if (VideoPlayer* player = owner.Get()) player->OnDecoderError(open_serial, seek_serial, text);
        });
      });

  // Before the event, so a listener already sees the player playing and its own Pause or Close has
  // the last word.
  if (play_when_prepared_) Play();
  Raise(EventKind::kPrepared);
}

void VideoPlayer::OnDecodedFrame(uint64_t open_serial, VideoFrame& frame) {
  // A picture of an earlier file: its decoder is gone, nothing to give back.
  if (open_serial != open_serial_ || decoder_ == nullptr) return;
  // Decoded before the latest seek. It still holds one of the kQueuedFrames slots, so it must be
  // given back, or the decoder would end up waiting forever.
  if (frame.serial != seek_serial_) {
    decoder_->ReleaseFrame();
    return;
  }
  queued_.push_back(std::move(frame));
  PresentDueFrames();
}

void VideoPlayer::OnDecoderError(uint64_t open_serial, uint64_t seek_serial, const std::string& text) {
  if (open_serial != open_serial_ || seek_serial != seek_serial_ || decoder_ == nullptr) return;
  // The clock in OnFrame can hit the same broken part first; playback_failed_ keeps that to one
  // event.
  if (state_ == State::kClosed || state_ == State::kPreparing || playback_failed_) return;
  state_ = State::kStopped;
  UpdateSound();
  playback_failed_ = true;
  Fail(VideoError::kDecodeFailed, text);
}

// Relies on the queue being in order of loop, then time. With loop_ 1 and position 0.1, a queue of
// (loop 0, 0.95 s), (loop 1, 0.0 s), (loop 1, 0.2 s) uses up two: the first is dropped unseen, the
// second shown, the third stays.
void VideoPlayer::PresentDueFrames() {
  VideoFrame* due = nullptr;
  size_t used = 0;
  for (VideoFrame& frame : queued_) {
    if (frame.loop > loop_) break;
    if (frame.loop == loop_ && frame.time > position_ + kTimeEpsilon) break;
    if (frame.loop == loop_) due = &frame;
    ++used;
  }
  if (used == 0) return;
  // Must come before the pops, as `due` points into the queue.
  if (due != nullptr) Show(*due);
  for (size_t i = 0; i < used; ++i) {
    queued_.pop_front();
    decoder_->ReleaseFrame();
  }
}

void VideoPlayer::Show(VideoFrame& frame) {
  if (target_ == nullptr) target_ = std::make_shared<Texture>();
  if (target_->SetPixels(frame.width, frame.height, std::move(frame.rgba))) ++frames_shown_;
}

bool VideoPlayer::Play() {
  if (state_ == State::kClosed) return false;
  if (state_ == State::kPreparing) {
    play_when_prepared_ = true;
    return true;
  }
  if (state_ == State::kPlaying) return true;
  // Otherwise the position would still be at the end and the next counted frame would finish
  // again.
  if (state_ == State::kFinished) Rewind();
  state_ = State::kPlaying;
  StartClock();
  UpdateSound();
  return true;
}

void VideoPlayer::Pause() {
  if (state_ == State::kPreparing) play_when_prepared_ = false;
  if (state_ == State::kPlaying) state_ = State::kPaused;
  UpdateSound();
}

// Derives the pause from state_, so call it after changing the state, not before.
void VideoPlayer::UpdateSound() {
  if (sound_stream_ == 0) return;
  AudioMixer::Instance().SetPaused(sound_stream_, state_ != State::kPlaying);
  AudioMixer::Instance().SetVolume(sound_stream_, volume_);
}

void VideoPlayer::SeekToStart() {
  if (state_ == State::kPreparing) return;  // it starts there
  if (!IsPrepared()) return;
  if (state_ == State::kFinished) state_ = State::kStopped;
  Rewind();
  if (state_ == State::kPlaying) StartClock();
}

// Gives back the queued pictures; those still on their way carry the old serial and are given back
// by OnDecodedFrame when they arrive.
void VideoPlayer::Rewind() {
  position_ = 0.0;
  loop_ = 0;
  playback_failed_ = false;
  if (decoder_ == nullptr) return;
  for (size_t i = 0; i < queued_.size(); ++i) decoder_->ReleaseFrame();
  queued_.clear();
  decoder_->SeekToStart(++seek_serial_);
  if (sound_stream_ != 0) AudioMixer::Instance().ClearStream(sound_stream_);
}

void VideoPlayer::Close() {
  ++open_serial_;
  if (decoder_ != nullptr) {
    // Its thread may be in the middle of a picture, which can take long: a worker waits for
    // it to end, never the frame.
    decoder_->Stop();
    auto finishing = std::make_shared<std::unique_ptr<VideoDecoder>>(std::move(decoder_));
    GetEngine().PostToWorker([finishing] { finishing->reset(); });
  }
  AudioMixer::Instance().Stop(sound_stream_);
  sound_stream_ = 0;
  queued_.clear();
  path_.clear();
  state_ = State::kClosed;
  play_when_prepared_ = false;
  duration_ = 0.0;
  playable_until_ = -1.0;
  position_ = 0.0;
  loop_ = 0;
  frames_shown_ = 0;
}

void VideoPlayer::SetLooping(bool looping) {
  looping_ = looping;
  if (decoder_ != nullptr) decoder_->SetLooping(looping);
}

void VideoPlayer::SetVolume(float volume) {
  // NaN needs its own case because clamp would let it through.
  volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  UpdateSound();
}

std::shared_ptr<Texture> VideoPlayer::TargetTexture() {
  if (target_ == nullptr) target_ = std::make_shared<Texture>();
  return target_;
}

void VideoPlayer::SetTargetTexture(std::shared_ptr<Texture> texture) { target_ = std::move(texture); }

int VideoPlayer::AddPreparedListener(PreparedListener listener) {
  return AddListener(Listener{0, EventKind::kPrepared, std::move(listener), {}});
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
  // Counting starts at 1, which keeps 0 free to mean no listener.
  listener.id = ++last_listener_id_;
  listeners_.push_back(std::move(listener));
  return listeners_.back().id;
}

void VideoPlayer::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void VideoPlayer::RaiseErrorForTesting(int error_code, const std::string& text) {
  if (IsPrepared()) state_ = State::kStopped;
  UpdateSound();
  Raise(EventKind::kError, error_code, text);
}

void VideoPlayer::StartClock() { clock_start_frame_ = GetEngine().Time().frame_count; }

void VideoPlayer::OnFrame() {
  if (state_ != State::kPlaying) return;
  const FrameTime& time = GetEngine().Time();
  // At 30 fps, a Play during frame 10 leaves the position alone in that frame and reaches 1/30 s
  // in frame 11.
  if (time.frame_count == clock_start_frame_) return;
  position_ += time.delta_time;

  // Tested before the duration, so a 3 s file with data up to 1.8 s stops at 1.8 s and neither
  // loops nor finishes.
  if (playable_until_ >= 0.0 && position_ + kTimeEpsilon >= playable_until_) {
    position_ = playable_until_;
    state_ = State::kStopped;
    UpdateSound();
    // Play after a failure does not rewind, so the flag is still set and this second stop is
    // silent.
    if (playback_failed_) return;
    playback_failed_ = true;
    Fail(VideoError::kDecodeFailed,
         fmt::format("the file's data ends at {:.2f} s of {:.2f} s", playable_until_, duration_));
    return;
  }
  if (position_ + kTimeEpsilon < duration_) {
    PresentDueFrames();
    return;
  }
  if (looping_) {
    // A long frame may cross several ends: 2.3 s in a 1 s file gives 2 passes, position 0.3 and
    // loop_ up by 2, but a single loop event. The epsilon can count a pass slightly early, hence
    // the max with 0.
    const double passes = std::floor((position_ + kTimeEpsilon) / duration_);
    position_ = std::max(position_ - duration_ * passes, 0.0);
    loop_ += static_cast<int>(passes);
    PresentDueFrames();
    Raise(EventKind::kLoop);
  } else {
    // Pinned to the end so that the last queued pictures are due.
    position_ = duration_;
    state_ = State::kFinished;
    UpdateSound();
    PresentDueFrames();
    Raise(EventKind::kFinished);
  }
}

void VideoPlayer::Fail(VideoError error, const std::string& text) {
  // Logged first, since a listener may call Close or Open and change path_.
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
  // Calling the copies lets a listener remove itself without destroying the function that is
  // running.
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

// `loop` prints the looping setting, not the pass count. A path next to state=closed is a file
// that failed to open.
std::string VideoPlayer::DescribeFields() const {
  const char* state = "closed";
  switch (state_) {
    case State::kClosed:
      state = "closed";
      break;
    case State::kPreparing:
      state = "preparing";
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
