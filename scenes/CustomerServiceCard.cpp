#include "scenes/CustomerServiceCard.h"

#include "engine/engine.h"
#include "engine/media/video_player.h"
#include "engine/platform/json_text.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/GameVideo.h"

namespace scenes {

void CustomerServiceCard::OnEnable() {
  if (phone != nullptr) {
    phone->text = engine::IsBlank(kiosk::GameNetwork::tel) ? kNoNumberText : kiosk::GameNetwork::tel;
  }
  // The strip has nothing selected while the card shows: the last game's preview goes quiet.
  if (auto* preview = GetEngine().FindComponent<kiosk::GameVideo>()) {
    if (preview->_mediaPlayer != nullptr) preview->_mediaPlayer->Close();
  }
}

}  // namespace scenes
