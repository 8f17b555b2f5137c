// "Main": the idle screen with the advertising videos, the payment code and the post-session
// countdown.
#include "kiosk/QR.h"
#include "kiosk/ResertSystem.h"
#include "kiosk/Video.h"
#include "engine/media/video_player.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "engine/media/audio.h"
#include "relays/ChangeMode.h"
#include "relays/JoystickInput.h"
#include "relays/KeyboardInput.h"
#include "engine/ui/ui_button.h"
#include "scenes/PostSessionPanel.h"
#include "scenes/SceneBuilders.h"

namespace scenes {

using engine::Engine;
using engine::GameObject;

void BuildMain(Engine& engine) {
  AddPaymentScreen<kiosk::QR>(engine, "QR");

  GameObject* attract = engine.CreateObject("Video");
  auto* player = attract->AddComponent<engine::VideoPlayer>();
  auto* video = attract->AddComponent<kiosk::Video>();
  video->_mediaPlayer = player;
  video->background = engine.CreateObject("background", attract)->AddComponent<engine::ui::Image>();
  video->deviceidText = engine.CreateObject("deviceid", attract)->AddComponent<engine::ui::Text>();
  video->LoadVideoInfo = engine.CreateObject("LoadVideoInfo", attract);
  video->LoadVideoInfo->SetActive(false);

  GameObject* post = engine.CreateObject("ResertSystem");
  auto* screen = post->AddComponent<kiosk::ResertSystem>();
  // The three holders: the local payment code, the other payment code, the queue advert (the
  // advert picture sits in its holder, shown when the picture has arrived).
  GameObject* advert = engine.CreateObject("QueueAdvert", post);
  screen->objCode = {engine.CreateObject("LocalPayCode", post), engine.CreateObject("OtherPayCode", post),
                     advert};
  // The counts stand in the words of one message, shown while the count runs; its button
  // (which the third count labels) ends the screen at once.
  GameObject* words = engine.CreateObject("Panel", post);
  words->SetActive(false);
  screen->timeText = engine.CreateObject("timeText", words)->AddComponent<engine::ui::Text>();
  screen->timeText2 = engine.CreateObject("timeText2", words)->AddComponent<engine::ui::Text>();
  screen->timeText3 = engine.CreateObject("timeText3", words)->AddComponent<engine::ui::Text>();
  screen->targetImage = engine.CreateObject("targetImage", advert)->AddComponent<engine::ui::Image>();
  auto* panel = post->AddComponent<scenes::PostSessionPanel>();
  panel->panel = words;
  panel->count = screen->timeText;
  GameObject* dismiss = engine.CreateObject("DismissButton", words);
  dismiss->AddComponent<engine::ui::Image>();
  const engine::WeakRef<kiosk::ResertSystem> ref = screen->GetWeakRef<kiosk::ResertSystem>();
  dismiss->AddComponent<engine::ui::Button>()->onClick.AddListener([ref] {
    if (kiosk::ResertSystem* s = ref.Get()) s->OnClickDisable();
  });

  // Any release leads on to "browse" on a first login or after a session; 300 s do in any case.
  GameObject* relay_object = engine.CreateObject("InputHandler");
  auto* relay = relay_object->AddComponent<kiosk::JoystickInput>();
  relay->audioSource = relay_object->AddComponent<engine::AudioSource>();
  relay->audioClipSelect = engine.resources().Load<engine::AudioClip>("select");
  relay_object->AddComponent<kiosk::KeyboardInput>();
  relay_object->AddComponent<kiosk::ChangeMode>();
}

}  // namespace scenes
