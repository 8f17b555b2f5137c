/*
 * Checks quit counting, the settable fields and the choice of data folder. The folder test changes
 * process-wide environment variables through ScopedEnv, whose destructor restores them, and points
 * them into a TempDir so that the folders are created there.
 */
#include "engine/platform/application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "engine/testing/log_capture.h"
#include "engine/testing/temp_dir.h"

namespace engine {
namespace {

using testing::TempDir;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // The name is kept as a bare pointer and must outlive the object, as the literals used here do.
  // A null value unsets the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied before the change, since setenv may invalidate the text getenv returned. A variable
    // that was unset leaves old_ empty, and the destructor then unsets it again.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ApplicationTest, QuitIsRecorded) {
  testing::LogCapture log;
  Application app("/tmp");
  EXPECT_FALSE(app.QuitRequested());
  app.Quit();
  app.Quit();
  EXPECT_TRUE(app.QuitRequested());
  EXPECT_EQ(app.QuitCount(), 2);
  // Two requests give one log line: the second finds the count already at 1.
  EXPECT_EQ(log.Count(LogType::kInfo, "quit"), 1u);
}

TEST(ApplicationTest, Settables) {
  Application app("/data/one");
  EXPECT_FALSE(app.Version().empty());
  app.SetVersion("2.3.4");
  EXPECT_EQ(app.Version(), "2.3.4");
  EXPECT_FALSE(app.RunInBackground());
  app.SetRunInBackground(true);
  EXPECT_TRUE(app.RunInBackground());
  EXPECT_EQ(app.DataFolder(), "/data/one");
  app.SetDataFolder("/data/two");
  EXPECT_EQ(app.DataFolder(), "/data/two");
  EXPECT_FALSE(app.IsAndroid());
  EXPECT_FALSE(app.PlatformName().empty());
}

TEST(ApplicationTest, DefaultDataFolderFollowsXdgAndIsCreated) {
  TempDir dir;
  {
    ScopedEnv xdg("XDG_DATA_HOME", dir.File("xdg").c_str());
    const auto folder = DefaultDataFolder();
    EXPECT_EQ(folder, dir.Path() / "xdg" / "kiosk");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
  }
  {
    // A relative XDG_DATA_HOME is not to be used.
    ScopedEnv xdg("XDG_DATA_HOME", "relative/path");
    // With the relative value refused, the folder comes from HOME, so that is redirected as well.
    ScopedEnv home("HOME", dir.File("home").c_str());
    const auto folder = DefaultDataFolder();
    EXPECT_EQ(folder, dir.Path() / "home" / ".local" / "share" / "kiosk");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
  }
}

}  // namespace
}  // namespace engine
