// Sets the vendor debug system properties off when the kiosk starts on its device.
//
//   kiosk::HuaweiDebugDisabler::setSystemProperty = [](const std::string& key,
//                                                     const std::string& value) { ... };
//   object->AddComponent<kiosk::HuaweiDebugDisabler>();   // sets the five properties
//
// The properties are set through `setSystemProperty`, the bridge to the device's
// android.os.SystemProperties.set; where there is no such bridge (a desktop run) it is empty and
// the attempt fails like a device that refuses: one warning, nothing else. Nothing is read back.
//
// Lifetime and threading: a plain scene component; main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"

namespace kiosk {

class HuaweiDebugDisabler : public engine::Component {
 public:
  using PropertySetter = std::function<void(const std::string& key, const std::string& value)>;
  // Throws when the property cannot be set.
  static inline PropertySetter setSystemProperty;

  void OnCreate() override { DisableHuaweiDebugProperty(); }
  void DisableHuaweiDebugProperty();
};

}  // namespace kiosk
