/*
 * Checks the configuration rules, partly through the helpers and partly by running KioskMain in
 * process for a tenth of a second and reading the static settings it leaves behind. Those statics
 * survive a run, so the tests that start the kiosk reset them afterwards, and each test keeps its
 * files in a temporary folder.
 */
#include "app/kiosk_app.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/testing/temp_dir.h"
#include "kiosk/Deployment.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ImageDownloader.h"
#include "kiosk/LocalWebServer.h"

namespace app {
namespace {

TEST(KioskCommandLine, HostsGetATrailingSlash) {
  EXPECT_EQ(WithTrailingSlash("https://a.example"), "https://a.example/");
  EXPECT_EQ(WithTrailingSlash("https://a.example/"), "https://a.example/");
  EXPECT_EQ(WithTrailingSlash(""), "");
}

TEST(KioskCommandLine, ConfigFileErrorsAreReadable) {
  engine::testing::TempDir dir;
  EXPECT_THROW(LoadConfigFile(dir.File("missing.json")), std::runtime_error);
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // loaded. The unclosed array fails to parse.
  std::ofstream(dir.File("bad.json")) << "[1, 2";
  EXPECT_THROW(LoadConfigFile(dir.File("bad.json")), std::runtime_error);
}

TEST(KioskCommandLine, FlagsWinOverTheConfigFile) {
  engine::testing::TempDir dir;
  // The file disagrees with the flags on backend, profile and duration, and alone supplies content
  // and payment. If the file's "for" won, the run would last 99 seconds instead of 0.1.
  std::ofstream(dir.File("kiosk.json"))
      << R"({"backend": "https://file-backend.example", "content": "https://file-content.example",
            "payment": "https://pay.example", "profile": "tvbox", "for": 99, "offline": true})";
  const std::string data = dir.File("data").string();
  const std::string config = dir.File("kiosk.json").string();
  const char* argv[] = {"kiosk",    "run",  "--config", config.c_str(), "--backend",
                        "http://127.0.0.1:9", "--data", data.c_str(),   "--for",
                        "0.1",      "--profile", "kiosk"};
  kiosk::GameNetwork::ResetSharedStateForTesting();
  ASSERT_EQ(KioskMain(static_cast<int>(std::size(argv)), const_cast<char**>(argv)), 0);
  // The flag was given without a slash, so this also shows that merged values are normalised.
  EXPECT_EQ(kiosk::GameNetwork::serverUrl, "http://127.0.0.1:9/");
  EXPECT_EQ(kiosk::GameNetwork::quorinServerUrl, "https://file-content.example/");
  EXPECT_EQ(kiosk::paymentServerUrl, "https://pay.example/");
  // The folder appears only if --data reached the engine options.
  EXPECT_TRUE(std::filesystem::exists(dir.File("data") / "engine"));
  // Neither source names a port, so the default of KioskConfig comes through.
  EXPECT_EQ(kiosk::LocalWebServer::configuredPort, 51202);
  kiosk::GameNetwork::ResetSharedStateForTesting();
}

TEST(KioskCommandLine, TheLoopbackPortComesFromTheFileOrTheFlag) {
  engine::testing::TempDir dir;
  std::ofstream(dir.File("kiosk.json")) << R"({"localPort": 51333, "pictureMemoryMiB": 64})";
  EXPECT_EQ(LoadConfigFile(dir.File("kiosk.json")).local_port, 51333);
  EXPECT_EQ(LoadConfigFile(dir.File("kiosk.json")).picture_memory_mib, 64);
  EXPECT_EQ(KioskConfig{}.picture_memory_mib, 512);
  // 70000 is an integer but above 65535, so it is rejected rather than ignored.
  std::ofstream(dir.File("bad.json")) << R"({"localPort": 70000})";
  EXPECT_THROW(LoadConfigFile(dir.File("bad.json")), std::runtime_error);
  EXPECT_EQ(KioskConfig{}.local_port, 51202);

  const std::string data = dir.File("data").string();
  const std::string config = dir.File("kiosk.json").string();
  const char* argv[] = {"kiosk", "run", "--config", config.c_str(), "--backend", "http://127.0.0.1:9",
                        "--content", "http://127.0.0.1:9", "--data", data.c_str(), "--for", "0.1",
                        "--local-port", "0"};
  kiosk::GameNetwork::ResetSharedStateForTesting();
  ASSERT_EQ(KioskMain(static_cast<int>(std::size(argv)), const_cast<char**>(argv)), 0);
  EXPECT_EQ(kiosk::LocalWebServer::configuredPort, 0);  // the flag won
  // No flag sets the limit, so the file's 64 MiB arrives, as 67108864 bytes.
  EXPECT_EQ(kiosk::ImageDownloader::MemoryLimitBytes(), size_t{64} << 20);
  // Limit and port are restored by hand, or later tests in this process would inherit 64 MiB and
  // port 0.
  kiosk::ImageDownloader::SetMemoryLimitBytes(kiosk::ImageDownloader::kDefaultMemoryLimitBytes);
  kiosk::LocalWebServer::configuredPort = kiosk::LocalWebServer::kDefaultPort;
  kiosk::GameNetwork::ResetSharedStateForTesting();
}

TEST(KioskCommandLine, RunWithoutHostsIsRefused) {
  engine::testing::TempDir dir;
  const std::string data = dir.File("data").string();
  const char* argv[] = {"kiosk", "run", "--data", data.c_str(), "--for", "0.1"};
  // The host check in RunKiosk returns 2 before an engine is built, so no shared state needs
  // resetting.
  EXPECT_EQ(KioskMain(static_cast<int>(std::size(argv)), const_cast<char**>(argv)), 2);
}

}  // namespace
}  // namespace app
