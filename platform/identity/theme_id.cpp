#include "platform/identity/theme_id.h"

namespace crl::ui {

std::string& CurrentThemeId() {
  // Never destroyed: a crash report written while static objects are torn down still reads it.
  static std::string* const themeId = new std::string("default");
  return *themeId;
}

}  // namespace crl::ui
