#include "relays/JoyUIBoxstickInput.h"

namespace kiosk {

void JoyUIBoxstickInput::ButtonUp(const std::string& name) { ClearHeldFlag(name); }
void JoyUIBoxstickInput::OnClickUp() {}
void JoyUIBoxstickInput::OnClickDp() {}
void JoyUIBoxstickInput::OnClickLp() {}
void JoyUIBoxstickInput::OnClickRp() {}
void JoyUIBoxstickInput::OnClickOpenApp() {}
bool JoyUIBoxstickInput::GetIstips() const { return false; }

}  // namespace kiosk
