#pragma once

namespace crl::ui {

// Makes the tracked menu session the window layer's context menus, drop-down lists and
// menu-bar menus: each runs as a nested loop of the message pump with the menu's first window
// holding the pointer and keyboard. While one runs, another is refused (its dismissal still
// fires), as a second tracked menu would be.
void InstallMenuPresenters();

}  // namespace crl::ui
