// What the desktop says about DPI, double clicks and animations: the resource database, the
// XSETTINGS manager and its changes, and the environment's overrides for tests.

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

#include "ui/theme/ui_scale.h"
#include "ui/window/x11_backend.h"
#include "ui/window/x11_property.h"
#include "ui/window/x11_window.h"
#include "ui/window/xsettings.h"

namespace crl::ui {

void X11Backend::WatchDesktopSettings(int screenNumber) {
  const std::string name = "_XSETTINGS_S" + std::to_string(screenNumber);
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, Atom(name.c_str())), nullptr);
  settingsOwner_ = owner ? owner->owner : 0;
  std::free(owner);
  if (settingsOwner_ == 0) return;
  // Changes of the settings arrive as property changes of the manager's window.
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection_, settingsOwner_, XCB_CW_EVENT_MASK, &mask);
  ReadDesktopSettings(false);
}

void X11Backend::ReadDesktopSettings(bool announce) {
  const std::string bytes = ReadX11Property(connection_, settingsOwner_, Atom("_XSETTINGS_SETTINGS"),
                                         XCB_GET_PROPERTY_TYPE_ANY);
  const auto parsed = ParseXSettings(bytes);
  if (!parsed) return;
  const DesktopSettings d = DesktopSettingsFrom(*parsed);
  if (d.doubleClickMs) doubleClickMs_ = *d.doubleClickMs;
  if (d.animations) SetAnimationsEnabled(*d.animations);
  if (d.dpi && *d.dpi != dpi_) {
    dpi_ = *d.dpi;
    // A change of the desktop's DPI is a DPI change of every window.
    if (announce) {
      for (auto& [id, w] : windows_) {
        NativeEvent ev;
        ev.message = kMsgDpiChanged;
        ev.dpi = dpi_;
        w->Send(ev);
      }
    }
  }
}
void X11Backend::ReadDpi() {
  // Xft.dpi from the resource database of the root window.
  const std::string resources =
      ReadX11Property(connection_, root_, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING);
  const size_t at = resources.find("Xft.dpi:");
  if (at != std::string::npos) {
    const float value = std::strtof(resources.c_str() + at + 8, nullptr);
    if (value >= 48 && value <= 960) dpi_ = value;
  }
}

void X11Backend::ReadDoubleClickTime() {
  const char* env = std::getenv("CRL_DOUBLE_CLICK_MS");
  if (env && *env) {
    const long v = std::strtol(env, nullptr, 10);
    if (v > 0 && v < 5000) doubleClickMs_ = static_cast<uint32_t>(v);
  }
}
}  // namespace crl::ui
