/*
 * Supplies the page path used by PaymentQR::GetUrl for this screen.
 */
#include "kiosk/QR.h"

namespace kiosk {

std::string QR::PagePath() const { return "api-wx/wx/lakalawxinfo6/"; }

}  // namespace kiosk
