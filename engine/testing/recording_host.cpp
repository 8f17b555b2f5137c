/*
 * Turns each host call into a method name and a list of strings, which Record stores before it
 * checks whether that name is set to fail. The name is the key for both, so the two
 * restartApplication overloads share their failures, and only the argument count tells their
 * records apart.
 */
#include "engine/testing/recording_host.h"

#include <utility>

namespace engine::testing {

// Gives test failure messages a readable form, such as setVolume("2"). Quotes inside an argument
// are not escaped.
std::ostream& operator<<(std::ostream& out, const HostCall& call) {
  out << call.method << "(";
  for (size_t i = 0; i < call.arguments.size(); ++i) {
    if (i > 0) out << ", ";
    out << '"' << call.arguments[i] << '"';
  }
  return out << ")";
}

void RecordingHost::startnApk(const std::string& packageName, const std::string& path) {
  Record("startnApk", {packageName, path});
}

void RecordingHost::setVolume(int type) { Record("setVolume", {std::to_string(type)}); }

void RecordingHost::StartOtherActivityMethod(const std::array<std::string, 11>& arguments) {
  Record("StartOtherActivityMethod", {arguments.begin(), arguments.end()});
}

void RecordingHost::restartApplication() { Record("restartApplication", {}); }

void RecordingHost::restartApplication(int time) {
  Record("restartApplication", {std::to_string(time)});
}

void RecordingHost::InstallApk(const std::string& path) { Record("InstallApk", {path}); }

std::string RecordingHost::getPackageName() {
  // Recorded first, so a failure set for this method throws before a name is returned.
  Record("getPackageName", {});
  return package_name_;
}

void RecordingHost::startActivity(const InstallIntent& intent) {
  Record("startActivity", {intent.action, intent.data, intent.type, std::to_string(intent.flags)});
}

std::vector<HostCall> RecordingHost::CallsOf(const std::string& method) const {
  std::vector<HostCall> out;
  for (const HostCall& call : calls_) {
    if (call.method == method) out.push_back(call);
  }
  return out;
}

void RecordingHost::Fail(const std::string& method, const std::string& message) {
  // A second Fail for the same method replaces the earlier message.
  failing_[method] = message;
}

int RecordingHost::SendCallBack(Engine& engine, const std::string& text) {
  // The qualifier is needed: the bare name would find this method and call it again without end.
  return HostBridge::SendCallBack(engine, text);
}

void RecordingHost::Record(std::string method, std::vector<std::string> arguments) {
  // `method` is copied rather than moved because the lookup below still reads it.
  calls_.push_back({method, std::move(arguments)});
  if (auto it = failing_.find(method); it != failing_.end()) throw HostCallError(it->second);
}

}  // namespace engine::testing
