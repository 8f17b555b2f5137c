// Deleting a file without stalling a frame: a large video takes a good part of a second to
// delete, so the main thread only renames it out of the way and a worker deletes it.
//
//   kiosk::DiscardFile(GetEngine(), final_path, temp_folder);   // the name is free at once
//
// The file is renamed into `scratch_folder` (the same file system, so the rename is quick)
// under a name nothing else uses; when that fails it is deleted at once. Main thread only;
// the worker touches nothing but the renamed file. Anything but a plain file (a missing one,
// a folder) is left as it is.
#pragma once

#include <filesystem>

namespace engine {
class Engine;
}

namespace kiosk {

void DiscardFile(engine::Engine& engine, const std::filesystem::path& path,
                 const std::filesystem::path& scratch_folder);

}  // namespace kiosk
