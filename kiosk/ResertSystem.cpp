/*
 * Counts down after a session while showing a payment code or a fetched advertisement, then loads
 * "browse". A repeating call drives RunTime, which does its work only while the shared
 * isResertSystem flag is set and "Main" is active. Each working tick sets the holders, writes the
 * count to the texts and then decrements it. Timeout, dismissal and destruction all clear the
 * flag.
 */
#include "kiosk/ResertSystem.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/engine.h"
#include "engine/core/game_object.h"
#include "engine/media/sprite.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ImageDownloader.h"
#include "kiosk/PlainHttp.h"

namespace kiosk {
namespace {

constexpr const char* kTickMethod = "RunTime";

void SetActiveAt(const std::vector<engine::GameObject*>& objects, size_t index, bool active) {
  if (index < objects.size() && objects[index] != nullptr) objects[index]->SetActive(active);
}

}  // namespace

void ResertSystem::OnCreate() {
  RegisterMethod(kTickMethod, [this] { RunTime(); });
  number = kStartCount;
  HideAll();
}

void ResertSystem::OnFirstFrame() {
  // Nothing else starts the count; idle ticks cost a flag test. The first tick comes with the
  // next frame, so the count shows 90 at once.
  InvokeRepeating(kTickMethod, 0.0, kTickSeconds);
}

void ResertSystem::RunTime() {
  // An idle tick returns before touching number, so the count stands still until the flag is set.
  if (!GameNetwork::isResertSystem || GetEngine().ActiveSceneName() != "Main") return;

  if (GameNetwork::isShowPaidui) {
    SetActiveAt(objCode, 0, false);
    SetActiveAt(objCode, 1, false);
    SetActiveAt(objCode, 2, false);
    // For business id 7 the path is "ad/adResertSystem7.jpg", appended to the plain HTTP base.
    imageUrl = PlainHttpContentUrl("ad/adResertSystem" +
                                   std::to_string(GameNetwork::GetBusinessid()) + ".jpg");
    StartRoutine(LoadImageFromWeb(imageUrl), "LoadImageFromWeb");
  } else {
    SetActiveAt(objCode, 0, GameNetwork::isLocalPay);
    SetActiveAt(objCode, 1, !GameNetwork::isLocalPay);
    SetActiveAt(objCode, 2, false);
  }

  ShowCount();

  // The count is shown before it is lowered: tick 1 shows 90 and tick 90 shows 1. Tick 90 brings
  // number to 0 and hides the holders; ticks 91 to 95 show 0, and tick 95 reaches -5 and goes on
  // to leave the screen.
  --number;
  if (number > 0) return;
  HideAll();
  if (number > kLastCount) return;

  // The repeating call is not cancelled here. With the flag cleared, ticks that come before the
  // scene goes return at the top.
  GameNetwork::isResertSystem = false;
  GameNetwork::isFirstLogin = true;
  number = kStartCount;
  HideAll();
  GetEngine().LoadScene("browse");
}

void ResertSystem::OnClickDisable() {
  GameNetwork::isResertSystem = false;
  number = kStartCount;
  CancelInvoke(kTickMethod);
  HideAll();
  GetEngine().LoadScene("browse");
}

engine::Routine ResertSystem::LoadImageFromWeb(std::string url) {
  auto arrived = [this](std::shared_ptr<engine::Sprite> sprite, const std::string&) {
    // The holder is revealed only once a picture has arrived, so no empty frame is shown while it
    // loads.
    SetActiveAt(objCode, 2, true);
    if (targetImage != nullptr) targetImage->sprite = std::move(sprite);
  };
  // A failed fetch leaves the holder hidden; the picture cache logs it.
  co_await ImageDownloader::FastDownloadImage(std::move(url), arrived, {});
}

void ResertSystem::OnDestroyed() {
  // However "Main" ends, the post-session state ends with it.
  GameNetwork::isResertSystem = false;
  CancelInvoke(kTickMethod);
}

void ResertSystem::HideAll() {
  for (engine::GameObject* object : objCode) {
    if (object != nullptr) object->SetActive(false);
  }
}

void ResertSystem::ShowCount() {
  // number runs down to -4 while still being displayed, so it is clamped to keep negative values
  // off the screen.
  const std::string shown = std::to_string(std::max(number, 0));
  for (engine::ui::Text* text : {timeText, timeText2, timeText3}) {
    if (text != nullptr) text->text = shown;
  }
}

std::string ResertSystem::DescribeFields() const {
  return "number=" + std::to_string(number) + " imageUrl=" + imageUrl;
}

}  // namespace kiosk
