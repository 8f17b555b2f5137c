/*
 * Runs the help picture from its first frame until it is hidden. The first frame starts a download
 * routine; on success its callback sets the sprite and schedules closeHelp by name, on failure it
 * calls closeHelp directly. Both ways end in the same method, which clears the shared help flag
 * and hides the object.
 */
#include "kiosk/countdown.h"

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/media/sprite.h"
#include "engine/ui/ui_image.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ImageDownloader.h"
#include "relays/JoystickInput.h"

namespace kiosk {

std::string countdown::HelpPictureUrl() { return GameNetwork::quorinServerUrl + kPicturePath; }

// Invoke, IsInvoking and CancelInvoke refer to the method by this string, so the name must stay
// the same in all of them.
void countdown::OnCreate() { RegisterMethod("closeHelp", [this] { closeHelp(); }); }

void countdown::OnFirstFrame() { DownloadImage(HelpPictureUrl()); }

void countdown::DownloadImage(const std::string& url) {
  // The routine belongs to this component, so neither callback runs after it is gone.
  auto arrived = [this](std::shared_ptr<engine::Sprite> sprite, const std::string& cacheFileName) {
    // A missing image skips only the display; the countdown below still starts, so the help does
    // not stay open.
    if (showImage != nullptr) showImage->sprite = std::move(sprite);
    engine::Log::Info("Cache file name: " + cacheFileName);
    Invoke("closeHelp", time);
  };
  auto failed = [this](const std::string& /*error*/) { closeHelp(); };
  StartRoutine(ImageDownloader::FastDownloadImage(url, arrived, failed), "DownloadImage");
}

void countdown::closeHelp() {
  JoystickInput::isShowHelp = false;
  GetGameObject()->SetActive(false);
}

void countdown::OnDestroyed() { CancelInvoke("closeHelp"); }

std::string countdown::DescribeFields() const {
  return "time=" + std::to_string(time) +
         " closing=" + (IsInvoking("closeHelp") ? std::string("true") : std::string("false"));
}

}  // namespace kiosk
