/*
 * Gives the inherited payment screen its page path through a single override.
 */
#include "kiosk/adQR.h"

namespace kiosk {

std::string adQR::PagePath() const { return "api-wx/wx/lakalawxinfo8/"; }

}  // namespace kiosk
