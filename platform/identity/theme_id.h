#pragma once

#include <string>

// The theme belongs to the interface toolkit, which sets it; it is kept down here because crash
// and diagnostics reports below the interface print it.
namespace crl::ui {

// The id of the theme preset in use ("default" until the interface applies a theme). The
// interface changes it on its own thread; reports only copy it.
std::string& CurrentThemeId();

}  // namespace crl::ui
