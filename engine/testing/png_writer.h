// Writes a texture as an RGBA PNG file, so that tests can hand pictures to outside tools.
//
//   engine::testing::TempDir dir;
//   ASSERT_TRUE(engine::testing::WritePng(dir.File("code.png"), texture));
//
// Lifetime and threading: a free function with no state; any thread.
#pragma once

#include <filesystem>

#include "engine/media/texture.h"

namespace engine::testing {

// Returns false when the texture is empty or the file cannot be written.
bool WritePng(const std::filesystem::path& path, const Texture& texture);

}  // namespace engine::testing
