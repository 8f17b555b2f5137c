#include "kiosk/GetMD5.h"

#include <iconv.h>
#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>

#include "kiosk/StringHelpers.h"

namespace kiosk {
namespace {

using Digest = std::array<unsigned char, 16>;

Digest Md5Of(std::string_view bytes) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  Digest digest{};
  unsigned int length = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 || length != digest.size()) {
    throw std::runtime_error("MD5 digest failed");
  }
  return digest;
}

std::string Hex(const Digest& digest, const char* digits) {
  std::string text;
  text.reserve(digest.size() * 2);
  for (unsigned char byte : digest) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0F]);
  }
  return text;
}

// UTF-8 to GB2312; nullopt when the code page is missing or a character has
// no GB2312 form (iconv reports EILSEQ) or the input is not valid UTF-8.
std::optional<std::string> ToGb2312(std::string_view utf8) {
  iconv_t cd = iconv_open("GB2312", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::unique_ptr<void, decltype(&iconv_close)> guard(cd, &iconv_close);

  std::string out(utf8.size() + 4, '\0');  // GB2312 never needs more bytes than UTF-8
  char* in_ptr = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1)) return std::nullopt;
  if (iconv(cd, nullptr, nullptr, &out_ptr, &out_left) == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

std::string GetMD5::HashSourceText(int graphicsDeviceID, std::string_view deviceUniqueIdentifier,
                                   int graphicsDeviceVendorID) {
  std::string text = std::to_string(graphicsDeviceID);
  text.append(deviceUniqueIdentifier);
  text.append(std::to_string(graphicsDeviceVendorID));
  return text;
}

std::string GetMD5::GetMD51(int graphicsDeviceID, std::string_view deviceUniqueIdentifier,
                            int graphicsDeviceVendorID) {
  return GetMD51(HashSourceText(graphicsDeviceID, deviceUniqueIdentifier, graphicsDeviceVendorID));
}

std::string GetMD5::GetMD51(std::string_view hashSourceText) {
  if (std::optional<std::string> gb2312 = ToGb2312(hashSourceText)) {
    return Hex(Md5Of(*gb2312), "0123456789abcdef");
  }
  // The id only has to be stable on one device, so a device without the code
  // page gets the UTF-8 digest (upper case, which tells the two paths apart).
  return GetMD5Hash(hashSourceText);
}

std::string GetMD5::GetMD5Hash(std::string_view text) { return Hex(Md5Of(text), "0123456789ABCDEF"); }

std::string GetMD5::RemoveSpecialCharacters(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    const bool keep = text::IsAsciiAlnum(c) || c == '_' || c == '.' || c == '-';
    if (keep) kept.push_back(c);
  }
  return kept;
}

}  // namespace kiosk
