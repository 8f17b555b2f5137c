// Category buttons of the carousel screens, as plain records of the widgets a scene wires up.
//
//   kiosk::Game_switch tab{icon_image, highlight_image, label_text, tab_button};
//   panel->btnGameAll.push_back(tab);          // its position is its category number
//
// Lifetime and threading: the records only point at widgets of their scene and own nothing;
// they are valid as long as that scene is loaded. Main thread only, like the widgets.
#pragma once

namespace engine {
class Animation;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace kiosk {

// One button of the session panel's left category menu.
struct Game_switch {
  engine::ui::Image* img = nullptr;
  engine::ui::Image* BackgroundImg = nullptr;
  engine::ui::Text* txt1 = nullptr;
  engine::ui::Button* btn = nullptr;
};

// One item of the tab-strip effect.
struct newGame_switch {
  engine::ui::Image* img = nullptr;
  engine::ui::Image* yellowImg = nullptr;
  engine::ui::Image* BackgroundImg = nullptr;
  engine::Animation* animation = nullptr;
};

}  // namespace kiosk
