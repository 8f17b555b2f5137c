// A fresh, empty folder for one test, removed with everything in it when the object dies.
//
//   engine::testing::TempDir dir;
//   engine::Settings settings(dir.Path());
//
// Lifetime and threading: the folder exists from construction to destruction; removal errors are
// ignored so that a test's own failure is the one reported. Not shared between threads.
#pragma once

#include <filesystem>
#include <string_view>

namespace engine::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path File(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace engine::testing
