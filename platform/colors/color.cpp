#include "platform/colors/color.h"

#include <array>
#include <cstdint>

#include "platform/text/text_scan.h"

namespace crl {
namespace {

int HexValue(char16_t unit) {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
  if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
  return -1;
}

float FromByte(int byte) {
  return static_cast<float>(byte) / 255.0f;
}

// The clamp is written so that NaN lands on 0: converting NaN to an integer is undefined.
int ToByte(float component) {
  if (!(component > 0.0f)) component = 0.0f;
  if (component > 1.0f) component = 1.0f;
  return static_cast<int>(component * 255.0f + 0.5f);
}

void AppendHexByte(std::u16string& text, int byte) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  text += kDigits[(byte >> 4) & 0xF];
  text += kDigits[byte & 0xF];
}

}  // namespace

bool ParseHexColor(std::u16string_view text, Color& out) {
  text = platform::text_scan::TrimWhiteSpace(text);
  if (text.empty()) return false;
  if (text.front() == u'#') text.remove_prefix(1);
  const size_t length = text.size();
  if (length != 3 && length != 4 && length != 6 && length != 8) return false;

  std::array<int, 8> digits{};
  for (size_t i = 0; i < length; ++i) {
    digits[i] = HexValue(text[i]);
    if (digits[i] < 0) return false;
  }
  std::array<int, 4> bytes = {0, 0, 0, 255};
  const bool shortForm = length <= 4;
  const size_t channels = (length == 4 || length == 8) ? 4 : 3;
  for (size_t c = 0; c < channels; ++c) {
    bytes[c] = shortForm ? digits[c] * 17 : digits[2 * c] * 16 + digits[2 * c + 1];
  }
  out = Color{FromByte(bytes[0]), FromByte(bytes[1]), FromByte(bytes[2]), FromByte(bytes[3])};
  return true;
}

std::u16string FormatHexColor(const Color& color) {
  std::u16string text = u"#";
  AppendHexByte(text, ToByte(color.r));
  AppendHexByte(text, ToByte(color.g));
  AppendHexByte(text, ToByte(color.b));
  if (!(color.a >= 1.0f)) AppendHexByte(text, ToByte(color.a));
  return text;
}

}  // namespace crl
