#include "media/capture/x11/shm_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "media/capture/x11/x11_connection.h"

namespace rhv::media::capture {

bool ShmImage::Ensure(xcb_connection_t* connection, std::size_t bytes) {
  if (connection_ == connection && address_ != nullptr && size_ >= bytes) return true;
  Release();
  XcbErrorSink versionSink;
  XcbReply<xcb_shm_query_version_reply_t> version(xcb_shm_query_version_reply(
      connection, xcb_shm_query_version(connection), &versionSink.error));
  if (!version) return false;
  const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* address = ::shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    ::shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  const std::uint32_t segment = xcb_generate_id(connection);
  xcb_generic_error_t* error = xcb_request_check(
      connection, xcb_shm_attach_checked(connection, segment, static_cast<std::uint32_t>(id), 0));
  // Marked for removal at once: the segment goes with the last detach, even after a crash.
  ::shmctl(id, IPC_RMID, nullptr);
  if (error != nullptr) {
    std::free(error);
    ::shmdt(address);
    return false;
  }
  connection_ = connection;
  segment_ = segment;
  address_ = static_cast<std::uint8_t*>(address);
  size_ = bytes;
  return true;
}

bool ShmImage::Grab(xcb_drawable_t drawable, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height) {
  if (address_ == nullptr || width <= 0 || height <= 0 ||
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 > size_) {
    return false;
  }
  XcbErrorSink sink;
  XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
      connection_,
      xcb_shm_get_image(connection_, drawable, static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                        static_cast<std::uint16_t>(height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                        segment_, 0),
      &sink.error));
  if (!reply) return false;
  grabbedWidth_ = width;
  return true;
}

void ShmImage::CopyTo(HeldPicture& picture, std::int32_t width, std::int32_t height,
                      CapturePixelFormat format) const {
  picture.width = width;
  picture.height = height;
  picture.stride = grabbedWidth_ * 4;
  const std::size_t rows = static_cast<std::size_t>(FrameRows(format, height));
  picture.bytes.resize(static_cast<std::size_t>(picture.stride) * rows);
  const std::size_t grabbed = static_cast<std::size_t>(picture.stride) * height;
  std::memcpy(picture.bytes.data(), address_, std::min(grabbed, picture.bytes.size()));
  // The server leaves the fourth byte of a 24-bit picture undefined.
  for (std::size_t i = 3; i < grabbed && i < picture.bytes.size(); i += 4) picture.bytes[i] = 255;
}

void ShmImage::Release() {
  if (address_ != nullptr) {
    if (connection_ != nullptr) xcb_shm_detach(connection_, segment_);
    ::shmdt(address_);
  }
  connection_ = nullptr;
  address_ = nullptr;
  size_ = 0;
  segment_ = 0;
}

bool ScreenIsBgrx(const xcb_screen_t* screen) {
  if (screen == nullptr || (screen->root_depth != 24 && screen->root_depth != 32)) return false;
  for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(screen); depths.rem > 0;
       xcb_depth_next(&depths)) {
    for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data);
         visuals.rem > 0; xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id != screen->root_visual) continue;
      return visuals.data->red_mask == 0xFF0000 && visuals.data->green_mask == 0xFF00 &&
             visuals.data->blue_mask == 0xFF;
    }
  }
  return false;
}

}  // namespace rhv::media::capture
