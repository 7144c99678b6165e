#include "platform/text/byte_size_text.h"

#include <cstdio>

#include "platform/text/text_conversion.h"

namespace rhv::app {
namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = kKiB * 1024;
constexpr std::uint64_t kGiB = kMiB * 1024;
constexpr std::uint64_t kTiB = kGiB * 1024;

std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Printed(const char* format, unsigned long long value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string FormatByteSizeUtf8(std::uint64_t bytes, bool precise) {
  const auto whole = static_cast<unsigned long long>(bytes);
  const auto scaled = [bytes](std::uint64_t unit) {
    return static_cast<double>(bytes) / static_cast<double>(unit);
  };
  if (bytes < kKiB) return Printed("%llu B", whole);
  if (bytes < kMiB) {
    return precise ? Printed("%.1f KB", scaled(kKiB)) : Printed("%llu KB", whole / kKiB);
  }
  if (bytes < kGiB) {
    return precise ? Printed("%.2f MB", scaled(kMiB)) : Printed("%llu MB", whole / kMiB);
  }
  if (bytes < kTiB) return Printed(precise ? "%.2f GB" : "%.1f GB", scaled(kGiB));
  return Printed(precise ? "%.2f TB" : "%.1f TB", scaled(kTiB));
}

std::u16string FormatByteSize(std::uint64_t bytes, bool precise) {
  return crl::platform::WidenText(FormatByteSizeUtf8(bytes, precise));
}

}  // namespace rhv::app
