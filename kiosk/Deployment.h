// Deployment settings that are not fields of the session object.
#pragma once

#include <string>

namespace kiosk {

// Base of the payment pages encoded in the payment QR codes; ends with "/".
inline std::string paymentServerUrl;

}  // namespace kiosk
