#pragma once

#include <array>
#include <string_view>

namespace crl::platform {

// Format names as they stand on the clipboard. Other programs rely on them, so they never change.
inline constexpr std::string_view kUriListFormat = "text/uri-list";
// Written by GNOME's file manager and read by most others: "copy" or "cut", then one URI a line.
inline constexpr std::string_view kGnomeCopiedFilesFormat = "x-special/gnome-copied-files";
inline constexpr std::string_view kUtf8TextFormat = "text/plain;charset=utf-8";
// A whole BMP file, as programs publish an uncompressed bitmap.
inline constexpr std::string_view kBitmapFormat = "image/bmp";

struct ClipboardMediaFormat {
  std::string_view formatName;
  std::string_view mimeType;
  std::u16string_view fileName;
};

// Media payloads in order of preference: the first format present on the clipboard decides.
inline constexpr std::array<ClipboardMediaFormat, 13> kClipboardMediaFormats = {{
    {"image/svg+xml", "image/svg+xml", u"Clipboard.svg"},
    {"image/svg", "image/svg+xml", u"Clipboard.svg"},
    {"SVG", "image/svg+xml", u"Clipboard.svg"},
    {"application/x-lottie+json", "application/json", u"Clipboard.json"},
    {"application/json", "application/json", u"Clipboard.json"},
    {"video/mp4", "video/mp4", u"Clipboard.mp4"},
    {"video/quicktime", "video/quicktime", u"Clipboard.mov"},
    {"video/webm", "video/webm", u"Clipboard.webm"},
    {"video/x-msvideo", "video/x-msvideo", u"Clipboard.avi"},
    {"PNG", "image/png", u"Clipboard.png"},
    {"image/png", "image/png", u"Clipboard.png"},
    {"image/jpeg", "image/jpeg", u"Clipboard.jpg"},
    {"image/gif", "image/gif", u"Clipboard.gif"},
}};

inline constexpr std::u16string_view kBitmapFileName = u"Clipboard.bmp";
inline constexpr std::string_view kBitmapMimeType = "image/bmp";

}  // namespace crl::platform
