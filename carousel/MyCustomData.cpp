/*
 * Picks a GameNetwork once, at creation, and later hands it the stored level and version values to
 * run.
 */
#include "carousel/MyCustomData.h"

#include <fmt/format.h>

#include "carousel/Vantrelle_Scroll.h"
#include "engine/engine.h"
#include "engine/core/log.h"
#include "kiosk/GameNetwork.h"

namespace kiosk {

void MyCustomData::OnCreate() {
  Vantrelle_Scroll* carousel = Vantrelle_Scroll::instance.Get();
  // A building carousel's session object is used even when null; the engine-wide search is no
  // fallback for it.
  GameNetwork* network = carousel != nullptr && carousel->Building() ? carousel->BuildSessionObject()
                                                                    : GetEngine().FindComponent<GameNetwork>();
  if (network != nullptr) {
    gameNetwork = network->GetWeakRef<GameNetwork>();
  }
}

void MyCustomData::LoadLevel() {
  engine::Log::Info(fmt::format("id: {0}, name: {1}", levelData, versionData));
  // With no network held, the call ends having only logged.
  if (GameNetwork* network = gameNetwork.Get()) network->RunApp(levelData, versionData);
}

std::string MyCustomData::DescribeFields() const {
  return fmt::format("levelData=\"{}\" versionData=\"{}\"", levelData, versionData);
}

}  // namespace kiosk
