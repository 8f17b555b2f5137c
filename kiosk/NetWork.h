// The loading screen: registers this kiosk with the backend, checks the content host's version
// file and, when it names another version, downloads the update package and hands it to the
// package installer before revealing the screen's main content.
//
//   // scene builder of "welcome", inside a CreationBatch so the fields are set before creation
//   auto* loading = object->AddComponent<kiosk::NetWork>();
//   loading->_CoreObject = core;       // held inactive by the scene; only ever made active here
//   loading->timeText = status_text;   // shows GameNetwork::downloadName every frame
//
// Creation clears the shared status line; the first frame sends the registration. A finished
// answer (any HTTP status) starts the version check; an unfinished one leaves the offline text
// for good. An unreadable version file shows the same text and asks the host to restart in
// 120000 ms. The package is streamed into the data folder, never held in memory.
//
// Lifetime and threading: a scene component, main thread only. The registration handler is
// dropped when the screen is gone before the answer; the version check and the download are
// routines of the screen and end with its scene, aborting their request in flight.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine {
class GameObject;
namespace ui {
class Text;
}
}  // namespace engine

namespace kiosk {

class NetWork : public engine::Component {
 public:
  // The API level the package installer assumes for its host (Android 7.0): from this level on
  // the package goes out as a content URI of the host's file provider, below it as a file URI.
  static constexpr int kDefaultHostSdkVersion = 24;
  static constexpr int kFileProviderSdkVersion = 24;
  // What GetAndroidSDKVersion reports while a host is installed; tests set it to 23.
  static inline int hostSdkVersion = kDefaultHostSdkVersion;

  static constexpr const char* kIdleText = "正在初始化设备信息，请稍后...";
  static constexpr const char* kOfflineText = "未检测到网络，连接网络后，才能正常使用!";
  static constexpr int kRestartDelayMs = 120000;
  engine::GameObject* _CoreObject = nullptr;
  engine::ui::Text* timeText = nullptr;

  // Starts the host's package installer on `filePath`; true when it was started.
  static bool InstallApk(const std::string& filePath);

  // A version text read as a version: a decimal integer with white space around it and an
  // optional sign; anything else is 0.
  static int ReadVersion(std::string_view text);

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  std::string DescribeFields() const override;

 private:
  void updateDevice();
  engine::Routine GetVersion();
  engine::Routine DownloadAndPlayApk(std::string videoUrl, int ver1, int ver2);
  static int GetAndroidSDKVersion();
};

}  // namespace kiosk
