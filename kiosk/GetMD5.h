// Device hash and the character filter shared by the media cache names.
//
//   std::string id = kiosk::GetMD5::GetMD51(gpuDeviceId, uniqueIdentifier, gpuVendorId);
//   std::string stem = kiosk::GetMD5::RemoveSpecialCharacters(url);
//
// Every member is static and keeps no state; safe to call from any thread.
// Caching the id across calls and runs is the session object's job.
#pragma once

#include <string>
#include <string_view>

namespace kiosk {

class GetMD5 {
 public:
  GetMD5() = delete;

  // The text the device id is hashed from: the graphics device id, the unique
  // identifier and the graphics vendor id, joined without separators.
  static std::string HashSourceText(int graphicsDeviceID, std::string_view deviceUniqueIdentifier,
                                    int graphicsDeviceVendorID);

  // Freshly computed device id (no caching): lower-case hex MD5 of the source
  // text encoded as GB2312; when that encoding fails (code page missing, or a
  // character outside it), GetMD5Hash of the same text. Never throws for
  // encoding reasons.
  static std::string GetMD51(int graphicsDeviceID, std::string_view deviceUniqueIdentifier,
                             int graphicsDeviceVendorID);

  // Same as above for an already built source text (UTF-8).
  static std::string GetMD51(std::string_view hashSourceText);

  // 32 upper-case hex digits: MD5 of the text's bytes (UTF-8).
  static std::string GetMD5Hash(std::string_view text);

  // The text without every character outside [a-zA-Z0-9_.-]. Works on bytes,
  // so every byte of a multi-byte UTF-8 character goes too.
  static std::string RemoveSpecialCharacters(std::string_view text);
};

}  // namespace kiosk
