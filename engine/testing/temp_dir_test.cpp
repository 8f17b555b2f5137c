/*
 * Checks that two live folders differ, that a new one is empty and that leaving the scope removes
 * nested content.
 */
#include "engine/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace engine {
namespace {

TEST(TempDirTest, FreshFoldersAreRemovedWithTheirContent) {
  std::filesystem::path kept;
  {
    testing::TempDir a;
    testing::TempDir b;
    EXPECT_NE(a.Path(), b.Path());
    EXPECT_TRUE(std::filesystem::is_empty(a.Path()));
    std::filesystem::create_directories(a.Path() / "sub");
    // The unnamed stream closes at the semicolon, so the file is complete before removal.
    std::ofstream(a.File("sub/file")) << "x";
    kept = a.Path();
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace engine
