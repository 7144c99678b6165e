#include "platform/text/char_class.h"

#include <wctype.h>

namespace crl::platform {
namespace {

// Made once and never freed: every thread may read it until the process ends.
locale_t UnicodeCtype() {
  static const locale_t ctype = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return ctype;
}

bool IsSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

// A mapping result is taken only when it is itself one ordinary unit; otherwise the unit
// stays as it was, so the text keeps its length and its pairs.
char16_t KeepWithinUnit(char16_t unit, wint_t mapped) {
  if (mapped > 0xFFFF || IsSurrogate(static_cast<char16_t>(mapped))) return unit;
  return static_cast<char16_t>(mapped);
}

}  // namespace

namespace char_class_detail {

char16_t LowerCaseUnitIn(locale_t ctype, char16_t unit) {
  if (unit < 0x80 || ctype == static_cast<locale_t>(0)) {
    return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
  }
  if (IsSurrogate(unit)) return unit;
  return KeepWithinUnit(unit, towlower_l(unit, ctype));
}

char16_t UpperCaseUnitIn(locale_t ctype, char16_t unit) {
  if (unit < 0x80 || ctype == static_cast<locale_t>(0)) {
    return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 32) : unit;
  }
  if (IsSurrogate(unit)) return unit;
  return KeepWithinUnit(unit, towupper_l(unit, ctype));
}

bool IsLetterOrDigitUnitIn(locale_t ctype, char16_t unit) {
  if (unit < 0x80 || ctype == static_cast<locale_t>(0)) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= u'0' && unit <= u'9');
  }
  if (IsSurrogate(unit)) return false;
  return iswalnum_l(unit, ctype) != 0;
}

}  // namespace char_class_detail

char16_t LowerCaseUnit(char16_t unit) {
  return char_class_detail::LowerCaseUnitIn(UnicodeCtype(), unit);
}

char16_t UpperCaseUnit(char16_t unit) {
  return char_class_detail::UpperCaseUnitIn(UnicodeCtype(), unit);
}

bool IsLetterOrDigitUnit(char16_t unit) {
  return char_class_detail::IsLetterOrDigitUnitIn(UnicodeCtype(), unit);
}

bool IsWhiteSpaceUnit(char16_t unit) {
  switch (unit) {
    case 0x0009:  // tab, line feed, line and form feed, carriage return
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:  // next line
    case 0x00A0:  // no-break space
    case 0x1680:  // Ogham space mark
    case 0x2028:  // line separator
    case 0x2029:  // paragraph separator
    case 0x202F:  // narrow no-break space
    case 0x205F:  // medium mathematical space
    case 0x3000:  // ideographic space
      return true;
    default:
      return unit >= 0x2000 && unit <= 0x200A;  // en quad to hair space
  }
}

bool CompareNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerCaseUnit(a[i]) != LowerCaseUnit(b[i])) return false;
  }
  return true;
}

}  // namespace crl::platform
