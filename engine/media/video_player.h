// A video player component: opens local video files and plays them on the game clock. Nothing
// is decoded or shown; the player knows whether a file is a video it could play, how long it
// runs, and reports its end and its errors as a real player would.
//
//   auto* player = object->AddComponent<engine::VideoPlayer>();
//   int id = player->AddFinishedListener([] { PlayNext(); });
//   player->AddErrorListener([](int code, const std::string& text) { ... });
//   player->SetLooping(false);
//   if (player->Open("/data/clip.mp4", /*autoplay=*/true)) { ... }   // plays from this frame on
//   player->RemoveListener(id);
//
// Opening probes the container (libavformat) at once: a file that cannot be opened or holds no
// video stream fails to open, logs an error and raises the error event. The position then
// advances by the game time of each frame while playing. At the end a non-looping player stops
// and raises the finished event; a looping one starts over, raises the loop event instead and
// never finishes. When the index of the file shows that its data ends early (a download cut
// short still opens and reports its full length), playback raises the error event on reaching
// the missing part, as a decoder would.
//
// Lifetime and threading: main thread only. Listeners are owned by the player and live until
// removed or until the player is destroyed; a component that subscribes must unsubscribe when
// it goes away first. Listeners may open, close or remove listeners from inside an event.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {

// Error codes carried by the error event.
enum class VideoError : int {
  kNone = 0,
  kOpenFailed = 1,     // missing, unreadable or not a container libavformat reads
  kNoVideoStream = 2,  // a container without a playable video stream or length
  kDecodeFailed = 3,   // the file's data ends before its index says it does
};

class VideoPlayer : public Component {
 public:
  using FinishedListener = std::function<void()>;
  using LoopListener = std::function<void()>;
  using ErrorListener = std::function<void(int error_code, const std::string& text)>;

  // Longest a probe may take before it is abandoned, and how much of the file it may read.
  static constexpr double kProbeTimeLimitSeconds = 2.0;
  static constexpr int64_t kProbeSizeBytes = 4 << 20;
  static constexpr int64_t kProbeAnalyzeMicroseconds = 3'000'000;

  VideoPlayer();
  ~VideoPlayer() override;

  // Closes what is open and opens `absolute_path`. Returns false (after logging and raising
  // the error event, with CurrentPath() still naming the file) when it is not a playable video.
  bool Open(const std::filesystem::path& absolute_path, bool autoplay);
  // Starts or resumes; after the end, starts over. False when nothing is open.
  bool Play();
  void Pause();
  // Forgets the file: nothing open, not playing, CurrentPath() empty.
  void Close();

  bool IsOpen() const { return open_; }
  bool IsPlaying() const { return state_ == State::kPlaying; }
  bool IsPaused() const { return state_ == State::kPaused; }
  bool IsFinished() const { return state_ == State::kFinished; }

  void SetLooping(bool looping) { looping_ = looping; }
  bool IsLooping() const { return looping_; }
  // Clamped to 0 (silent) .. 1 (full). Kept across files.
  void SetVolume(float volume);
  float Volume() const { return volume_; }

  // The file last given to Open, also after a failed open; empty after Close().
  const std::string& CurrentPath() const { return path_; }
  double DurationSeconds() const { return duration_; }
  double PositionSeconds() const { return position_; }

  // Each returns an id for RemoveListener (never 0).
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
  enum class State { kClosed, kStopped, kPlaying, kPaused, kFinished };
  enum class EventKind { kFinished, kLoop, kError };

  struct Listener {
    int id;
    EventKind kind;
    std::function<void()> on_event;                         // finished, loop
    std::function<void(int, const std::string&)> on_error;  // error
  };

  struct ProbeResult {
    bool ok = false;
    VideoError error = VideoError::kNone;
    std::string text;
    double duration = 0.0;
    double playable_until = -1.0;  // < 0: the whole file
  };
  static ProbeResult Probe(const std::filesystem::path& path);

  void Fail(VideoError error, const std::string& text);
  void Raise(EventKind kind, int error_code = 0, const std::string& text = {});
  int AddListener(Listener listener);
  // Playback counts from the frame after this one: the current frame's time passed before.
  void StartClock();

  std::string path_;
  bool open_ = false;
  State state_ = State::kClosed;
  double duration_ = 0.0;
  double playable_until_ = -1.0;
  double position_ = 0.0;
  uint64_t clock_start_frame_ = 0;
  bool looping_ = false;
  float volume_ = 1.0f;
  std::vector<Listener> listeners_;
  int last_listener_id_ = 0;
};

}  // namespace engine
