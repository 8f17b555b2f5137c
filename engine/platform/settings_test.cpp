#include "engine/platform/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/testing/log_capture.h"
#include "engine/testing/temp_dir.h"

namespace engine {
namespace {

using testing::LogCapture;
using testing::TempDir;

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SettingsTest, ValuesSurviveRestart) {
  TempDir dir;
  {
    Settings settings(dir.Path());
    settings.SetInt("businessid", 12);
    settings.SetFloat("volume", 0.35f);
    settings.SetString("physicalAddress", "0123abcd");
    settings.SetString("gone", "x");
    settings.DeleteKey("gone");
    ASSERT_TRUE(settings.Save());
    EXPECT_FALSE(settings.HasUnsavedChanges());
  }
  Settings settings(dir.Path());
  EXPECT_EQ(settings.GetInt("businessid", 999), 12);
  EXPECT_FLOAT_EQ(settings.GetFloat("volume", 1.0f), 0.35f);
  EXPECT_EQ(settings.GetString("physicalAddress"), "0123abcd");
  EXPECT_FALSE(settings.HasKey("gone"));
  EXPECT_EQ(settings.GetInt("absent", 999), 999);
}

TEST(SettingsTest, DestructorSavesUnsavedChanges) {
  TempDir dir;
  { Settings(dir.Path()).SetInt("a", 1); }
  {
    Settings settings(dir.Path());
    EXPECT_EQ(settings.GetInt("a"), 1);
    settings.DeleteAll();
  }
  EXPECT_FALSE(Settings(dir.Path()).HasKey("a"));
}

TEST(SettingsTest, StoringTheHeldValueAgainChangesNothing) {
  TempDir dir;
  Settings settings(dir.Path());
  settings.SetString("Input", "Keyboard");
  settings.SetInt("businessid", 12);
  ASSERT_TRUE(settings.Save());
  settings.SetString("Input", "Keyboard");
  settings.SetInt("businessid", 12);
  EXPECT_FALSE(settings.HasUnsavedChanges());
  // The same number as another type is a change: it reads back differently.
  settings.SetFloat("businessid", 12.0f);
  EXPECT_TRUE(settings.HasUnsavedChanges());
}

TEST(SettingsTest, GetterOfAnotherTypeReturnsDefault) {
  TempDir dir;
  Settings settings(dir.Path());
  settings.SetInt("int", 5);
  settings.SetFloat("float", 2.0f);
  settings.SetString("string", "7");

  EXPECT_EQ(settings.GetInt("string", -1), -1);
  EXPECT_EQ(settings.GetInt("float", -1), -1);
  EXPECT_EQ(settings.GetFloat("int", -1.0f), -1.0f);
  EXPECT_EQ(settings.GetFloat("string", -1.0f), -1.0f);
  EXPECT_EQ(settings.GetString("int", "d"), "d");
  EXPECT_EQ(settings.GetString("float", "d"), "d");
  EXPECT_TRUE(settings.HasKey("string"));

  // The types survive the round trip through the file (2.0 stays a float).
  ASSERT_TRUE(settings.Save());
  Settings reloaded(dir.Path());
  EXPECT_EQ(reloaded.GetFloat("float", -1.0f), 2.0f);
  EXPECT_EQ(reloaded.GetInt("float", -1), -1);
  EXPECT_EQ(reloaded.GetInt("int", -1), 5);
}

TEST(SettingsTest, IntegersBeyondIntReadAsDefault) {
  TempDir dir;
  WriteFile(dir.File("settings.json"),
            R"({"big": 9999999999, "small": -9999999999, "huge": 18446744073709551615, "ok": -3})");
  Settings settings(dir.Path());
  EXPECT_EQ(settings.GetInt("big", 1), 1);
  EXPECT_EQ(settings.GetInt("small", 1), 1);
  EXPECT_EQ(settings.GetInt("huge", 1), 1);
  EXPECT_EQ(settings.GetInt("ok", 1), -3);
}

TEST(SettingsTest, UnreadableFileStartsEmptyWithWarning) {
  const std::vector<std::string> bad_files = {
      "", "{", "garbage", "[1, 2]", "42", "{\"a\": 1,", std::string("\0\xff\xfe", 3), "null"};
  for (const std::string& content : bad_files) {
    SCOPED_TRACE(content);
    TempDir dir;
    WriteFile(dir.File("settings.json"), content);
    LogCapture log;
    Settings settings(dir.Path());
    EXPECT_FALSE(settings.HasKey("a"));
    EXPECT_TRUE(log.Contains(LogType::kWarning, "settings.json"));

    // The next save replaces the bad file.
    settings.SetInt("a", 2);
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(Settings(dir.Path()).GetInt("a"), 2);
  }
}

TEST(SettingsTest, MissingFileIsAFirstRunNotAWarning) {
  TempDir dir;
  LogCapture log;
  Settings settings(dir.Path());
  EXPECT_FALSE(settings.HasKey("a"));
  EXPECT_EQ(log.Count(LogType::kWarning), 0u);
}

TEST(SettingsTest, CrashDuringSaveLeavesOldOrNewFile) {
  // Every point of a save: each byte count of the temp file, then each later step.
  TempDir probe_dir;
  std::size_t new_size = 0;
  {
    Settings settings(probe_dir.Path());
    settings.SetInt("a", 2);
    settings.SetString("b", "new");
    ASSERT_TRUE(settings.Save());
    new_size = ReadFile(settings.FilePath()).size();
  }
  std::vector<Settings::SimulatedCrash> crashes;
  for (std::size_t bytes = 0; bytes <= new_size; ++bytes) {
    crashes.push_back({Settings::SaveStep::kWriteTemp, bytes});
  }
  crashes.push_back({Settings::SaveStep::kSyncTemp});
  crashes.push_back({Settings::SaveStep::kRename});
  crashes.push_back({Settings::SaveStep::kSyncFolder});

  for (const auto& crash : crashes) {
    SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(crash.step) << " after "
                                    << crash.after_bytes << " bytes");
    TempDir dir;
    {
      Settings old_settings(dir.Path());
      old_settings.SetInt("a", 1);
      ASSERT_TRUE(old_settings.Save());
    }
    {
      Settings settings(dir.Path());
      settings.SetInt("a", 2);
      settings.SetString("b", "new");
      settings.SetSimulatedCrashForTesting(crash);
      EXPECT_FALSE(settings.Save());
    }  // the destructor's save stops at the same point
    if (crash.step != Settings::SaveStep::kSyncFolder) {
      EXPECT_TRUE(std::filesystem::exists(dir.File(std::string(Settings::kTempFileName))));
    }

    LogCapture log;
    Settings after(dir.Path());
    const bool is_new = crash.step == Settings::SaveStep::kSyncFolder;
    EXPECT_EQ(after.GetInt("a"), is_new ? 2 : 1);
    EXPECT_EQ(after.GetString("b", "absent"), is_new ? "new" : "absent");
    EXPECT_EQ(log.Count(LogType::kWarning), 0u);

    // A leftover temp file does not get in the way of the next save.
    after.SetInt("a", 3);
    ASSERT_TRUE(after.Save());
    EXPECT_EQ(Settings(dir.Path()).GetInt("a"), 3);
  }
}

TEST(SettingsTest, FailedSaveIsReportedAndKeepsChangesPending) {
  TempDir dir;
  // The data folder path names a regular file, so nothing can be created in it.
  WriteFile(dir.File("not-a-folder"), "x");
  LogCapture log;
  Settings settings(dir.File("not-a-folder"));
  settings.SetInt("a", 1);
  EXPECT_FALSE(settings.Save());
  EXPECT_TRUE(settings.HasUnsavedChanges());
  EXPECT_EQ(settings.GetInt("a"), 1);
  EXPECT_GE(log.Count(LogType::kError), 1u);
}

TEST(SettingsTest, SaveCreatesMissingFolder) {
  TempDir dir;
  const auto folder = dir.Path() / "a" / "b";
  {
    Settings settings(folder);
    settings.SetString("k", "v");
    ASSERT_TRUE(settings.Save());
  }
  EXPECT_EQ(Settings(folder).GetString("k"), "v");
}

}  // namespace
}  // namespace engine
