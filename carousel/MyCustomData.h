// The data record of a carousel tile: the two keys that search and ordering use and that a
// launch hands to the session object.
//
//   data->levelData = "";  data->versionData = game.name;     // a catalogue tile
//   data->levelData = tile->path;  data->versionData = tile->index;
//   data->LoadLevel();        // "id: ..., name: ..." then GameNetwork::RunApp(path, index)
//
// Lifetime and threading: a scene component on the tile, main thread only. It finds the
// session object once, when created, and keeps a weak reference to it.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kiosk {

class GameNetwork;

class MyCustomData : public engine::Component {
 public:
  std::string levelData;
  std::string versionData;

  void LoadLevel();

  void OnCreate() override;
  std::string DescribeFields() const override;

 private:
  engine::WeakRef<GameNetwork> gameNetwork;
};

}  // namespace kiosk
