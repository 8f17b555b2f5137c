#include "kiosk/appExit.h"

#include "engine/core/engine.h"

namespace kiosk {

void appExit::onclickExit() { GetEngine().Quit(); }

}  // namespace kiosk
