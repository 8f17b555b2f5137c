// File-name rules of the media caches and the video header test.
//
//   std::string name = kiosk::media_names::CacheFileName(url);       // lookups
//   std::string stored = kiosk::media_names::VideoCacheFileName(url); // downloads
//   bool playable = kiosk::media_names::IsVideoFile(first_bytes);
//
// Pure functions, no state; safe on any thread. The two name rules differ on
// purpose (case of the extension, queries, ".mp4" default) and agree for a
// URL without "?" that ends in a lower-case extension; stored files rely on both.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kiosk::media_names {

// "." followed by the run of ASCII letters and digits that ends the text, as
// written; "" when the text does not end that way (a query after it included).
std::string GetFileExtension(std::string_view text);

// Name under which the media queue, the attract playlist and the carousel look
// for a cached video: the filtered URL followed by GetFileExtension(url).
// "https://h/v/clip-01.mp4" gives "httpshvclip-01.mp4.mp4".
std::string CacheFileName(std::string_view url);

// Extension of a downloaded video: the first "." + letters/digits that is
// followed by the end of the URL or by "?", in lower case; ".mp4" otherwise.
std::string VideoCacheExtension(std::string_view url);

// Name under which the video download cache stores a URL's video.
std::string VideoCacheFileName(std::string_view url);

// True when the first bytes of a file (at least 16) show an ISO base media
// ("ftyp"/"moov" at offset 4), Matroska/WebM or AVI container. An empty span
// stands for "no header read".
bool IsVideoFile(std::span<const std::uint8_t> header);

// Names a server must never choose for a media file, because the kiosk keeps its own files and
// folders under them in the persistent data folder: the crash log and its previous copy, the
// engine's folder, the temporary video folder and update packages (any ".apk"). Letter case is
// ignored, since a data folder on a case-insensitive file system would give the same file.
bool IsKioskOwnFileName(std::string_view name);

// Whether a file name ends in an extension of the other media kind: a picture must not take a
// video's name, nor a video a picture's (case ignored).
bool HasVideoExtension(std::string_view name);
bool HasPictureExtension(std::string_view name);

}  // namespace kiosk::media_names
