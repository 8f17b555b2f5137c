// A host activity for tests: records every call with its arguments, in order, and can be
// told to make a call fail.
//
//   auto host = std::make_shared<engine::testing::RecordingHost>();
//   engine::HostBridge::SetCurrentActivity(host);      // leave it out for "no host"
//   host->Fail("restartApplication");                  // every later call of it throws
//   ... run the kiosk ...
//   EXPECT_EQ(host->CallsOf("setVolume"), (std::vector<engine::testing::HostCall>{{"setVolume", {"2"}}}));
//   host->SendCallBack(engine, "0");                   // the launched game has returned
//
// Arguments are recorded as texts: numbers in decimal, an install intent as its action, data,
// type and flags. A failing call is recorded before it throws HostCallError.
//
// Lifetime and threading: a plain object shared with the bridge; main thread only. Uninstall
// it (HostBridge::SetCurrentActivity(nullptr)) at the end of a test so that the next test
// starts without a host.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/platform/host_activity.h"

namespace engine {
class Engine;
}

namespace engine::testing {

struct HostCall {
  std::string method;
  std::vector<std::string> arguments;
  friend bool operator==(const HostCall&, const HostCall&) = default;
};

std::ostream& operator<<(std::ostream& out, const HostCall& call);

class RecordingHost : public HostActivity {
 public:
  static constexpr const char* kDefaultPackageName = "com.kiosk.test";

  void startnApk(const std::string& packageName, const std::string& path) override;
  void setVolume(int type) override;
  void StartOtherActivityMethod(const std::array<std::string, 11>& arguments) override;
  void restartApplication() override;
  void restartApplication(int time) override;
  void InstallApk(const std::string& path) override;
  std::string getPackageName() override;
  void startActivity(const InstallIntent& intent) override;

  const std::vector<HostCall>& Calls() const { return calls_; }
  std::vector<HostCall> CallsOf(const std::string& method) const;
  size_t Count(const std::string& method) const { return CallsOf(method).size(); }
  void ClearCalls() { calls_.clear(); }

  // Every later call of `method` throws HostCallError(message) after being recorded.
  void Fail(const std::string& method, const std::string& message = "host call failed");
  void StopFailing(const std::string& method) { failing_.erase(method); }

  void SetPackageName(std::string name) { package_name_ = std::move(name); }

  // The host's message, as the real host sends it.
  int SendCallBack(Engine& engine, const std::string& text);

 private:
  void Record(std::string method, std::vector<std::string> arguments);

  std::vector<HostCall> calls_;
  std::map<std::string, std::string> failing_;
  std::string package_name_ = kDefaultPackageName;
};

}  // namespace engine::testing
