#include "media/capture/x11/display_discovery.h"

#include <xcb/randr.h>

#include <algorithm>

#include "platform/text/text_conversion.h"

namespace rhv::media::capture {
namespace {

constexpr std::size_t kEdidBlockSize = 128;
constexpr std::size_t kDescriptorOffsets[] = {54, 72, 90, 108};
constexpr std::uint8_t kMonitorNameTag = 0xFC;

std::string OutputName(xcb_connection_t* connection, xcb_randr_output_t output) {
  XcbErrorSink sink;
  XcbReply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
      connection, xcb_randr_get_output_info(connection, output, XCB_CURRENT_TIME), &sink.error));
  if (!info) return {};
  const std::uint8_t* name = xcb_randr_get_output_info_name(info.get());
  return std::string(reinterpret_cast<const char*>(name),
                     static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
}

std::vector<std::uint8_t> OutputEdid(X11Connection& connection, xcb_randr_output_t output) {
  const xcb_atom_t edid = connection.Atom("EDID");
  if (edid == XCB_ATOM_NONE) return {};
  XcbErrorSink sink;
  XcbReply<xcb_randr_get_output_property_reply_t> reply(xcb_randr_get_output_property_reply(
      connection.Get(),
      xcb_randr_get_output_property(connection.Get(), output, edid, XCB_ATOM_ANY, 0, 256, 0, 0),
      &sink.error));
  if (!reply) return {};
  const std::uint8_t* data = xcb_randr_get_output_property_data(reply.get());
  return std::vector<std::uint8_t>(
      data, data + xcb_randr_get_output_property_data_length(reply.get()));
}

std::string AtomName(xcb_connection_t* connection, xcb_atom_t atom) {
  XcbErrorSink sink;
  XcbReply<xcb_get_atom_name_reply_t> reply(
      xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), &sink.error));
  if (!reply) return {};
  return std::string(xcb_get_atom_name_name(reply.get()),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

std::u16string NameWithSize(const std::string& name, std::int32_t width, std::int32_t height) {
  return crl::platform::WidenText(name + " (" + std::to_string(width) + "x" +
                                  std::to_string(height) + ")");
}

}  // namespace

std::string EdidMonitorName(const std::vector<std::uint8_t>& edid) {
  if (edid.size() < kEdidBlockSize) return {};
  for (const std::size_t offset : kDescriptorOffsets) {
    // A display descriptor: two zero bytes, a zero, then its tag.
    if (edid[offset] != 0 || edid[offset + 1] != 0 || edid[offset + 3] != kMonitorNameTag) {
      continue;
    }
    std::string name;
    for (std::size_t i = offset + 5; i < offset + 18; ++i) {
      if (edid[i] == 0x0A || edid[i] == 0) break;
      name.push_back(static_cast<char>(edid[i]));
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
  }
  return {};
}

std::vector<DisplayInfo> ListDisplays() {
  X11Connection connection;
  return ListDisplays(connection);
}

std::vector<DisplayInfo> ListDisplays(X11Connection& connection) {
  std::vector<DisplayInfo> displays;
  if (!connection.Connected()) return displays;
  xcb_connection_t* c = connection.Get();
  XcbErrorSink sink;
  XcbReply<xcb_randr_get_monitors_reply_t> monitors(xcb_randr_get_monitors_reply(
      c, xcb_randr_get_monitors(c, connection.Root(), 1), &sink.error));
  if (!monitors) {
    // A server without RandR monitors: its one screen.
    const xcb_screen_t* screen = connection.Screen();
    DisplayInfo only;
    only.id = "screen";
    only.width = screen->width_in_pixels;
    only.height = screen->height_in_pixels;
    only.name = NameWithSize("Screen", only.width, only.height);
    only.primary = true;
    displays.push_back(only);
    return displays;
  }
  for (xcb_randr_monitor_info_iterator_t it =
           xcb_randr_get_monitors_monitors_iterator(monitors.get());
       it.rem > 0; xcb_randr_monitor_info_next(&it)) {
    const xcb_randr_monitor_info_t* monitor = it.data;
    DisplayInfo display;
    display.left = monitor->x;
    display.top = monitor->y;
    display.width = monitor->width;
    display.height = monitor->height;
    display.primary = monitor->primary != 0;
    std::string label;
    const int outputCount = xcb_randr_monitor_info_outputs_length(monitor);
    if (outputCount > 0) {
      const xcb_randr_output_t output = xcb_randr_monitor_info_outputs(monitor)[0];
      display.id = OutputName(c, output);
      label = EdidMonitorName(OutputEdid(connection, output));
    }
    if (display.id.empty()) display.id = AtomName(c, monitor->name);
    if (label.empty()) label = display.id;
    display.name = NameWithSize(label, display.width, display.height);
    displays.push_back(display);
  }
  std::stable_sort(displays.begin(), displays.end(),
                   [](const DisplayInfo& a, const DisplayInfo& b) {
                     if (a.primary != b.primary) return a.primary;
                     return a.left < b.left;
                   });
  // X need not name a primary output (Xvfb and many setups without `xrandr --primary` do not);
  // the display an empty id records, the first, is then the default one.
  if (!displays.empty() && !displays.front().primary) displays.front().primary = true;
  return displays;
}

bool FindDisplay(const std::vector<DisplayInfo>& displays, const std::string& id,
                 DisplayInfo* found) {
  for (const DisplayInfo& display : displays) {
    if (id.empty() || display.id == id) {
      if (found != nullptr) *found = display;
      return true;
    }
  }
  return false;
}

}  // namespace rhv::media::capture
