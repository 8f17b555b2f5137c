/*
 * Writes a fixed table of system properties through the static setter and turns any standard
 * exception into one logged warning, so a failure does not stop the component's creation.
 */
#include "kiosk/HuaweiDebugDisabler.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/core/log.h"

namespace kiosk {

void HuaweiDebugDisabler::DisableHuaweiDebugProperty() {
  static constexpr std::pair<const char*, const char*> kProperties[] = {
      {"app.huawei.debug.handled", "true"},
      {"ro.hwfix.ro.process_list", "disabled"},
      {"huawei.system.property.access", "restricted"},
      {"runtime.mmitest.isrunning", "false"},
      {"huawei.test.mode", "disabled"},
  };
  try {
    if (!setSystemProperty) throw std::runtime_error("android.os.SystemProperties is not available");
    // The first setter call that throws ends the loop: if the third fails, two stay set and the
    // last two are not tried.
    for (const auto& [key, value] : kProperties) setSystemProperty(key, value);
    engine::Log::Info("已禁用华为调试属性访问");
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("禁用华为调试属性时发生异常: ") + e.what());
  }
}

}  // namespace kiosk
