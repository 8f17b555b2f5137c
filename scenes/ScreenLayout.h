// Where the objects of each scene sit on a 1920 x 1080 screen, and how they look: canvases,
// rectangles, colours, fonts. The builders make the objects and wire them; the layout of a
// scene runs right after its builder and finds its objects by name, so that wiring and looks
// change apart.
//
//   engine.RegisterScene("Main", 4, [](Engine& e) { BuildMain(e); scenes::LayOutScene(e, "Main"); });
//
// Each screen is an overlay canvas of 1920 x 1080 units, stretched over whatever the screen is
// (a 1280 x 720 set-top box shows the same picture smaller). Sizes are chosen to be read from a
// few metres: body text 36 units and more (key hints and footers 30), headings 56 and more,
// codes 380 to 480 units square (each module several pixels wide, the quiet zone kept). Texts
// over pictures and videos stand on plates; dialogs have screens of their own over the rest.
// The layout adds the screens' fixed words itself (headings, captions, key hints). An object
// the builder did not make is left out.
//
// Lifetime and threading: main thread, inside a scene build (before the objects' creation
// notifications, so rectangles can still be added).
#pragma once

#include <string>

#include "engine/ui/color.h"

namespace engine {
class Engine;
}  // namespace engine

namespace scenes {

// The ground of every screen; the carousel's "Background" template has it too, so that its
// cross-fade on every change of tile shows nothing.
inline constexpr engine::Color kScreenGround{0.055f, 0.09f, 0.15f, 1};

void LayOutScene(engine::Engine& engine, const std::string& scene);

}  // namespace scenes
