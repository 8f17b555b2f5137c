// The preview video of the selected game in the carousel scenes: fetches the video through the
// download cache and plays the local copy in an endless loop on the scene's video player.
//
//   // scene builder, inside a CreationBatch
//   auto* preview = object->AddComponent<kiosk::GameVideo>();
//   preview->_mediaPlayer = player;              // may stay null: then nothing is played
//   ...
//   engine.FindComponent<kiosk::GameVideo>()->PlayMp4(game.gamevideo);
//   engine.FindComponent<kiosk::GameVideo>()->SetAudioVolume(0);   // while a warning sounds
//
// A cached video plays within the PlayMp4 call; an uncached one plays when its download ends,
// and only if it is still the last video asked for: a late download never replaces the preview
// of the game selected since.
// A file the player cannot open, or that fails while playing, is deleted so that the next
// request for its URL downloads it again.
//
// Lifetime and threading: a scene component, main thread only. The player is a scene
// reference set before creation; the preview subscribes to it at creation and unsubscribes
// and closes its media when destroyed. Download completions hold a weak handle to the preview
// and are dropped once it is gone.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace engine {
class VideoPlayer;
}

namespace kiosk {

class GameVideo : public engine::Component {
 public:
  enum class VideoEventType { kFinished, kLoop, kError };

  engine::VideoPlayer* _mediaPlayer = nullptr;

  // Remembers `videoUrl` in GameNetwork::videopath, then fetches and plays it.
  void PlayMp4(const std::string& videoUrl);
  // 0 = silent, 1 = full; nothing without a player.
  void SetAudioVolume(float _AudioVolume);

  void OnCreate() override;
  void OnAppPause(bool paused) override;
  void OnDestroyed() override;
  std::string DescribeFields() const override;

 private:
  engine::Routine LoadMedia(std::string videoUrl);
  void PlayVideo(const std::string& path);
  void OnVideoEvent(engine::VideoPlayer* player, VideoEventType type, int errorCode);

  // The scene's player through the weak handle taken at creation (or at first use when the
  // player was set later): a player destroyed first is never touched.
  engine::VideoPlayer* Player();

  // The player subscribed to at creation, resolved again when the preview goes.
  engine::WeakRef<engine::VideoPlayer> subscribed_;
  // The URL of the last PlayMp4: the only download allowed to take over the player.
  std::string requested_;
  int listener_ids_[3] = {0, 0, 0};
};

}  // namespace kiosk
