#include "engine/platform/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/platform/json_text.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/temp_dir.h"

namespace engine {
namespace {

using testing::LogCapture;
using testing::TempDir;

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  // Binary mode prevents newline translation, so the file holds exactly the given bytes, including
  // the NUL and 0xff ones used below.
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

// The temporary in the first block dies at the end of its statement without a Save call, so its
// destructor must have written "a". The second block ends the same way after DeleteAll, which must
// therefore count as an unsaved change, or the last instance would still find "a".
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
  // Text that looks like a number must still not be parsed by GetInt or GetFloat.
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
  // An int ends at 2147483647, and plain narrowing would turn 9999999999 into 1410065407 instead
  // of giving the default. The "huge" value is the largest unsigned 64-bit number, which does not
  // fit a signed 64-bit integer either.
  WriteFile(dir.File("settings.json"),
            R"({"big": 9999999999, "small": -9999999999, "huge": 18446744073709551615, "ok": -3})");
  Settings settings(dir.Path());
  EXPECT_EQ(settings.GetInt("big", 1), 1);
  EXPECT_EQ(settings.GetInt("small", 1), 1);
  EXPECT_EQ(settings.GetInt("huge", 1), 1);
  EXPECT_EQ(settings.GetInt("ok", 1), -3);
}

std::string Nested(int depth) {
  return "{\"a\": " + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

// Every settings file the kiosk cannot use is moved aside whole, the settings start empty, the
// error says so, and the next save writes a good file again.
TEST(SettingsTest, UnusableFileIsKeptAsideAndSettingsStartFromDefaults) {
  struct Case {
    const char* name;
    std::string content;  // written as the settings file, unless `folder`
    bool folder = false;
    const char* problem = "";
  };
  const std::string oversized =
      "{\"a\": \"" + std::string(Settings::kMaxFileBytes, 'x') + "\"}";
  const Case cases[] = {
      {"empty", "", false, "is empty"},
      {"cut short", "{\"a\": 1,", false, "is not JSON"},
      {"garbage", std::string("\0\xff\xfe garbage", 11), false, "is not JSON"},
      {"an array", "[1, 2]", false, "is not a settings object"},
      {"a number", "42", false, "is not a settings object"},
      {"null", "null", false, "is not a settings object"},
      {"100,000 levels deep", Nested(100000), false, "nested deeper"},
      {"one level too deep", Nested(kMaxJsonDepth + 1), false, "nested deeper"},
      {"over the size bound", oversized, false, "is larger than"},
      {"a folder", "", true, "is not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto path = dir.File("settings.json");
    const auto aside = dir.File(std::string(Settings::kBrokenFileName));
    if (c.folder) {
      std::filesystem::create_directories(path / "inside");
    } else {
      WriteFile(path, c.content);
    }
    LogCapture log;
    Settings settings(dir.Path());
    EXPECT_FALSE(settings.HasKey("a"));
    EXPECT_EQ(log.Count(LogType::kError, c.problem), 1u);
    EXPECT_TRUE(log.Contains(LogType::kError, "kept it as " + aside.string()));
    const std::string report = settings.TakeLoadReport();
    EXPECT_NE(report.find(c.problem), std::string::npos) << report;
    EXPECT_TRUE(settings.TakeLoadReport().empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    if (c.folder) {
      EXPECT_TRUE(std::filesystem::is_directory(aside / "inside"));
    } else {
      EXPECT_EQ(ReadFile(aside), c.content);
    }

    settings.SetInt("a", 2);
    ASSERT_TRUE(settings.Save());
    LogCapture reload_log;
    Settings reloaded(dir.Path());
    EXPECT_EQ(reloaded.GetInt("a"), 2);
    EXPECT_TRUE(reloaded.TakeLoadReport().empty());
    EXPECT_EQ(reload_log.Count(LogType::kError), 0u);
  }
}

TEST(SettingsTest, DeepestAndLargestAcceptedFilesLoad) {
  TempDir dir;
  WriteFile(dir.File("settings.json"), Nested(kMaxJsonDepth));
  EXPECT_TRUE(Settings(dir.Path()).HasKey("a"));

  std::string largest = "{\"a\": \"\"}";
  largest.insert(7, Settings::kMaxFileBytes - largest.size(), 'x');
  WriteFile(dir.File("settings.json"), largest);
  LogCapture log;
  Settings settings(dir.Path());
  EXPECT_EQ(settings.GetString("a").size(), Settings::kMaxFileBytes - 9);
  EXPECT_EQ(log.Count(LogType::kError), 0u);
}

TEST(SettingsTest, ANewerBrokenFileReplacesTheOneKeptAside) {
  for (bool older_is_folder : {false, true}) {
    SCOPED_TRACE(older_is_folder ? "older one a folder" : "older one a file");
    TempDir dir;
    const auto aside = dir.File(std::string(Settings::kBrokenFileName));
    if (older_is_folder) {
      std::filesystem::create_directories(aside / "x");
    } else {
      WriteFile(aside, "older");
    }
    WriteFile(dir.File("settings.json"), "newer");
    Settings settings(dir.Path());
    EXPECT_EQ(ReadFile(aside), "newer");
    EXPECT_FALSE(std::filesystem::exists(dir.File("settings.json")));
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
    // The loop below saves the same two values, so this size is also the full length of its temp
    // file.
    new_size = ReadFile(settings.FilePath()).size();
  }
  std::vector<Settings::SimulatedCrash> crashes;
  // The bound is inclusive: the last round has the whole text in the temp file but stops before
  // the sync.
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
      // The old file holds only "a" = 1, so "a" and the absence of "b" together tell old from new.
      ASSERT_TRUE(old_settings.Save());
    }
    {
      Settings settings(dir.Path());
      settings.SetInt("a", 2);
      settings.SetString("b", "new");
      settings.SetSimulatedCrashForTesting(crash);
      EXPECT_FALSE(settings.Save());
    }  // the destructor's save stops at the same point
    // The temp file keeps its name until the rename, so it remains after a stop at any earlier
    // step. At kSyncFolder the rename has already happened.
    if (crash.step != Settings::SaveStep::kSyncFolder) {
      EXPECT_TRUE(std::filesystem::exists(dir.File(std::string(Settings::kTempFileName))));
    }

    // Capturing starts after the interrupted instance is gone, so the count covers only what
    // loading reports.
    LogCapture log;
    Settings after(dir.Path());
    // A stop at kRename comes before the rename takes effect, so only kSyncFolder leaves the new
    // file in place.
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
  // Construction must succeed even here; the failure shows up only in Save.
  Settings settings(dir.File("not-a-folder"));
  settings.SetInt("a", 1);
  EXPECT_FALSE(settings.Save());
  EXPECT_TRUE(settings.HasUnsavedChanges());
  EXPECT_EQ(settings.GetInt("a"), 1);
  EXPECT_GE(log.Count(LogType::kError), 1u);
}

TEST(SettingsTest, SaveCreatesMissingFolder) {
  TempDir dir;
  // Neither "a" nor "b" exists yet, so Save has to create more than one level.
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
