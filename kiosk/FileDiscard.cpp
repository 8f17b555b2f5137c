#include "kiosk/FileDiscard.h"

#include <atomic>
#include <string>
#include <system_error>

#include "engine/engine.h"

namespace kiosk {

namespace fs = std::filesystem;

void DiscardFile(engine::Engine& engine, const fs::path& path, const fs::path& scratch_folder) {
  static std::atomic<unsigned long> counter{0};
  std::error_code ec;
  // Only files: a folder in the way is the caller's failure to see.
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return;
  const fs::path folder = scratch_folder.empty() ? path.parent_path() : scratch_folder;
  const fs::path doomed = folder / (".discard-" + std::to_string(counter++));
  fs::rename(path, doomed, ec);
  if (ec) {
    fs::remove(path, ec);
    return;
  }
  engine.PostToWorker([doomed] {
    std::error_code error;
    fs::remove(doomed, error);
  });
}

}  // namespace kiosk
