#include "platform/text/c_locale.h"

namespace crl::platform {

locale_t ClassicCLocale() {
  static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return classic;
}

}  // namespace crl::platform
