// The attract screen's video loop: asks the backend for the playlist and the background
// picture, shows the kiosk number, and plays the videos one after another from the cache,
// downloading what is missing and skipping broken files.
//
//   // scene builder of "Main", inside a CreationBatch
//   auto* video = object->AddComponent<kiosk::Video>();
//   video->_mediaPlayer = player;           // required
//   video->background = backgroundImage;    // switched on at creation
//   video->deviceidText = numberText;
//   video->LoadVideoInfo = loadingObject;   // may stay null
//   ...
//   button->onClick.AddListener([video] { video->OnClickGoToBrowse(); });
//
// The playlist is asked for at creation (every 5 s while offline, never while the backend
// number is "0"); each answer replaces it and starts a step at a random entry other than the
// first. A step plays the cached copy at once or downloads it; the end of a video starts the
// next step. A file that is too small or cannot be opened is deleted and skipped after 1 s; a
// player error deletes the file playing and plays entry 0. Nothing is asked again at once: an
// unfinished or empty playlist answer is asked for again after 1 s, 2 s, 4 s ... (at most 60 s)
// with one request pending at a time, and while skips and player errors follow each other the
// pause before the next step grows the same way from its 1 s; a video that plays to its end
// starts both over. Empty addresses are skipped, never fetched. A background whose URL names
// "tm.png" outside the post-session state, or a video that cannot be fetched, leads on to
// "browse".
//
// Lifetime and threading: a scene component, main thread only. The widgets, the player and the
// loading indicator are scene references set before creation. The component subscribes to the
// player at creation and unsubscribes and closes it when destroyed; backend answers, downloads
// and delayed steps belong to it and are dropped once it is gone.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/net/http_client.h"
#include "engine/core/routine.h"
#include "kiosk/RetryWait.h"

namespace engine {
class GameObject;
class VideoPlayer;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace kiosk {

class Video : public engine::Component {
 public:
  enum class VideoEventType { kFinished, kError };

  // Files shorter than this are taken for broken downloads.
  static constexpr std::int64_t kMinVideoBytes = 10240;

  bool _isDestroyed = false;
  engine::VideoPlayer* _mediaPlayer = nullptr;
  engine::ui::Image* background = nullptr;
  engine::ui::Text* deviceidText = nullptr;
  engine::GameObject* LoadVideoInfo = nullptr;
  std::vector<std::string> pathvideoList;
  std::int32_t index = 0;

  // Sends the playlist request (by name: "GetQueryVideo").
  void GetQueryVideo();
  void OnClickGoToBrowse();
  // Starts the next playlist step.
  void PlayMp4();

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnAppPause(bool paused) override;
  void OnDestroyed() override;
  std::string DescribeFields() const override;

 private:
  void OnQueryVideoAnswer(engine::HttpRequestState state, const std::string& body);
  void Loadbackground(const std::string& url);
  // One playlist step.
  void LoadMedia();
  engine::Routine DownloadAndPlayVideo(std::string videoUrl);
  void PlayVideo(const std::string& path);
  // The open that follows a close once the player has let go of the file.
  engine::Routine OpenAfterClose(std::string path, double started, double settle);
  // Opens and plays `path`; `started` is when its step began, for the timing log.
  void OpenVideo(const std::string& path, double started);
  void FailPlaying(const std::string& path, const std::exception& e);
  bool _ValidatePath(const std::string& path);
  engine::Routine DelayedPlayNext(double delay);
  engine::Routine DelayedDownloadAndPlay(std::string videoUrl, double delay);
  void StartDelayedPlayNext();
  void OnVideoEvent(engine::VideoPlayer* player, VideoEventType type, int errorCode);
  void SetLoadingShown(bool shown);
  // Asks for the playlist again after the retry wait, unless a request or a retry is pending.
  void RetryQueryVideo();

  // The scene's player through the weak handle taken at creation: a player destroyed first
  // (the whole scene going) is never touched.
  engine::VideoPlayer* Player() const { return subscribed_.Get(); }

  // The player subscribed to at creation, resolved again when the component goes.
  engine::WeakRef<engine::VideoPlayer> subscribed_;
  int listener_ids_[2] = {0, 0};
  // Set while Open runs: the player raises its error event from inside a failed Open, and
  // PlayVideo handles that failure itself.
  bool opening_ = false;
  // Clock time before which nothing is opened: the player is still letting go of the file it
  // closed last.
  double settle_until_ = 0.0;
  // A playlist request is on the wire.
  bool query_in_flight_ = false;
  RetryWait query_wait_{1.0, 60.0};
  // Pauses of the playback chain while skips and player errors follow each other.
  RetryWait playback_wait_{1.0, 60.0};
};

}  // namespace kiosk
