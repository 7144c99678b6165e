// Pointer cursors: the desktop theme's, a blank one, and the program's own pictures as ARGB
// cursors through RENDER.

#include <xcb/render.h>
#include <xcb/xcb.h>
#include <xcb/xcb_cursor.h>
#include <xcb/xcb_renderutil.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "ui/icons/cursor_bitmap.h"
#include "ui/render/cursor_kind.h"
#include "ui/window/x11_backend.h"

namespace crl::ui {

uint32_t X11Backend::CursorFor(int32_t kind, float scale) {
  switch (kind) {
    case kCursorArrow:
    case kCursorHand:
    case kCursorText:
    case kCursorResizeHorizontal:
    case kCursorResizeVertical:
    case kCursorResizeDiagonalDown:
    case kCursorResizeDiagonalUp:
    case kCursorCrosshair:
    case kCursorHidden:
      return ThemeCursor(kind);
    default:
      break;
  }
  const int32_t step = CursorSizeStep(scale);
  const auto key = std::make_pair(kind, step);
  auto it = cursors_.find(key);
  if (it == cursors_.end()) {
    const CursorBitmap bitmap = RenderCursorBitmap(kind, static_cast<float>(step) / 4);
    const uint32_t cursor = bitmap.pixels.empty()
                                ? XCB_NONE
                                : PictureCursor(bitmap.width, bitmap.height, bitmap.hotspotX,
                                                bitmap.hotspotY, bitmap.pixels);
    // A failure is kept too: the picture is not tried again at every pointer move.
    it = cursors_.emplace(key, cursor).first;
  }
  return it->second != XCB_NONE ? it->second : ThemeCursor(kCursorArrow);
}

uint32_t X11Backend::ThemeCursor(int32_t kind) {
  const auto key = std::make_pair(kind, 0);
  auto it = cursors_.find(key);
  if (it != cursors_.end()) return it->second;
  uint32_t cursor = XCB_NONE;
  if (kind == kCursorHidden) {
    // No cursor at all: a cursor of one transparent pixel.
    const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, 1, pixmap, root_, 1, 1);
    cursor = xcb_generate_id(connection_);
    xcb_create_cursor(connection_, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
    xcb_free_pixmap(connection_, pixmap);
  } else {
    if (!cursorContext_) {
      xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
      for (; screens.rem; xcb_screen_next(&screens)) {
        if (screens.data->root == root_) break;
      }
      if (xcb_cursor_context_new(connection_, screens.data, &cursorContext_) < 0) cursorContext_ = nullptr;
    }
    // The theme's names of the cursors the desktop draws.
    const char* name = "left_ptr";
    switch (kind) {
      case kCursorHand:
        name = "hand2";
        break;
      case kCursorText:
        name = "xterm";
        break;
      case kCursorResizeHorizontal:
        name = "sb_h_double_arrow";
        break;
      case kCursorResizeVertical:
        name = "sb_v_double_arrow";
        break;
      case kCursorResizeDiagonalDown:
        name = "bottom_right_corner";
        break;
      case kCursorResizeDiagonalUp:
        name = "bottom_left_corner";
        break;
      case kCursorCrosshair:
        name = "crosshair";
        break;
      default: break;
    }
    if (cursorContext_) cursor = xcb_cursor_load_cursor(cursorContext_, name);
  }
  cursors_[key] = cursor;
  return cursor;
}

uint32_t X11Backend::PictureCursor(int32_t width, int32_t height, int32_t hotspotX,
                                   int32_t hotspotY, const std::vector<uint32_t>& pixels) {
  if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF ||
      pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return XCB_NONE;
  }
  // ARGB cursors came with RENDER 0.5.
  xcb_render_query_version_reply_t* version = xcb_render_query_version_reply(
      connection_, xcb_render_query_version(connection_, 0, 11), nullptr);
  const bool recent = version && (version->major_version > 0 || version->minor_version >= 5);
  std::free(version);
  if (!recent) return XCB_NONE;
  const xcb_render_query_pict_formats_reply_t* formats = xcb_render_util_query_formats(connection_);
  const xcb_render_pictforminfo_t* argb =
      formats ? xcb_render_util_find_standard_format(formats, XCB_PICT_STANDARD_ARGB_32) : nullptr;
  if (!argb) return XCB_NONE;
  // Premultiplied 0xAARRGGBB words are what an ARGB32 picture holds; the server wants them in
  // its own byte order.
  std::vector<uint32_t> words = pixels;
  if (xcb_get_setup(connection_)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST) {
    for (uint32_t& w : words)
      w = __builtin_bswap32(w);
  }
  const size_t bytes = words.size() * sizeof(uint32_t);
  // One PutImage request carries the picture; a cursor that big would be absurd anyway.
  if (bytes + 64 > static_cast<size_t>(xcb_get_maximum_request_length(connection_)) * 4)
    return XCB_NONE;
  const auto w = static_cast<uint16_t>(width);
  const auto h = static_cast<uint16_t>(height);
  const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
  const xcb_gcontext_t gc = xcb_generate_id(connection_);
  const xcb_render_picture_t picture = xcb_generate_id(connection_);
  const xcb_cursor_t cursor = xcb_generate_id(connection_);
  const xcb_void_cookie_t checks[] = {
      xcb_create_pixmap_checked(connection_, 32, pixmap, root_, w, h),
      xcb_create_gc_checked(connection_, gc, pixmap, 0, nullptr),
      xcb_put_image_checked(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, w, h, 0, 0, 0, 32,
                            static_cast<uint32_t>(bytes),
                            reinterpret_cast<const uint8_t*>(words.data())),
      xcb_render_create_picture_checked(connection_, picture, pixmap, argb->id, 0, nullptr),
      xcb_render_create_cursor_checked(connection_, cursor, picture,
                                       static_cast<uint16_t>(std::clamp(hotspotX, 0, width - 1)),
                                       static_cast<uint16_t>(std::clamp(hotspotY, 0, height - 1))),
  };
  // The cursor keeps its own copy of the picture.
  xcb_render_free_picture(connection_, picture);
  xcb_free_gc(connection_, gc);
  xcb_free_pixmap(connection_, pixmap);
  bool made = true;
  bool cursorMade = true;
  for (size_t i = 0; i < std::size(checks); ++i) {
    if (xcb_generic_error_t* error = xcb_request_check(connection_, checks[i])) {
      std::free(error);
      made = false;
      if (i + 1 == std::size(checks)) cursorMade = false;
    }
  }
  if (made) return cursor;
  // A cursor made from a picture that was not filled shows garbage: the arrow is better.
  if (cursorMade) xcb_free_cursor(connection_, cursor);
  return XCB_NONE;
}

}  // namespace crl::ui
