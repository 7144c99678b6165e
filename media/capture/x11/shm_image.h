#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>

#include "media/capture/x11/display_grabber.h"

namespace rhv::media::capture {

// A shared-memory segment the X server writes images of a drawable into.
class ShmImage {
 public:
  ShmImage() = default;
  ~ShmImage() { Release(); }
  ShmImage(const ShmImage&) = delete;
  ShmImage& operator=(const ShmImage&) = delete;

  // A segment of at least the size, attached to the connection; false when the server has no
  // MIT-SHM or the segment cannot be made.
  bool Ensure(xcb_connection_t* connection, std::size_t bytes);
  // The part of the drawable at (x, y) of the size, as 32-bit pixels; false on an X error.
  bool Grab(xcb_drawable_t drawable, std::int32_t x, std::int32_t y, std::int32_t width,
            std::int32_t height);
  // The last grab into `picture`, rows rounded to the pixel format, alpha made opaque.
  void CopyTo(HeldPicture& picture, std::int32_t width, std::int32_t height,
              CapturePixelFormat format) const;
  void Release();

 private:
  xcb_connection_t* connection_ = nullptr;
  std::uint32_t segment_ = 0;
  std::uint8_t* address_ = nullptr;
  std::size_t size_ = 0;
  std::int32_t grabbedWidth_ = 0;
};

// Whether the screen's pixels are 32-bit words of blue, green and red, which the recordings
// copy as they are.
bool ScreenIsBgrx(const xcb_screen_t* screen);

}  // namespace rhv::media::capture
