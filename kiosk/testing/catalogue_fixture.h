// Catalogue answers for tests: N games with every key the kiosk reads.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kiosk::testing {

// Game i belongs to the categories in `doubles` (default "i % 13").
inline nlohmann::json GameJson(int i, std::string doubles = {}) {
  // An empty string counts as not given; game 14 then gets "1", since 14 % 13 is 1.
  if (doubles.empty()) doubles = std::to_string(i % 13);
  // Every value is a string, numbers included. Game 3 has the id "1003" but the gameId "3", so a
  // test can tell the two apart.
  return {{"id", std::to_string(1000 + i)},
          {"path", "com.example.game" + std::to_string(i)},
          {"gamevideo", "https://media.test/v/full" + std::to_string(i) + ".mp4"},
          {"name", "Game " + std::to_string(i)},
          {"bigpic", "Title " + std::to_string(i)},
          {"doubles", doubles},
          {"smallpic", "pic" + std::to_string(i) + ".png"},
          {"tenantId", "tenant"},
          {"tenantSecret", "secret"},
          {"gameId", std::to_string(i)},
          {"cloudChannel", "ch"},
          {"initialRes", "720"},
          {"resolution", "1080"},
          {"starttype", "1"},
          {"smallgamevideo", "https://media.test/v/short" + std::to_string(i) + ".mp4"}};
}

inline nlohmann::json CatalogueJson(int games) {
  // Made as an array from the start, so zero games give an empty array and not null.
  nlohmann::json array = nlohmann::json::array();
  for (int i = 0; i < games; ++i) array.push_back(GameJson(i));
  // Only the first entry carries these keys, so code that needs them has to read index 0; an empty
  // catalogue has no such entry to write to.
  if (games > 0) {
    array[0]["videopath"] = "";
    array[0]["deviceId"] = "1001";
    array[0]["tel"] = "400-800-1234";
    array[0]["appid"] = "wx";
    array[0]["process"] = "1";
  }
  return array;
}

}  // namespace kiosk::testing
