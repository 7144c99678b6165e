#include "catalog/color_tags/color_tag_names.h"

namespace rhv::project {
namespace {

constexpr ColorTagSpelling kMatrixNames[] = {
    {0, "auto"}, {1, "rgb"}, {2, "bt601"}, {3, "bt709"}, {4, "bt2020"},
};
constexpr ColorTagSpelling kRangeNames[] = {
    {0, "auto"},
    {1, "limited"},
    {2, "full"},
};
constexpr ColorTagSpelling kTransferNames[] = {
    {0, "auto"}, {1, "srgb"}, {2, "bt1886"}, {3, "gamma22"}, {4, "linear"}, {5, "pq"}, {6, "hlg"},
};
constexpr ColorTagSpelling kPrimariesNames[] = {
    {0, "auto"}, {1, "bt601"}, {2, "bt709"}, {3, "bt2020"}, {4, "dcip3"},
};

constexpr ColorTagSpelling kMatrixAliases[] = {
    {2, "601"}, {2, "smpte170m"}, {3, "709"}, {4, "2020"}, {4, "bt2020nc"},
};
constexpr ColorTagSpelling kRangeAliases[] = {
    {1, "tv"},
    {1, "mpeg"},
    {2, "pc"},
    {2, "jpeg"},
};
// BT.709 material is tagged with the BT.709 curve, which displays as BT.1886.
constexpr ColorTagSpelling kTransferAliases[] = {
    {2, "1886"}, {2, "bt709"}, {3, "2.2"}, {5, "smpte2084"}, {6, "arib-std-b67"},
};
// sRGB shares the BT.709 primaries.
constexpr ColorTagSpelling kPrimariesAliases[] = {
    {1, "601"},  {1, "smpte170m"}, {2, "709"},        {2, "srgb"},
    {3, "2020"}, {4, "p3"},        {4, "display-p3"},
};

template <std::size_t N>
std::string_view NameOf(const ColorTagSpelling (&names)[N], int value) {
  const auto byte = static_cast<std::uint8_t>(value & 0xFF);
  for (const ColorTagSpelling& entry : names) {
    if (entry.value == byte) return entry.text;
  }
  return names[0].text;
}

template <std::size_t N, std::size_t M>
bool ParseTag(const ColorTagSpelling (&names)[N], const ColorTagSpelling (&aliases)[M],
              const char* text, std::uint8_t* out) {
  if (text == nullptr) return false;
  const std::string_view wanted(text);
  for (std::span<const ColorTagSpelling> table :
       {std::span<const ColorTagSpelling>(names), std::span<const ColorTagSpelling>(aliases)}) {
    for (const ColorTagSpelling& entry : table) {
      if (entry.text == wanted) {
        if (out != nullptr) *out = entry.value;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::span<const ColorTagSpelling> ColorMatrixNames() {
  return kMatrixNames;
}
std::span<const ColorTagSpelling> ColorRangeNames() {
  return kRangeNames;
}
std::span<const ColorTagSpelling> ColorTransferNames() {
  return kTransferNames;
}
std::span<const ColorTagSpelling> ColorPrimariesNames() {
  return kPrimariesNames;
}
std::span<const ColorTagSpelling> ColorMatrixAliases() {
  return kMatrixAliases;
}
std::span<const ColorTagSpelling> ColorRangeAliases() {
  return kRangeAliases;
}
std::span<const ColorTagSpelling> ColorTransferAliases() {
  return kTransferAliases;
}
std::span<const ColorTagSpelling> ColorPrimariesAliases() {
  return kPrimariesAliases;
}

std::string_view ColorMatrixName(int value) {
  return NameOf(kMatrixNames, value);
}
std::string_view ColorRangeName(int value) {
  return NameOf(kRangeNames, value);
}
std::string_view ColorTransferName(int value) {
  return NameOf(kTransferNames, value);
}
std::string_view ColorPrimariesName(int value) {
  return NameOf(kPrimariesNames, value);
}

std::string_view BlendSpaceName(std::uint8_t gamma) {
  return gamma == 1 ? "gamma" : "linear";
}

bool ParseColorMatrix(const char* text, std::uint8_t* out) {
  return ParseTag(kMatrixNames, kMatrixAliases, text, out);
}

bool ParseColorRange(const char* text, std::uint8_t* out) {
  return ParseTag(kRangeNames, kRangeAliases, text, out);
}

bool ParseColorTransfer(const char* text, std::uint8_t* out) {
  return ParseTag(kTransferNames, kTransferAliases, text, out);
}

bool ParseColorPrimaries(const char* text, std::uint8_t* out) {
  return ParseTag(kPrimariesNames, kPrimariesAliases, text, out);
}

bool ParseBlendSpace(const char* text, bool* out) {
  if (text == nullptr) return false;
  const std::string_view wanted(text);
  if (wanted != "linear" && wanted != "gamma") return false;
  if (out != nullptr) *out = wanted == "gamma";
  return true;
}

}  // namespace rhv::project
