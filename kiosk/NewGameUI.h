// The tab-strip look: styles a row of tab buttons once, with item 2 selected.
//
//   // scene builder, inside a CreationBatch so the list is set before creation
//   auto* strip = object->AddComponent<kiosk::NewGameUI>();
//   strip->btnGameAll.push_back(kiosk::newGame_switch{icon, mark, background, pulse});
//   ...                                   // item 0 keeps the look the scene gave it
//   strip->SetSelectIndex(3);             // the selected item: dark, yellow, mark shown, pulsing
//
// On its first frame it sets up items 1 to n - 1 (mark hidden, background dark, picture white)
// and then selects item 2 (the others get the muted background and their animations stopped).
// Item 0 is never touched.
//
// Lifetime and threading: a scene component, main thread only; the records point at widgets of
// its own scene. Nothing is scheduled.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/color.h"
#include "engine/core/component.h"
#include "kiosk/GameSwitch.h"

namespace kiosk {

class NewGameUI : public engine::Component {
 public:
  static constexpr engine::Color kDark{30 / 255.0f, 37 / 255.0f, 55 / 255.0f, 1.0f};
  static constexpr engine::Color kMuted{37 / 255.0f, 42 / 255.0f, 61 / 255.0f, 1.0f};
  static constexpr engine::Color kYellow{1.0f, 235 / 255.0f, 4 / 255.0f, 1.0f};
  static constexpr engine::Color kWhite = engine::Color::White();
  static constexpr int kFirstSelected = 2;

  std::vector<newGame_switch> btnGameAll;

  // Items 1 to n - 1: mark hidden, background dark, picture white.
  void InitNewGame_switch();
  // Items 1 to n - 1: the one at `index` gets the selected look and its animation plays; the
  // others get the plain look and their animations stop.
  void SetSelectIndex(int index);

  void OnFirstFrame() override;
  std::string DescribeFields() const override;
};

}  // namespace kiosk
