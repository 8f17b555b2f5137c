// One entry of the set-top-box launcher menu, as the backend's menu table gives it.
//
//   UIGameInfo entry = JoyUIBoxstickInput::SetUIGameInfo(3, "影视", "com.example.tv", "", 3, 12);
//   JoyUIBoxstickInput::UIMenu[entry.code] = entry;   // code = the entry's menu position
//
// `packageName` is the package the entry starts; "exit" (white space around it ignored) quits
// the application instead, and entry 0 must name this application itself. `path` is the second
// argument of the start. `id` and `businessid` are carried and not used.
//
// Lifetime and threading: a plain value; not synchronised.
#pragma once

#include <string>

namespace kiosk {

struct UIGameInfo {
  int id = 0;
  std::string name;
  std::string packageName;
  std::string path;
  int code = 0;
  int businessid = 0;
  friend bool operator==(const UIGameInfo&, const UIGameInfo&) = default;
};

}  // namespace kiosk
