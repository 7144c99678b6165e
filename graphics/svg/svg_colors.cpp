#include "graphics/svg/svg_colors.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "graphics/svg/svg_numbers.h"
#include "graphics/svg/svg_picture.h"

namespace rhv::media {

namespace {

struct ColorKeyword {
  std::string_view name;
  std::uint32_t color;
};

// The colour keywords of SVG 1.1 (CSS Color Level 3's extended keywords) with their values.
constexpr ColorKeyword kColorKeywords[] = {
    {"aliceblue", SvgRgb(240, 248, 255)},
    {"antiquewhite", SvgRgb(250, 235, 215)},
    {"aqua", SvgRgb(0, 255, 255)},
    {"aquamarine", SvgRgb(127, 255, 212)},
    {"azure", SvgRgb(240, 255, 255)},
    {"beige", SvgRgb(245, 245, 220)},
    {"bisque", SvgRgb(255, 228, 196)},
    {"black", SvgRgb(0, 0, 0)},
    {"blanchedalmond", SvgRgb(255, 235, 205)},
    {"blue", SvgRgb(0, 0, 255)},
    {"blueviolet", SvgRgb(138, 43, 226)},
    {"brown", SvgRgb(165, 42, 42)},
    {"burlywood", SvgRgb(222, 184, 135)},
    {"cadetblue", SvgRgb(95, 158, 160)},
    {"chartreuse", SvgRgb(127, 255, 0)},
    {"chocolate", SvgRgb(210, 105, 30)},
    {"coral", SvgRgb(255, 127, 80)},
    {"cornflowerblue", SvgRgb(100, 149, 237)},
    {"cornsilk", SvgRgb(255, 248, 220)},
    {"crimson", SvgRgb(220, 20, 60)},
    {"cyan", SvgRgb(0, 255, 255)},
    {"darkblue", SvgRgb(0, 0, 139)},
    {"darkcyan", SvgRgb(0, 139, 139)},
    {"darkgoldenrod", SvgRgb(184, 134, 11)},
    {"darkgray", SvgRgb(169, 169, 169)},
    {"darkgreen", SvgRgb(0, 100, 0)},
    {"darkgrey", SvgRgb(169, 169, 169)},
    {"darkkhaki", SvgRgb(189, 183, 107)},
    {"darkmagenta", SvgRgb(139, 0, 139)},
    {"darkolivegreen", SvgRgb(85, 107, 47)},
    {"darkorange", SvgRgb(255, 140, 0)},
    {"darkorchid", SvgRgb(153, 50, 204)},
    {"darkred", SvgRgb(139, 0, 0)},
    {"darksalmon", SvgRgb(233, 150, 122)},
    {"darkseagreen", SvgRgb(143, 188, 143)},
    {"darkslateblue", SvgRgb(72, 61, 139)},
    {"darkslategray", SvgRgb(47, 79, 79)},
    {"darkslategrey", SvgRgb(47, 79, 79)},
    {"darkturquoise", SvgRgb(0, 206, 209)},
    {"darkviolet", SvgRgb(148, 0, 211)},
    {"deeppink", SvgRgb(255, 20, 147)},
    {"deepskyblue", SvgRgb(0, 191, 255)},
    {"dimgray", SvgRgb(105, 105, 105)},
    {"dimgrey", SvgRgb(105, 105, 105)},
    {"dodgerblue", SvgRgb(30, 144, 255)},
    {"firebrick", SvgRgb(178, 34, 34)},
    {"floralwhite", SvgRgb(255, 250, 240)},
    {"forestgreen", SvgRgb(34, 139, 34)},
    {"fuchsia", SvgRgb(255, 0, 255)},
    {"gainsboro", SvgRgb(220, 220, 220)},
    {"ghostwhite", SvgRgb(248, 248, 255)},
    {"gold", SvgRgb(255, 215, 0)},
    {"goldenrod", SvgRgb(218, 165, 32)},
    {"gray", SvgRgb(128, 128, 128)},
    {"grey", SvgRgb(128, 128, 128)},
    {"green", SvgRgb(0, 128, 0)},
    {"greenyellow", SvgRgb(173, 255, 47)},
    {"honeydew", SvgRgb(240, 255, 240)},
    {"hotpink", SvgRgb(255, 105, 180)},
    {"indianred", SvgRgb(205, 92, 92)},
    {"indigo", SvgRgb(75, 0, 130)},
    {"ivory", SvgRgb(255, 255, 240)},
    {"khaki", SvgRgb(240, 230, 140)},
    {"lavender", SvgRgb(230, 230, 250)},
    {"lavenderblush", SvgRgb(255, 240, 245)},
    {"lawngreen", SvgRgb(124, 252, 0)},
    {"lemonchiffon", SvgRgb(255, 250, 205)},
    {"lightblue", SvgRgb(173, 216, 230)},
    {"lightcoral", SvgRgb(240, 128, 128)},
    {"lightcyan", SvgRgb(224, 255, 255)},
    {"lightgoldenrodyellow", SvgRgb(250, 250, 210)},
    {"lightgray", SvgRgb(211, 211, 211)},
    {"lightgreen", SvgRgb(144, 238, 144)},
    {"lightgrey", SvgRgb(211, 211, 211)},
    {"lightpink", SvgRgb(255, 182, 193)},
    {"lightsalmon", SvgRgb(255, 160, 122)},
    {"lightseagreen", SvgRgb(32, 178, 170)},
    {"lightskyblue", SvgRgb(135, 206, 250)},
    {"lightslategray", SvgRgb(119, 136, 153)},
    {"lightslategrey", SvgRgb(119, 136, 153)},
    {"lightsteelblue", SvgRgb(176, 196, 222)},
    {"lightyellow", SvgRgb(255, 255, 224)},
    {"lime", SvgRgb(0, 255, 0)},
    {"limegreen", SvgRgb(50, 205, 50)},
    {"linen", SvgRgb(250, 240, 230)},
    {"magenta", SvgRgb(255, 0, 255)},
    {"maroon", SvgRgb(128, 0, 0)},
    {"mediumaquamarine", SvgRgb(102, 205, 170)},
    {"mediumblue", SvgRgb(0, 0, 205)},
    {"mediumorchid", SvgRgb(186, 85, 211)},
    {"mediumpurple", SvgRgb(147, 112, 219)},
    {"mediumseagreen", SvgRgb(60, 179, 113)},
    {"mediumslateblue", SvgRgb(123, 104, 238)},
    {"mediumspringgreen", SvgRgb(0, 250, 154)},
    {"mediumturquoise", SvgRgb(72, 209, 204)},
    {"mediumvioletred", SvgRgb(199, 21, 133)},
    {"midnightblue", SvgRgb(25, 25, 112)},
    {"mintcream", SvgRgb(245, 255, 250)},
    {"mistyrose", SvgRgb(255, 228, 225)},
    {"moccasin", SvgRgb(255, 228, 181)},
    {"navajowhite", SvgRgb(255, 222, 173)},
    {"navy", SvgRgb(0, 0, 128)},
    {"oldlace", SvgRgb(253, 245, 230)},
    {"olive", SvgRgb(128, 128, 0)},
    {"olivedrab", SvgRgb(107, 142, 35)},
    {"orange", SvgRgb(255, 165, 0)},
    {"orangered", SvgRgb(255, 69, 0)},
    {"orchid", SvgRgb(218, 112, 214)},
    {"palegoldenrod", SvgRgb(238, 232, 170)},
    {"palegreen", SvgRgb(152, 251, 152)},
    {"paleturquoise", SvgRgb(175, 238, 238)},
    {"palevioletred", SvgRgb(219, 112, 147)},
    {"papayawhip", SvgRgb(255, 239, 213)},
    {"peachpuff", SvgRgb(255, 218, 185)},
    {"peru", SvgRgb(205, 133, 63)},
    {"pink", SvgRgb(255, 192, 203)},
    {"plum", SvgRgb(221, 160, 221)},
    {"powderblue", SvgRgb(176, 224, 230)},
    {"purple", SvgRgb(128, 0, 128)},
    {"red", SvgRgb(255, 0, 0)},
    {"rosybrown", SvgRgb(188, 143, 143)},
    {"royalblue", SvgRgb(65, 105, 225)},
    {"saddlebrown", SvgRgb(139, 69, 19)},
    {"salmon", SvgRgb(250, 128, 114)},
    {"sandybrown", SvgRgb(244, 164, 96)},
    {"seagreen", SvgRgb(46, 139, 87)},
    {"seashell", SvgRgb(255, 245, 238)},
    {"sienna", SvgRgb(160, 82, 45)},
    {"silver", SvgRgb(192, 192, 192)},
    {"skyblue", SvgRgb(135, 206, 235)},
    {"slateblue", SvgRgb(106, 90, 205)},
    {"slategray", SvgRgb(112, 128, 144)},
    {"slategrey", SvgRgb(112, 128, 144)},
    {"snow", SvgRgb(255, 250, 250)},
    {"springgreen", SvgRgb(0, 255, 127)},
    {"steelblue", SvgRgb(70, 130, 180)},
    {"tan", SvgRgb(210, 180, 140)},
    {"teal", SvgRgb(0, 128, 128)},
    {"thistle", SvgRgb(216, 191, 216)},
    {"tomato", SvgRgb(255, 99, 71)},
    {"turquoise", SvgRgb(64, 224, 208)},
    {"violet", SvgRgb(238, 130, 238)},
    {"wheat", SvgRgb(245, 222, 179)},
    {"white", SvgRgb(255, 255, 255)},
    {"whitesmoke", SvgRgb(245, 245, 245)},
    {"yellow", SvgRgb(255, 255, 0)},
    {"yellowgreen", SvgRgb(154, 205, 50)},
};

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::uint32_t HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  return static_cast<std::uint32_t>(c - 'A' + 10);
}

// Six digits give two per component; otherwise three digits give one each (so "#abcd" reads
// as "#abc").
std::uint32_t ParseHexColor(std::string_view digits) {
  const auto allHex = [&](std::size_t count) {
    return digits.size() >= count &&
           std::all_of(digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(count),
                       IsHexDigit);
  };
  if (allHex(6)) {
    return SvgRgb(HexValue(digits[0]) * 16 + HexValue(digits[1]),
                  HexValue(digits[2]) * 16 + HexValue(digits[3]),
                  HexValue(digits[4]) * 16 + HexValue(digits[5]));
  }
  if (allHex(3)) {
    return SvgRgb(HexValue(digits[0]) * 17, HexValue(digits[1]) * 17, HexValue(digits[2]) * 17);
  }
  return kSvgGrey;
}

bool IsColorSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void SkipColorSpace(std::string_view text, std::size_t& at) {
  while (at < text.size() && IsColorSpace(text[at])) ++at;
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Three unsigned integers separated by "," with optional white space; what follows the third
// does not matter.
bool ParseIntegerRgb(std::string_view args, std::uint32_t& color) {
  std::uint32_t values[3] = {};
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    SkipColorSpace(args, at);
    if (at >= args.size() || !IsDecimalDigit(args[at])) return false;
    std::uint64_t value = 0;
    while (at < args.size() && IsDecimalDigit(args[at])) {
      value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(args[at] - '0'), 255);
      ++at;
    }
    values[i] = static_cast<std::uint32_t>(value);
    if (i == 2) break;
    SkipColorSpace(args, at);
    if (at >= args.size() || args[at] != ',') return false;
    ++at;
  }
  color = SvgRgb(values[0], values[1], values[2]);
  return true;
}

bool ParsePercentRgb(std::string_view args, std::uint32_t& color) {
  constexpr char kDelimiters[3] = {',', ',', ')'};
  std::uint32_t values[3] = {};
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    SkipColorSpace(args, at);
    if (at < args.size() && args[at] == '+') ++at;
    const std::size_t start = at;
    while (at < args.size() && IsDecimalDigit(args[at])) ++at;
    if (at < args.size() && args[at] == '.') {
      ++at;
      if (at >= args.size() || !IsDecimalDigit(args[at])) return false;
      while (at < args.size() && IsDecimalDigit(args[at])) ++at;
    }
    const double percent = LeadingSvgNumber(args.substr(start, at - start));
    if (at >= args.size() || args[at] != '%') return false;
    ++at;
    SkipColorSpace(args, at);
    if (at >= args.size() || args[at] != kDelimiters[i]) return false;
    ++at;
    values[i] = static_cast<std::uint32_t>(std::min(std::round(percent * 2.55), 255.0));
  }
  color = SvgRgb(values[0], values[1], values[2]);
  return true;
}

}  // namespace

std::uint32_t ParseSvgColor(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  if (text.starts_with('#')) return ParseHexColor(text.substr(1));
  if (text.starts_with("rgb(")) {
    std::uint32_t color = kSvgGrey;
    if (ParseIntegerRgb(text.substr(4), color)) return color;
    if (ParsePercentRgb(text.substr(4), color)) return color;
    return kSvgGrey;
  }
  for (const ColorKeyword& keyword : kColorKeywords) {
    if (keyword.name == text) return keyword.color;
  }
  return kSvgGrey;
}

std::size_t SvgColorKeywordCount() { return std::size(kColorKeywords); }

}  // namespace rhv::media
