#include "engine/media/qr_code.h"

#include <fmt/format.h>
#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/core/log.h"

namespace engine {

namespace {

struct QrCodeFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

constexpr Rgba8 kDark{0, 0, 0, 255};
constexpr Rgba8 kLight{255, 255, 255, 255};

}  // namespace

std::optional<Texture> QrCode::Encode(std::string_view text, int width, int height) {
  if (width <= 0 || height <= 0 || width > Texture::kMaxSide || height > Texture::kMaxSide) {
    Log::Error(fmt::format("QR code: cannot draw into {} x {} pixels", width, height));
    return std::nullopt;
  }
  errno = 0;
  // Version 0 lets the library pick the smallest symbol that holds the bytes.
  std::unique_ptr<QRcode, QrCodeFree> code(
      QRcode_encodeData(static_cast<int>(text.size()),
                        reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M));
  if (code == nullptr) {
    const int error = errno;
    Log::Error(fmt::format("QR code: cannot encode {} bytes: {}", text.size(),
                           error == ERANGE ? "too long for a QR code" : std::strerror(error)));
    return std::nullopt;
  }

  const int modules = code->width + 2 * kQuietZoneModules;
  if (width < modules || height < modules) {
    // Fewer pixels than modules would drop modules and give a code no phone can read.
    Log::Error(
        fmt::format("QR code: {} modules do not fit into {} x {} pixels", modules, width, height));
    return std::nullopt;
  }

  Texture texture(width, height, "QR code");
  texture.Fill(kLight);
  for (int y = 0; y < height; ++y) {
    const int my = y * modules / height - kQuietZoneModules;
    if (my < 0 || my >= code->width) continue;
    for (int x = 0; x < width; ++x) {
      const int mx = x * modules / width - kQuietZoneModules;
      if (mx < 0 || mx >= code->width) continue;
      // Bit 0 of each module byte is set for a dark module; the other bits only describe it.
      if (code->data[my * code->width + mx] & 1) texture.SetPixel(x, y, kDark);
    }
  }
  return texture;
}

}  // namespace engine
