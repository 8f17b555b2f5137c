// The decoding half of the video player: probes a local file, opens its video stream, decodes
// the first picture, and then decodes the rest on a thread of its own, a few pictures ahead.
//
//   VideoDecoder::Prepared prepared = VideoDecoder::Prepare(path, {0, 0});   // any thread
//   if (!prepared.probe.ok) { ...prepared.probe.error, prepared.probe.text... }
//   prepared.decoder->Start(
//       [](VideoFrame frame) { /* decoder thread: post it to the main thread */ },
//       [](uint64_t serial, std::string text) { /* decoder thread: a broken stream */ });
//   prepared.decoder->ReleaseFrame();       // main thread: one delivered picture was used up
//   prepared.decoder->SeekToStart(serial);  // pictures from here on carry `serial`
//
// Pictures come out as RGBA rows, top row first, scaled with libswscale to the size chosen at
// Prepare. At most kQueuedFrames pictures are out at once: the thread waits until the owner
// gives one back with ReleaseFrame, so a player that is paused or gone behind never makes the
// decoder run ahead. At the end of the stream the decoder starts over when looping is on (the
// loop count of the pictures goes up) and otherwise waits for a seek. A stream that cannot be
// read or decoded, or a pass over the file that gives no picture, is reported once through the
// error callback and the thread then waits for a seek or its end. The sound track, when there
// is one and a mixer stream is set, is decoded as its packets come and pushed to that stream
// (converted with libswresample); a broken sound packet is skipped, never an error.
//
// Before anything is read with libavformat, the file's declared index is measured
// (video_index.h), and streams larger than the screen could use, or holding more reference
// pictures than kMaxReferenceBytes, are refused before their pictures are decoded.
//
// Lifetime and threading: Prepare runs on any thread and may take up to the probe's time limit.
// The other calls are made by one owning thread. Stop returns at once; destroying the decoder
// stops and joins its thread, and a read in progress is interrupted, so this waits for at most
// one picture's decoding: an owner on the main thread calls Stop and leaves the destruction to
// a worker. The callbacks run on the decoder thread and must not touch engine objects.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

// Error codes carried by the video player's error event.
enum class VideoError : int {
  kNone = 0,
  kOpenFailed = 1,     // missing, unreadable or not a container libavformat reads
  kNoVideoStream = 2,  // a container without a playable video stream or length
  kDecodeFailed = 3,   // the stream's data is broken, or ends before its index says it does
};

struct VideoFrame {
  uint64_t serial = 0;  // the seek this picture follows
  int loop = 0;         // passes over the file since that seek
  double time = 0.0;    // seconds from the start of the file
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

struct VideoProbe {
  bool ok = false;
  VideoError error = VideoError::kNone;
  std::string text;
  double duration = 0.0;
  double playable_until = -1.0;  // < 0: the whole file
  int width = 0;                 // of the stream
  int height = 0;
  bool has_sound = false;        // a sound track the decoder can play
};

class VideoDecoder {
 public:
  // Longest a probe may take before it is abandoned, and how much of the file it may read.
  static constexpr double kProbeTimeLimitSeconds = 2.0;
  static constexpr int64_t kProbeSizeBytes = 4 << 20;
  static constexpr int64_t kProbeAnalyzeMicroseconds = 3'000'000;
  // Pictures handed out and not yet given back.
  static constexpr int kQueuedFrames = 3;
  // Without a size of its own the picture keeps the stream's size, its longer side cut to this.
  static constexpr int kMaxOutputSide = 1920;
  // Streams larger than this are refused before anything is decoded: twice the output's side
  // is more than the screen can show, and a picture beyond it takes seconds to decode.
  static constexpr int kMaxStreamSide = 4096;
  static constexpr int64_t kMaxStreamPixels = int64_t{4096} * 2160;
  // What the pictures a stream says it keeps for reference may take (16 at 1080p, 10 at 4K).
  static constexpr int64_t kMaxReferenceBytes = int64_t{128} << 20;

  using FrameCallback = std::function<void(VideoFrame frame)>;
  using ErrorCallback = std::function<void(uint64_t serial, std::string text)>;

  struct OutputSize {
    int width = 0;  // 0 × 0: the stream's own size
    int height = 0;
  };

  struct Prepared {
    VideoProbe probe;
    std::unique_ptr<VideoDecoder> decoder;  // set when probe.ok
    VideoFrame first;                       // the first picture, serial 0, loop 0
  };

  // Probes `path`, opens its video decoder and decodes the first picture.
  static Prepared Prepare(const std::filesystem::path& path, OutputSize size);

  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  void Start(FrameCallback on_frame, ErrorCallback on_error);
  // Asks the thread to end after the picture it is on and to call back no more; returns at once.
  void Stop();
  void SetLooping(bool looping);
  // Where the sound track goes (an AudioMixer stream); 0: nowhere, the sound is skipped.
  void SetSoundStream(uint64_t stream) { sound_stream_.store(stream); }
  // Drops what is decoded ahead and goes back to the first picture; later pictures carry
  // `serial`. Pictures handed out before stay counted until released.
  void SeekToStart(uint64_t serial);
  void ReleaseFrame();

  // Runs on the decoder thread before each picture is decoded (null: nothing); for tests that
  // hold a decoder in the middle of its work.
  static void SetDecodeHookForTesting(void (*hook)());

  struct State;  // libav contexts, defined in the .cpp

 private:
  explicit VideoDecoder(std::unique_ptr<State> state);
  void Run();

  std::unique_ptr<State> state_;
  FrameCallback on_frame_;
  ErrorCallback on_error_;
  std::atomic<bool> looping_{false};
  std::atomic<uint64_t> sound_stream_{0};

  std::mutex mutex_;
  std::condition_variable wake_;
  int frames_out_ = 0;  // the first picture, handed out by Prepare, is not counted
  bool seek_pending_ = false;
  uint64_t seek_serial_ = 0;
  std::thread thread_;
};

}  // namespace engine
