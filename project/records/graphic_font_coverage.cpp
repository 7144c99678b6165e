#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "project/records/graphic_definition.h"

namespace rhv::project {
namespace {

struct ScriptRanges {
  std::string_view tag;
  std::array<std::pair<std::uint32_t, std::uint32_t>, 5> ranges;  // unused slots are {1, 0}
};

constexpr std::pair<std::uint32_t, std::uint32_t> kNone{1, 0};

constexpr std::array<ScriptRanges, 6> kScripts{{
    {"Latn", {{{0x41, 0x5A}, {0x61, 0x7A}, {0xC0, 0x24F}, {0x300, 0x36F}, {0x1E00, 0x1EFF}}}},
    {"Cyrl", {{{0x400, 0x52F}, {0x2DE0, 0x2DFF}, {0xA640, 0xA69F}, kNone, kNone}}},
    {"Grek", {{{0x370, 0x3FF}, {0x1F00, 0x1FFF}, kNone, kNone, kNone}}},
    {"Hebr", {{{0x590, 0x5FF}, {0xFB1D, 0xFB4F}, kNone, kNone, kNone}}},
    {"Arab", {{{0x600, 0x6FF}, {0x750, 0x77F}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}, kNone}}},
    {"Zsym", {{{0x2580, 0x259F}, kNone, kNone, kNone, kNone}}},
}};

// Digits, spaces, ASCII and general punctuation and currency signs: every font is assumed to
// have them.
bool AssumedEverywhere(std::uint32_t cp) {
  return cp == 0x09 || cp == 0x0A || cp == 0x0D || (cp >= 0x20 && cp <= 0x40) ||
         (cp >= 0x5B && cp <= 0x60) || (cp >= 0x7B && cp <= 0x7E) ||
         (cp >= 0x2000 && cp <= 0x206F) || (cp >= 0x20A0 && cp <= 0x20CF);
}

}  // namespace

bool ScriptContains(std::string_view tag, std::uint32_t codePoint) {
  for (const ScriptRanges& script : kScripts) {
    if (script.tag != tag) continue;
    for (const auto& [low, high] : script.ranges) {
      if (codePoint >= low && codePoint <= high) return true;
    }
    return false;
  }
  return true;
}

bool GraphicFontAsset::DeclaresCoverage(std::u16string_view text, std::string* error) const {
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    }
    if (AssumedEverywhere(cp)) continue;
    bool covered = false;
    for (const std::string& script : supportedScripts)
      covered = covered || ScriptContains(script, cp);
    if (covered) continue;
    if (error != nullptr) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%04X", cp);
      *error = "The locked Graphic font does not declare coverage for U+" + std::string(digits) + ".";
    }
    return false;
  }
  return true;
}

}  // namespace rhv::project
