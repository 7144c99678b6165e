#include "ui/window/x11_property.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace crl::ui {

std::string ReadX11Property(xcb_connection_t* c, uint32_t window, uint32_t property,
                            uint32_t type) {
  auto cookie = xcb_get_property(c, 0, window, property, type, 0, 1 << 20);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
  if (!reply) return {};
  std::string out(static_cast<const char*>(xcb_get_property_value(reply)),
                  static_cast<size_t>(xcb_get_property_value_length(reply)));
  std::free(reply);
  return out;
}

}  // namespace crl::ui
