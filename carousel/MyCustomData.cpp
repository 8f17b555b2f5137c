#include "carousel/MyCustomData.h"

#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/core/log.h"
#include "kiosk/GameNetwork.h"

namespace kiosk {

void MyCustomData::OnCreate() {
  if (auto* network = GetEngine().FindComponent<GameNetwork>()) {
    gameNetwork = network->GetWeakRef<GameNetwork>();
  }
}

void MyCustomData::LoadLevel() {
  engine::Log::Info(fmt::format("id: {0}, name: {1}", levelData, versionData));
  if (GameNetwork* network = gameNetwork.Get()) network->RunApp(levelData, versionData);
}

std::string MyCustomData::DescribeFields() const {
  return fmt::format("levelData=\"{}\" versionData=\"{}\"", levelData, versionData);
}

}  // namespace kiosk
