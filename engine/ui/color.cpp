#include "engine/ui/color.h"

#include <fmt/format.h>

namespace engine {

std::string Color::ToString() const {
  // Three significant decimals keep fades readable in a dump without float noise.
  return fmt::format("({:.3g}, {:.3g}, {:.3g}, {:.3g})", r, g, b, a);
}

}  // namespace engine
