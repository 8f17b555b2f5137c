// One game of the catalogue, as the backend describes it. All fields are text, in the order
// the catalogue answer is read; each comes from the JSON key of the same name except `index`
// ("id") and `startType` ("starttype").
#pragma once

#include <string>

namespace kiosk {

struct GameTypeList {
  std::string index;  // game id
  std::string name;
  std::string path;
  std::string gamevideo;
  std::string bigpic;
  std::string doubles;  // category numbers separated by ":"; category 1 marks two-player games
  std::string smallpic;
  std::string tenantId;
  std::string tenantSecret;
  std::string gameId;
  std::string cloudChannel;
  std::string initialRes;
  std::string resolution;
  std::string startType;
  std::string smallgamevideo;
};

}  // namespace kiosk
