/*
 * Passes a button click on to the engine as a quit request.
 */
#include "kiosk/appExit.h"

#include "engine/engine.h"

namespace kiosk {

void appExit::onclickExit() { GetEngine().Quit(); }

}  // namespace kiosk
