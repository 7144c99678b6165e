#include "media/capture/x11/x11_connection.h"

#include <cstdlib>
#include <cstring>

namespace rhv::media::capture {
namespace {

template <typename Reply>
using ReplyPtr = XcbReply<Reply>;
using ErrorSink = XcbErrorSink;

}  // namespace

void XcbFree::operator()(void* pointer) const {
  std::free(pointer);
}

XcbErrorSink::~XcbErrorSink() {
  std::free(error);
}

X11Connection::X11Connection() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return;
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(display, &screenNumber);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
  if (it.rem == 0) {
    xcb_disconnect(connection);
    return;
  }
  connection_ = connection;
  screen_ = it.data;
}

X11Connection::~X11Connection() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

xcb_atom_t X11Connection::Atom(const char* name) {
  ErrorSink sink;
  ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection_,
      xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      &sink.error));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::optional<std::vector<std::uint8_t>> X11Connection::Property(xcb_window_t window,
                                                                 xcb_atom_t property,
                                                                 xcb_atom_t type) {
  if (property == XCB_ATOM_NONE) return std::nullopt;
  ErrorSink sink;
  ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1 << 20),
      &sink.error));
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
  const int length = xcb_get_property_value_length(reply.get());
  return std::vector<std::uint8_t>(data, data + length);
}

std::optional<std::vector<std::uint32_t>> X11Connection::Cardinals(xcb_window_t window,
                                                                   const char* name,
                                                                   xcb_atom_t type) {
  const std::optional<std::vector<std::uint8_t>> bytes = Property(window, Atom(name), type);
  if (!bytes) return std::nullopt;
  std::vector<std::uint32_t> values(bytes->size() / 4);
  if (!values.empty()) std::memcpy(values.data(), bytes->data(), values.size() * 4);
  return values;
}

std::string X11Connection::WindowTitle(xcb_window_t window) {
  std::optional<std::vector<std::uint8_t>> title =
      Property(window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"));
  if (!title || title->empty()) title = Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY);
  if (!title) return {};
  return std::string(title->begin(), title->end());
}

bool X11Connection::WindowExists(xcb_window_t window) {
  ErrorSink sink;
  ReplyPtr<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
      connection_, xcb_get_window_attributes(connection_, window), &sink.error));
  return reply != nullptr;
}

}  // namespace rhv::media::capture
