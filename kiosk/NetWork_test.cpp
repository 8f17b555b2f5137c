// The loading screen: registration, version check, update download and the package installer.
#include "kiosk/NetWork.h"
#include "kiosk/VersionCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/testing/file_io.h"
#include "engine/engine.h"
#include "engine/platform/host_activity.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/recording_host.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/testing/kiosk_fixture.h"

namespace kiosk {
namespace {

// An update package as the installer expects one: a ZIP archive.
constexpr const char* kPackage = "PK\x03\x04-package";

namespace fs = std::filesystem;
using engine::testing::ReadFile;
using engine::testing::WriteFile;
using engine::LogType;
using engine::TransportOutcome;
using engine::testing::FakeResponse;
using engine::testing::HostCall;
using engine::testing::LogCapture;

constexpr const char* kBackend = testing::kTestServer;
constexpr const char* kContent = testing::kTestContent;
constexpr const char* kUpdateText = "正在更新安装包，请稍后(版本12 至 13)。。。";

class NetWorkTest : public testing::KioskFixture {
 protected:
  void SetUp() override {
    KioskFixture::SetUp();
    engine().settings().SetInt("businessid", 5);
    engine().App().SetVersion("12");
    engine().RegisterScene("welcome", -1, [this](engine::Engine& e) { BuildWelcome(e); });
    engine().RegisterScene("other", -1, [](engine::Engine&) {});
  }
  void TearDown() override {
    KioskFixture::TearDown();
    NetWork::hostSdkVersion = NetWork::kDefaultHostSdkVersion;
  }

  void BuildWelcome(engine::Engine& e) {
    engine::Engine::CreationBatch batch(e);
    core = e.CreateObject("Core");
    core->SetActive(false);
    status = e.CreateObject("timeText")->AddComponent<engine::ui::Text>();
    screen = e.CreateObject("NetWork")->AddComponent<NetWork>();
    screen->_CoreObject = core;
    screen->timeText = status;
  }
  // Scripts the three answers and starts the screen.
  void Start(FakeResponse registration, FakeResponse version, FakeResponse package) {
    net().Respond(RegistrationUrl(), std::move(registration));
    net().Respond(std::string(kContent) + "versionBusiness5.html", std::move(version));
    net().Respond(PackageUrl(), std::move(package));
    GameNetwork::downloadName = "left over";
    engine().LoadSceneNow("welcome");
    engine().RunFrames(1);
  }
  void StartWithVersion(const std::string& version_file) {
    Start(FakeResponse::Ok("{}"), FakeResponse::Ok(version_file), FakeResponse::Ok(kPackage));
    engine().RunFrames(5);
  }

  std::string RegistrationUrl() {
    return std::string(kBackend) + "api-business/wx/updatedeviceinfo?id=5&area=5&meno=" +
           GameNetwork::GetMacAddress();
  }
  static std::string PackageUrl() { return std::string(kContent) + "launcher-5-release.apk"; }
  fs::path PackagePath() { return test_engine_.DataFolder() / "launcher-5-release.apk"; }
  size_t RequestsTo(const std::string& url) { return net().RequestsTo(url).size(); }

  engine::GameObject* core = nullptr;
  engine::ui::Text* status = nullptr;
  NetWork* screen = nullptr;
};

TEST_F(NetWorkTest, RegistrationIsSentOnTheFirstFrameWithTheIdleTextShowing) {
  LogCapture log;
  Start(FakeResponse::Never(), FakeResponse::Never(), FakeResponse::Never());
  EXPECT_EQ(GameNetwork::downloadName, "");  // cleared at creation
  EXPECT_EQ(status->text, NetWork::kIdleText);
  const auto sent = net().RequestsTo(RegistrationUrl());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request.method, engine::HttpMethod::kPost);
  EXPECT_EQ(sent[0].request.body, "");
  EXPECT_EQ(sent[0].request.answer_timeout_ms, 5000);
  EXPECT_TRUE(sent[0].request.use_cache);
  EXPECT_TRUE(log.Contains(LogType::kInfo, "updateDevice = " + RegistrationUrl()));
}

TEST_F(NetWorkTest, AnUnfinishedRegistrationLeavesTheOfflineTextForGood) {
  const FakeResponse answers[] = {FakeResponse::Never(),  // times out after 5 s
                                  FakeResponse::Error(TransportOutcome::kConnectionError, "refused")};
  for (const FakeResponse& answer : answers) {
    Start(answer, FakeResponse::Ok("12"), FakeResponse::Ok("PK"));
    engine().Advance(30);
    EXPECT_EQ(status->text, NetWork::kOfflineText);
    EXPECT_EQ(RequestsTo(std::string(kContent)), 0u);
    EXPECT_EQ(RequestsTo(RegistrationUrl()), 1u);  // no retry
    EXPECT_FALSE(core->ActiveSelf());
    EXPECT_EQ(host->Count("restartApplication"), 0u);
    net().ClearLog();
  }
}

TEST_F(NetWorkTest, AnyCompleteRegistrationAnswerStartsTheVersionCheck) {
  LogCapture log;
  Start(FakeResponse::Status(500, "oops"), FakeResponse::Never(), FakeResponse::Never());
  engine().RunFrames(2);
  EXPECT_EQ(RequestsTo(std::string(kContent) + "versionBusiness5.html"), 1u);
  EXPECT_EQ(GameNetwork::downloadName, "");
  EXPECT_EQ(status->text, NetWork::kIdleText);
  EXPECT_TRUE(log.Contains(LogType::kInfo, "sendTemplate = oops"));
  EXPECT_TRUE(log.Contains(LogType::kInfo, "url = " + std::string(kContent) + "versionBusiness5.html"));
}

TEST_F(NetWorkTest, EqualVersionsRevealTheMainContentWithoutAnUpdate) {
  struct Case {
    const char* file;
    const char* app;
  } cases[] = {{"12\n", "12"}, {"  +12 ", "12"}, {"1.3", "1.0"}, {"", "abc"}, {"0", "1.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " / " + c.app);
    engine().App().SetVersion(c.app);
    StartWithVersion(c.file);
    EXPECT_TRUE(core->ActiveSelf());
    EXPECT_EQ(RequestsTo(PackageUrl()), 0u);
    EXPECT_EQ(status->text, NetWork::kIdleText);
  }
}

TEST_F(NetWorkTest, AnUpdateIsStreamedToTheDataFolderAndHandedToTheInstaller) {
  LogCapture log;
  {
    std::ofstream old(PackagePath(), std::ios::binary);
    old << "an older package";
  }
  StartWithVersion("13");
  EXPECT_EQ(status->text, kUpdateText);
  EXPECT_TRUE(log.Contains(LogType::kInfo, "ver = 13 ver = 12"));
  EXPECT_TRUE(log.Contains(LogType::kInfo, "APK保存路径：" + PackagePath().string()));
  const auto sent = net().RequestsTo(PackageUrl());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request.download_file, PackagePath());
  EXPECT_EQ(ReadFile(PackagePath()), kPackage);
  EXPECT_TRUE(log.Contains(LogType::kInfo, "APK下载成功：" + PackagePath().string()));
  EXPECT_EQ(host->CallsOf("startActivity"),
            (std::vector<HostCall>{{"startActivity",
                                    {"android.intent.action.VIEW",
                                     "content://com.kiosk.test.fileprovider/files/launcher-5-release.apk",
                                     "application/vnd.android.package-archive", "1"}}}));
  EXPECT_EQ(host->Count("InstallApk"), 0u);  // the own installer was started
  EXPECT_TRUE(log.Contains(LogType::kInfo, "APK安装已启动: " + PackagePath().string()));
  EXPECT_TRUE(core->ActiveSelf());
}

TEST_F(NetWorkTest, AnyDifferenceIsAnUpdate) {
  struct Case {
    const char* file;
    const char* app;
    const char* text;
  } cases[] = {{"12", "13", "正在更新安装包，请稍后(版本13 至 12)。。。"},
               {"abc12", "12", "正在更新安装包，请稍后(版本12 至 0)。。。"},
               {"13", "1.0", "正在更新安装包，请稍后(版本0 至 13)。。。"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    engine().App().SetVersion(c.app);
    net().ClearLog();
    StartWithVersion(c.file);
    EXPECT_EQ(status->text, c.text);
    EXPECT_EQ(RequestsTo(PackageUrl()), 1u);
    EXPECT_TRUE(core->ActiveSelf());
  }
}

TEST_F(NetWorkTest, BelowApiLevel24ThePackageGoesOutAsAFileUri) {
  NetWork::hostSdkVersion = 23;
  StartWithVersion("13");
  const auto calls = host->CallsOf("startActivity");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].arguments[1], "file://" + fs::absolute(PackagePath()).string());
  EXPECT_EQ(host->Count("getPackageName"), 0u);
}

TEST_F(NetWorkTest, AFailedOwnInstallerFallsBackToTheHostsInstaller) {
  LogCapture log;
  host->Fail("startActivity", "no provider com.kiosk.test.fileprovider");
  host->Fail("InstallApk", "installer busy");
  StartWithVersion("13");
  EXPECT_TRUE(log.Contains(LogType::kError, "安装APK失败: no provider com.kiosk.test.fileprovider\nStackTrace: "));
  EXPECT_EQ(host->CallsOf("InstallApk"),
            (std::vector<HostCall>{{"InstallApk", {PackagePath().string()}}}));
  EXPECT_TRUE(log.Contains(LogType::kError, "APK安装失败：installer busy"));
  EXPECT_EQ(GameNetwork::androidJavaObject, nullptr);
  EXPECT_TRUE(core->ActiveSelf());
}

TEST_F(NetWorkTest, AFailedOrEmptyDownloadInstallsNothingAndShowsTheMainContent) {
  const FakeResponse answers[] = {FakeResponse::Status(404, "not here"), FakeResponse::Ok(""),
                                  FakeResponse::Error(TransportOutcome::kConnectionError, "reset")};
  for (const FakeResponse& answer : answers) {
    LogCapture log;
    host->ClearCalls();
    Start(FakeResponse::Ok("{}"), FakeResponse::Ok("13"), answer);
    engine().RunFrames(5);
    EXPECT_TRUE(log.Contains(LogType::kError, "APK下载失败："));
    EXPECT_FALSE(log.Contains(LogType::kInfo, "APK下载成功："));
    EXPECT_EQ(host->Count("startActivity"), 0u);
    EXPECT_EQ(host->Count("InstallApk"), 0u);
    EXPECT_TRUE(core->ActiveSelf());
    EXPECT_EQ(status->text, kUpdateText);
  }
}

TEST_F(NetWorkTest, OnlyAWholeBoundedAndroidPackageReachesTheInstaller) {
  struct Case {
    const char* name;
    FakeResponse answer;
    bool installed;
  };
  const std::string endless(4096, 'z');
  const Case cases[] = {
      {"a ZIP archive", FakeResponse::Ok(kPackage), true},
      {"two bytes", FakeResponse::Ok("PK"), false},
      {"an error page served 200", FakeResponse::Ok("<html>maintenance</html>"), false},
      {"longer than the bound", FakeResponse::Ok(std::string(kPackage) + endless), false},
      {"shorter than announced", FakeResponse::Ok(kPackage).WithHeader("Content-Length", "999"), false},
  };
  VersionCheck::maxPackageBytes = 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    host->ClearCalls();
    Start(FakeResponse::Ok("{}"), FakeResponse::Ok("13"), c.answer);
    engine().RunFrames(5);
    EXPECT_EQ(host->Count("startActivity"), c.installed ? 1u : 0u);
    EXPECT_EQ(host->Count("InstallApk"), 0u);
    EXPECT_EQ(fs::exists(PackagePath()), c.installed);  // a refused download is not kept
    if (!c.installed) {
      EXPECT_TRUE(log.Contains(LogType::kError, "APK下载失败："));
    }
    EXPECT_TRUE(core->ActiveSelf());
  }
  VersionCheck::maxPackageBytes = int64_t{256} << 20;
}

TEST_F(NetWorkTest, AnOldPackageIsGoneBeforeTheNewDownloadStarts) {
  {
    std::ofstream old(PackagePath(), std::ios::binary);
    old << "an older package";
  }
  Start(FakeResponse::Ok("{}"), FakeResponse::Ok("13"), FakeResponse::Never());
  engine().RunFrames(5);
  EXPECT_EQ(RequestsTo(PackageUrl()), 1u);
  EXPECT_FALSE(fs::exists(PackagePath()));
}

TEST_F(NetWorkTest, AnUnreadableVersionFileAsksForARestart) {
  const FakeResponse answers[] = {FakeResponse::Status(404),
                                  FakeResponse::Error(TransportOutcome::kConnectionError, "refused")};
  for (const FakeResponse& answer : answers) {
    host->ClearCalls();
    Start(FakeResponse::Ok("{}"), answer, FakeResponse::Ok("PK"));
    engine().RunFrames(5);
    EXPECT_EQ(status->text, NetWork::kOfflineText);
    EXPECT_EQ(host->CallsOf("restartApplication"),
              (std::vector<HostCall>{{"restartApplication", {"120000"}}}));
    EXPECT_FALSE(core->ActiveSelf());
    EXPECT_EQ(RequestsTo(PackageUrl()), 0u);
  }
}

TEST_F(NetWorkTest, FileNamesFollowTheBusinessId) {
  struct Case {
    bool stored;
    int id;
    const char* version_file;
    const char* package;
  } cases[] = {{true, -2, "versionBusiness.html", "launcher--2-release.apk"},
               {false, 0, "versionBusiness-16.html", "launcher--16-release.apk"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version_file);
    if (c.stored) {
      engine().settings().SetInt("businessid", c.id);
    } else {
      engine().settings().DeleteKey("businessid");
    }
    net().ClearLog();
    net().RespondPrefix(kBackend, FakeResponse::Ok("{}"));
    net().Respond(std::string(kContent) + c.version_file, FakeResponse::Ok("13"));
    net().Respond(std::string(kContent) + c.package, FakeResponse::Ok(kPackage));
    engine().LoadSceneNow("welcome");
    engine().RunFrames(6);
    EXPECT_EQ(RequestsTo(std::string(kContent) + c.version_file), 1u);
    EXPECT_EQ(RequestsTo(std::string(kContent) + c.package), 1u);
    EXPECT_TRUE(fs::exists(test_engine_.DataFolder() / c.package));
  }
}

TEST_F(NetWorkTest, LeavingTheSceneMidFlightEndsEverything) {
  Start(FakeResponse::Ok("{}"), FakeResponse::Ok("13").After(1), FakeResponse::Ok("PK").After(1));
  engine().RunFrames(2);  // the version file is on its way
  engine().LoadScene("other");
  engine().Advance(5);
  EXPECT_EQ(RequestsTo(PackageUrl()), 0u);
  EXPECT_EQ(host->Calls().size(), 0u);

  Start(FakeResponse::Ok("{}").After(1), FakeResponse::Ok("13"), FakeResponse::Ok("PK"));
  engine().LoadScene("other");  // before the registration answer
  engine().Advance(5);
  EXPECT_EQ(RequestsTo(std::string(kContent) + "versionBusiness5.html"), 1u);  // from the first run
}

TEST_F(NetWorkTest, ARegistrationThatCannotBeBuiltIsLoggedAndNothingElseHappens) {
  LogCapture log;
  GameNetwork::serverUrl = "";
  Start(FakeResponse::Ok("{}"), FakeResponse::Ok("13"), FakeResponse::Ok("PK"));
  engine().RunFrames(5);
  EXPECT_TRUE(log.Contains(LogType::kInfo, "Exception = "));
  EXPECT_TRUE(net().Requests().empty());
  EXPECT_EQ(status->text, NetWork::kIdleText);
  EXPECT_FALSE(core->ActiveSelf());
}

TEST_F(NetWorkTest, TheOwnInstallerRefusesAMissingFileOrAMissingHost) {
  LogCapture log;
  EXPECT_FALSE(NetWork::InstallApk((test_engine_.DataFolder() / "nothing.apk").string()));
  EXPECT_TRUE(log.Contains(LogType::kError, "APK文件不存在: "));
  {
    std::ofstream file(PackagePath(), std::ios::binary);
    file << "PK";
  }
  engine::HostBridge::SetCurrentActivity(nullptr);
  EXPECT_FALSE(NetWork::InstallApk(PackagePath().string()));
  EXPECT_TRUE(log.Contains(LogType::kError, "安装APK失败: "));
  engine::HostBridge::SetCurrentActivity(host);
  const fs::path outside = fs::temp_directory_path() / "kiosk-outside-data.apk";
  {
    std::ofstream file(outside, std::ios::binary);
    file << "PK";
  }
  EXPECT_FALSE(NetWork::InstallApk(outside.string()));  // the provider serves the data folder only
  fs::remove(outside);
  EXPECT_EQ(host->Count("startActivity"), 0u);
}

}  // namespace
}  // namespace kiosk
