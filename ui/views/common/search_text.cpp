#include "ui/views/common/search_text.h"

#include "platform/text/char_class.h"

namespace crl::ui {

std::u16string ToLowerCopy(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = platform::LowerCaseUnit(c);
  return out;
}

const char kSearchIconSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"white\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<circle cx=\"11\" cy=\"11\" r=\"8\"/><line x1=\"21\" y1=\"21\" x2=\"16.7\" y2=\"16.7\"/></svg>";

}  // namespace crl::ui
