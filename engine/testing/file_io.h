// Whole-file reads and writes for tests.
#pragma once

#include <filesystem>
#include <string>

namespace engine::testing {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Replaces the file with `bytes`.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace engine::testing
