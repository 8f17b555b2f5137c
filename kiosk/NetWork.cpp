// Loading screen: registration, version check, update download and package installer.
#include "kiosk/NetWork.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/engine.h"
#include "engine/platform/host_activity.h"
#include "engine/platform/json_text.h"
#include "engine/core/log.h"
#include "engine/ui/ui_text.h"
#include "kiosk/BackendApi.h"
#include "kiosk/BackendClient.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/VersionCheck.h"

namespace kiosk {

namespace {

namespace fs = std::filesystem;

// The path's segments percent-encoded and joined with "/", as a URI path.
std::string EncodePath(const fs::path& path) {
  std::string out;
  for (const fs::path& part : path.relative_path()) {
    if (!out.empty() || path.has_root_directory()) out += '/';
    out += backend_api::PercentEncode(part.string());
  }
  return out;
}

// The host's file provider serves the persistent data folder under the root "files"; a file
// outside it has no URI there (the provider refuses it as Android's does).
std::string FileProviderUri(const std::string& authority, const fs::path& file) {
  const fs::path folder = fs::weakly_canonical(engine::Engine::Current()->App().DataFolder());
  const fs::path target = fs::weakly_canonical(file);
  const fs::path relative = target.lexically_relative(folder);
  if (relative.empty() || *relative.begin() == "..") {
    throw std::invalid_argument("Failed to find configured root that contains " + target.string());
  }
  return "content://" + authority + "/files/" + EncodePath(relative);
}

std::string FileUri(const fs::path& file) { return "file://" + EncodePath(fs::absolute(file)); }

}  // namespace

int NetWork::ReadVersion(std::string_view text) { return VersionCheck::ReadVersion(text); }

void NetWork::OnCreate() { GameNetwork::downloadName = ""; }

void NetWork::OnFirstFrame() { updateDevice(); }

void NetWork::OnFrame() {
  if (timeText == nullptr) return;
  timeText->text = GameNetwork::downloadName.empty() ? kIdleText : GameNetwork::downloadName;
}

std::string NetWork::DescribeFields() const {
  return "downloadName=\"" + GameNetwork::downloadName + "\"";
}

void NetWork::updateDevice() {
  try {
    // One business id serves both "id" and "area"; the getter has no effect a second call adds.
    const std::string url = backend_api::UpdateDeviceInfoUrl(
        GameNetwork::serverUrl, GameNetwork::GetBusinessid(), GameNetwork::GetMacAddress());
    backend_api::RequireAbsoluteUrl(url);
    engine::Log::Info("updateDevice = " + url);
    SendBackendRequest(*this, backend_api::BackendRequest::UpdateDeviceInfo, url,
                       [this](engine::HttpRequestState state, const std::string& body) {
                         if (state != engine::HttpRequestState::kFinished) {
                           // No retry: the screen keeps this text until the next start.
                           GameNetwork::downloadName = kOfflineText;
                           return;
                         }
                         StartRoutine(GetVersion(), "GetVersion");
                         GameNetwork::downloadName = "";
                         engine::Log::Info("sendTemplate = " + body);
                       });
  } catch (const std::exception& e) {
    engine::Log::Info(std::string("Exception = ") + e.what());
  }
}

engine::Routine NetWork::GetVersion() {
  using Copy = VersionCheck::Copy;
  VersionCheck::Reading reading;
  co_await VersionCheck::ReadVersionFile(
      GameNetwork::quorinServerUrl +
          VersionCheck::VersionFileName(Copy::kLoadingScreen, GameNetwork::GetBusinessid()),
      &reading);
  if (!reading.readable) {
    GameNetwork::downloadName = kOfflineText;
    GameNetwork::OnRestartApp(kRestartDelayMs);
    co_return;
  }
  if (reading.remote == reading.local) {
    if (_CoreObject != nullptr) _CoreObject->SetActive(true);
    co_return;
  }
  // Any difference updates, a lower version included.
  StartRoutine(DownloadAndPlayApk(GameNetwork::quorinServerUrl +
                                      VersionCheck::PackageFileName(Copy::kLoadingScreen,
                                                                    GameNetwork::GetBusinessid()),
                                  reading.remote, reading.local),
               "DownloadAndPlayApk");
}

engine::Routine NetWork::DownloadAndPlayApk(std::string videoUrl, int ver1, int ver2) {
  GameNetwork::downloadName = "正在更新安装包，请稍后(版本" + std::to_string(ver2) + " 至 " +
                              std::to_string(ver1) + ")。。。";
  const std::string url = engine::Trim(videoUrl);
  const fs::path savePath = GetEngine().App().DataFolder() / VersionCheck::LastPathSegment(url);
  engine::Log::Info("APK保存路径：" + savePath.string());
  std::error_code ec;
  fs::create_directories(savePath.parent_path(), ec);

  VersionCheck::Download download;
  co_await VersionCheck::DownloadPackage(url, savePath, &download);
  if (download.saved) {
    engine::Log::Info("APK下载成功：" + savePath.string());
    if (!InstallApk(savePath.string()) && GameNetwork::InitializeAndroidJavaObjects()) {
      try {
        GameNetwork::androidJavaObject->InstallApk(savePath.string());
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("APK安装失败：") + e.what());
      }
      GameNetwork::CleanupAndroidJavaObjects();
    }
  } else {
    engine::Log::Error("APK下载失败：" + download.error);
  }
  // The status line keeps the update text; the main content shows whatever the outcome.
  if (_CoreObject != nullptr) _CoreObject->SetActive(true);
}

int NetWork::GetAndroidSDKVersion() {
  // There is no Android bridge here: the level is the configured one while a host is present.
  if (!engine::HostBridge::Available()) {
    throw engine::HostCallError("no Android bridge: the API level cannot be read");
  }
  return hostSdkVersion;
}

bool NetWork::InstallApk(const std::string& filePath) {
  std::error_code ec;
  if (!fs::exists(filePath, ec)) {
    engine::Log::Error("APK文件不存在: " + filePath);
    return false;
  }
  try {
    // Held only for this call: released on every way out.
    const std::shared_ptr<engine::HostActivity> activity = engine::HostBridge::CurrentActivity();
    if (activity == nullptr) throw engine::HostCallError("no current activity");
    const fs::path file(filePath);
    engine::InstallIntent intent;
    if (GetAndroidSDKVersion() >= kFileProviderSdkVersion) {
      intent.data = FileProviderUri(activity->getPackageName() + ".fileprovider", file);
    } else {
      intent.data = FileUri(file);
    }
    intent.flags = engine::InstallIntent::kFlagGrantReadUriPermission;
    activity->startActivity(intent);
    engine::Log::Info("APK安装已启动: " + filePath);
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("安装APK失败: ") + e.what() + "\nStackTrace: " +
                       engine::Log::CaptureStackTrace());
    return false;
  }
}

}  // namespace kiosk
