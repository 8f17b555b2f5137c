// "Welcome": waits for the first poll answer, with the payment code and the queue panel.
#include "kiosk/adQR.h"
#include "scenes/SceneBuilders.h"

namespace scenes {

void BuildWelcome(engine::Engine& engine) {
  AddPaymentScreen<kiosk::adQR>(engine, "adQR");
  AddQueuePanelHolder(engine);
}

}  // namespace scenes
