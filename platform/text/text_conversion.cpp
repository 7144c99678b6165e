#include "platform/text/text_conversion.h"

#include <cstdint>

namespace crl::platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Length and initial value bits of a UTF-8 sequence from its lead byte; 0 for a byte that
// cannot start a sequence.
int SequenceLength(unsigned char lead, uint32_t& value) {
  if (lead < 0x80) {
    value = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    value = lead & 0x1F;
    return 2;
  }
  if ((lead & 0xF0) == 0xE0) {
    value = lead & 0x0F;
    return 3;
  }
  if ((lead & 0xF8) == 0xF0) {
    value = lead & 0x07;
    return 4;
  }
  return 0;
}

bool IsAcceptedScalar(uint32_t value, int length) {
  static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[length]) return false;
  return value <= 0xD7FF || (value >= 0xE000 && value <= 0x10FFFF);
}

// Writes the UTF-8 form of `cp` at `out` and returns the position after it (1 to 4 bytes).
char* PutUtf8(char* out, uint32_t cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace

std::u16string WidenText(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  const size_t size = utf8.size();
  size_t pos = 0;
  while (pos < size) {
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    if (lead < 0x80) {  // ASCII fast path
      out.push_back(static_cast<char16_t>(lead));
      ++pos;
      continue;
    }
    uint32_t value = 0;
    const int length = SequenceLength(lead, value);
    bool valid = length > 0 && size - pos >= static_cast<size_t>(length);
    for (int i = 1; valid && i < length; ++i) {
      const auto next = static_cast<unsigned char>(utf8[pos + i]);
      if ((next & 0xC0) != 0x80) {
        valid = false;
      } else {
        value = (value << 6) | (next & 0x3F);
      }
    }
    if (!valid || !IsAcceptedScalar(value, length)) {
      // One replacement per bad lead byte; the following bytes are judged again as leads.
      out.push_back(kReplacement);
      ++pos;
      continue;
    }
    if (value <= 0xFFFF) {
      out.push_back(static_cast<char16_t>(value));
    } else {
      const uint32_t offset = value - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    }
    pos += static_cast<size_t>(length);
  }
  return out;
}

std::string NarrowText(std::u16string_view utf16) {
  // No unit becomes more than 3 bytes (a surrogate pair, two units, becomes 4), so the bytes are
  // written straight into room made once: reports of many megabytes convert in one pass.
  const size_t size = utf16.size();
  std::string out(size * 3, '\0');
  char* const begin = out.data();
  char* end = begin;
  for (size_t i = 0; i < size; ++i) {
    const uint32_t unit = utf16[i];
    uint32_t cp = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 < size && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
        ++i;
      } else {
        cp = kReplacement;  // the unit after a lone high surrogate is converted on its own
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      cp = kReplacement;
    }
    end = PutUtf8(end, cp);
  }
  out.resize(static_cast<size_t>(end - begin));
  return out;
}

}  // namespace crl::platform
