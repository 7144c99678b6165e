#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace crl::ui::testing {

// A window's pixels as the display shows them, 0x00RRGGBB row by row, read on a connection of the
// test's own (the window's connection belongs to the code under test); empty when they cannot be
// read.
inline std::vector<uint32_t> ReadWindowPixels(const std::string& display, uint32_t window,
                                              uint16_t width, uint16_t height) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  std::vector<uint32_t> out;
  if (xcb_get_image_reply_t* image = xcb_get_image_reply(
          c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u),
          nullptr)) {
    const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
    for (int i = 0; i < width * height; ++i)
      out.push_back(data[i] & 0xFFFFFF);
    std::free(image);
  }
  xcb_disconnect(c);
  return out;
}

}  // namespace crl::ui::testing
