#include "media/capture/x11/x11_pointer.h"

#include <xcb/xfixes.h>

#include "media/capture/x11/x11_connection.h"

namespace rhv::media::capture {

bool X11Pointer::Prepare(xcb_connection_t* connection) {
  XcbErrorSink sink;
  XcbReply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
      connection, xcb_xfixes_query_version(connection, 4, 0), &sink.error));
  available_ = version != nullptr;
  return available_;
}

bool X11Pointer::Read(xcb_connection_t* connection) {
  if (!available_) return false;
  XcbErrorSink sink;
  XcbReply<xcb_xfixes_get_cursor_image_reply_t> image(xcb_xfixes_get_cursor_image_reply(
      connection, xcb_xfixes_get_cursor_image(connection), &sink.error));
  if (!image) return false;
  x_ = image->x;
  y_ = image->y;
  const bool changed = !known_ || image->cursor_serial != serial_;
  known_ = true;
  if (!changed) return false;
  serial_ = image->cursor_serial;
  width_ = image->width;
  height_ = image->height;
  hotX_ = image->xhot;
  hotY_ = image->yhot;
  const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(image.get());
  pixels_.assign(pixels, pixels + xcb_xfixes_get_cursor_image_cursor_image_length(image.get()));
  return true;
}

PointerShape X11Pointer::Shape() const {
  return PointerFromPremultipliedArgb(pixels_.data(), width_, height_, hotX_, hotY_);
}

}  // namespace rhv::media::capture
