/*
 * Supplies the path segment that PaymentQR::GetUrl puts before the device id.
 */
#include "kiosk/PaiduiQR.h"

namespace kiosk {

std::string PaiduiQR::PagePath() const { return "api-wx/wx/lakalawxinfo7/"; }

}  // namespace kiosk
