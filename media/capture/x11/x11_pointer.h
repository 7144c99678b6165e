#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "media/capture/x11/pointer_shape.h"

namespace rhv::media::capture {

// The pointer as XFixes describes it: its place on the screen and its picture.
class X11Pointer {
 public:
  // Asks for the XFixes version once; false when the server has no XFixes.
  bool Prepare(xcb_connection_t* connection);
  // Reads the pointer; true when its shape changed since the last read.
  bool Read(xcb_connection_t* connection);
  bool Known() const { return known_; }
  std::int32_t X() const { return x_; }
  std::int32_t Y() const { return y_; }
  PointerShape Shape() const;

 private:
  bool available_ = false;
  bool known_ = false;
  std::int32_t x_ = 0;
  std::int32_t y_ = 0;
  std::uint32_t serial_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t hotX_ = 0;
  std::int32_t hotY_ = 0;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace rhv::media::capture
