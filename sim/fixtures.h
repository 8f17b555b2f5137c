// Small valid media files embedded in the simulator, so that it serves real
// pictures and a real video without anything on disk.
//
//   media.AddBytes("/media/preview.mp4", std::string(sim::TinyMp4()), {});
//
// The bytes live in static storage for the whole process; the views never
// dangle and may be read from any thread. The source files and the script that
// embeds them are in sim/fixtures/.
#pragma once

#include <string_view>

namespace sim {

// A 1 s, 64 x 36, 10 frame/s H.264 MP4 with its index at the front.
std::string_view TinyMp4();
// A 3 s clip of about 11 KB: large enough for the attract screen.
std::string_view AttractMp4();
// A 32 x 32 RGB PNG (the lavfi test pattern).
std::string_view PicturePng();
// The same picture as a baseline JPEG.
std::string_view PictureJpg();

}  // namespace sim
