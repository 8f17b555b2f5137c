// The host activity the kiosk runs inside, and the bridge that hands it out.
//
//   // start-up (the executable, or a test)
//   engine::HostBridge::SetCurrentActivity(std::make_shared<MyHost>());
//   ...
//   if (auto host = engine::HostBridge::CurrentActivity()) host->setVolume(2);
//   ...
//   // the host, once a launched game has returned
//   engine::HostBridge::SendCallBack(engine, "0");
//
// The calls are exactly the ones the kiosk makes of its host; the one message back is
// "GetAndroidCallBack" with a text, sent by name to the scene object called
// kCallbackObjectName (the session panel's object carries that name). A call the host cannot
// carry out throws (HostCallError or any other std::exception); the callers decide what a
// failure means.
//
// Lifetime and threading: the bridge is process-wide and used on the main thread only. It
// shares ownership of the installed host, so a host stays alive while a caller holds it even
// after another one has been installed; SetCurrentActivity(nullptr) means "no host" (a plain
// desktop run, or a test that wants the host absent).
#pragma once

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

namespace engine {

class Engine;

// A host call that failed on the host's side.
class HostCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the package installer hands to the host's startActivity.
struct InstallIntent {
  static constexpr const char* kActionView = "android.intent.action.VIEW";
  static constexpr const char* kPackageArchiveType = "application/vnd.android.package-archive";
  // Lets the receiving installer read the package through the data URI.
  static constexpr int kFlagGrantReadUriPermission = 1;

  std::string action = kActionView;
  std::string data;  // URI of the package file
  std::string type = kPackageArchiveType;
  int flags = 0;
};

class HostActivity {
 public:
  virtual ~HostActivity() = default;

  // Starts an installed package.
  virtual void startnApk(const std::string& packageName, const std::string& path) = 0;
  // 1 and 0 for the shoulder buttons during a session, 2 when a launched game has returned.
  virtual void setVolume(int type) = 0;
  // Starts a cloud game with the eleven launch arguments; returns once it has started.
  virtual void StartOtherActivityMethod(const std::array<std::string, 11>& arguments) = 0;
  virtual void restartApplication() = 0;
  virtual void restartApplication(int time) = 0;
  // Installs a downloaded package file.
  virtual void InstallApk(const std::string& path) = 0;
  virtual std::string getPackageName() = 0;
  virtual void startActivity(const InstallIntent& intent) = 0;
};

class HostBridge {
 public:
  // The scene object that receives the host's message, and the message's name.
  static constexpr const char* kCallbackObjectName = "ShowUserInfo";
  static constexpr const char* kCallbackMessage = "GetAndroidCallBack";
  // The text that tells the kiosk a launched game has returned.
  static constexpr const char* kGameReturned = "0";

  HostBridge() = delete;

  // The installed host, or null when there is none.
  static std::shared_ptr<HostActivity> CurrentActivity();
  static void SetCurrentActivity(std::shared_ptr<HostActivity> activity);
  // Whether a host is installed.
  static bool Available();

  // Sends `message` with `text` to every component of the first active object called
  // `object_name` that registered it. Returns how many received it (0 when there is no such
  // object).
  static int SendToScene(Engine& engine, const std::string& object_name,
                         const std::string& message, const std::string& text);
  // The host's message: kCallbackMessage to kCallbackObjectName.
  static int SendCallBack(Engine& engine, const std::string& text);
};

}  // namespace engine
