// A video player component: plays local video files into a texture, in step with the game clock.
//
//   auto* player = object->AddComponent<engine::VideoPlayer>();
//   image->texture = player->TargetTexture();         // a raw-image widget shows the pictures
//   player->AddPreparedListener([] { ... });          // the first picture is in the texture
//   int id = player->AddFinishedListener([] { PlayNext(); });
//   player->AddErrorListener([](int code, const std::string& text) { ... });
//   player->SetLooping(false);
//   if (player->Open("/data/clip.mp4", /*autoplay=*/true)) { ... }   // preparing now
//   player->RemoveListener(id);
//
// Opening checks the path at once (an empty, relative or missing file fails to open, logs and
// raises the error event) and then prepares the file on a worker thread: the container is
// probed (libavformat, within a time and size limit), the video decoder opened and the first
// picture decoded. The result comes back to the main thread: the first picture is put into
// the target texture and the prepared event raised, or, for a file that is not a playable
// video, the error event is raised with kOpenFailed, kNoVideoStream or kDecodeFailed and the
// player is closed with CurrentPath() still naming the file. Play and Pause given while
// preparing take effect when it is done.
//
// Once prepared, the position advances by the game time of each frame while playing, and the
// pictures a decoder thread makes a few frames ahead (VideoDecoder) replace the texture's
// pixels when the position reaches them. At the end a non-looping player stops and raises the
// finished event; a looping one starts over, raises the loop event instead and never finishes.
// The sound track, if any, plays through the AudioMixer while an audio output runs, at
// Volume(), paused with the pictures and dropped on a seek; it is decoded with the pictures,
// so it runs at most a few pictures ahead of them.
// A stream that turns out broken while playing raises the error event (kDecodeFailed) and
// stops playback; so does reaching a part of the file that its index names but that is missing
// (a download cut short still opens and reports its full length).
//
// Lifetime and threading: main thread only. The target texture is shared and outlives the
// player when others hold it. Close and destruction stop the decoder thread and hand it to an
// engine worker, which waits for the picture it is on; a preparation still running on a
// worker is then forgotten. Listeners
// are owned by the player and live until removed or until the player is destroyed; a component
// that subscribes must unsubscribe when it goes away first. Listeners may open, close or remove
// listeners from inside an event.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/media/texture.h"
#include "engine/media/video_decoder.h"

namespace engine {

class VideoPlayer : public Component {
 public:
  using PreparedListener = std::function<void()>;
  using FinishedListener = std::function<void()>;
  using LoopListener = std::function<void()>;
  using ErrorListener = std::function<void(int error_code, const std::string& text)>;

  VideoPlayer();
  ~VideoPlayer() override;

  // Closes what is open and starts preparing `absolute_path`. Returns false (after logging and
  // raising the error event, with CurrentPath() still naming the file) when the path is not an
  // absolute path to a file; what the file holds is learnt when preparing ends.
  bool Open(const std::filesystem::path& absolute_path, bool autoplay);
  // Starts or resumes; after the end, starts over. False when nothing is open.
  bool Play();
  void Pause();
  // Back to the first picture, keeping playing or paused; after the end, stopped at the start.
  void SeekToStart();
  // Forgets the file: nothing open, not playing, CurrentPath() empty. The texture keeps the
  // last picture.
  void Close();

  bool IsOpen() const { return state_ != State::kClosed; }
  bool IsPreparing() const { return state_ == State::kPreparing; }
  bool IsPrepared() const { return IsOpen() && !IsPreparing(); }
  bool IsPlaying() const { return state_ == State::kPlaying; }
  bool IsPaused() const { return state_ == State::kPaused; }
  bool IsFinished() const { return state_ == State::kFinished; }

  void SetLooping(bool looping);
  bool IsLooping() const { return looping_; }
  // Of the sound track. Clamped to 0 (silent) .. 1 (full). Kept across files.
  void SetVolume(float volume);
  float Volume() const { return volume_; }

  // The texture the pictures go to; made on first use (empty until a file is prepared).
  std::shared_ptr<Texture> TargetTexture();
  // Pictures go to `texture` from the next file on; a texture with a size keeps it (pictures
  // are scaled to fit), an empty one takes the video's size.
  void SetTargetTexture(std::shared_ptr<Texture> texture);

  // The file last given to Open, also after a failed open; empty after Close().
  const std::string& CurrentPath() const { return path_; }
  double DurationSeconds() const { return duration_; }
  double PositionSeconds() const { return position_; }
  // Decoded pictures shown so far for the open file (the first one included).
  uint64_t FramesShown() const { return frames_shown_; }
  // Pictures handed over by the decoder that the position has not reached yet.
  size_t QueuedFrames() const { return queued_.size(); }

  // Each returns an id for RemoveListener (never 0).
  int AddPreparedListener(PreparedListener listener);
  int AddFinishedListener(FinishedListener listener);
  int AddLoopListener(LoopListener listener);
  int AddErrorListener(ErrorListener listener);
  void RemoveListener(int id);

  // Raises the error event as a failure during playback would: playback stops, the file stays
  // named by CurrentPath().
  void RaiseErrorForTesting(int error_code, const std::string& text = "error raised by a test");

  void OnFrame() override;
  std::string DescribeFields() const override;

 private:
  enum class State { kClosed, kPreparing, kStopped, kPlaying, kPaused, kFinished };
  enum class EventKind { kPrepared, kFinished, kLoop, kError };

  struct Listener {
    int id;
    EventKind kind;
    std::function<void()> on_event;                         // prepared, finished, loop
    std::function<void(int, const std::string&)> on_error;  // error
  };

  void OnPrepared(uint64_t open_serial, VideoDecoder::Prepared& prepared);
  void OnDecodedFrame(uint64_t open_serial, VideoFrame& frame);
  void OnDecoderError(uint64_t open_serial, uint64_t seek_serial, const std::string& text);
  // Shows the newest queued picture the position has reached and gives back the used ones.
  void PresentDueFrames();
  void Show(VideoFrame& frame);
  void Rewind();
  void UpdateSound();
  void Fail(VideoError error, const std::string& text);
  void Raise(EventKind kind, int error_code = 0, const std::string& text = {});
  int AddListener(Listener listener);
  // Playback counts from the frame after this one: the current frame's time passed before.
  void StartClock();

  std::string path_;
  State state_ = State::kClosed;
  bool play_when_prepared_ = false;
  double duration_ = 0.0;
  double playable_until_ = -1.0;
  double position_ = 0.0;
  uint64_t clock_start_frame_ = 0;
  bool looping_ = false;
  float volume_ = 1.0f;

  std::shared_ptr<Texture> target_;
  std::unique_ptr<VideoDecoder> decoder_;
  uint64_t sound_stream_ = 0;  // the AudioMixer stream of the sound track, 0 when silent
  uint64_t open_serial_ = 0;  // which Open the worker's and decoder's hand-offs belong to
  uint64_t seek_serial_ = 0;  // which seek the decoder's pictures follow
  int loop_ = 0;              // passes over the file since that seek
  bool playback_failed_ = false;  // the error event was raised for this pass: once is enough
  std::deque<VideoFrame> queued_;
  uint64_t frames_shown_ = 0;

  std::vector<Listener> listeners_;
  int last_listener_id_ = 0;
};

}  // namespace engine
