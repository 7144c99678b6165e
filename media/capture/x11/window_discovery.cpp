#include "media/capture/x11/window_discovery.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/text/text_conversion.h"

namespace rhv::media::capture {
namespace {

constexpr std::int32_t kMinimumSize = 32;
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;

// Window types that are not windows a user works in.
constexpr const char* kToolTypes[] = {
    "_NET_WM_WINDOW_TYPE_UTILITY",       "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",          "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_DESKTOP",       "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",       "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_COMBO",         "_NET_WM_WINDOW_TYPE_DND",
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool OnlyBlanks(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

std::string ApplicationPart(const std::string& id) {
  return id.substr(0, id.find('|'));
}

bool HasAtom(const std::vector<std::uint32_t>& atoms, xcb_atom_t atom) {
  return atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// The class part of WM_CLASS: the second of its two strings.
std::string WindowClass(X11Connection& connection, xcb_window_t window) {
  const auto bytes = connection.Property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
  if (!bytes) return {};
  const std::string text(bytes->begin(), bytes->end());
  const std::size_t split = text.find('\0');
  if (split == std::string::npos) return {};
  return std::string(text.c_str() + split + 1).substr(0, 64);
}

}  // namespace

std::string ProcessExecutableName(std::uint32_t processId) {
  if (processId == 0) return {};
  std::error_code error;
  const std::filesystem::path exe =
      std::filesystem::read_symlink("/proc/" + std::to_string(processId) + "/exe", error);
  if (error) return {};
  return exe.filename().string();
}

std::string MakeWindowId(const std::u16string& application, const std::u16string& title) {
  return crl::platform::NarrowText(application) + "|" + crl::platform::NarrowText(title);
}

bool IsFrontmostWindowId(const std::string& id) {
  const std::size_t bar = id.find('|');
  return bar != std::string::npos && id.compare(bar + 1, std::string::npos, "*") == 0;
}

std::vector<WindowInfo> ListWindows() {
  X11Connection connection;
  return ListWindows(connection);
}

std::vector<WindowInfo> ListWindows(X11Connection& connection) {
  std::vector<WindowInfo> windows;
  if (!connection.Connected()) return windows;
  xcb_connection_t* c = connection.Get();
  const xcb_window_t root = connection.Root();
  std::optional<std::vector<std::uint32_t>> stacking =
      connection.Cardinals(root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
  if (!stacking) return windows;
  std::reverse(stacking->begin(), stacking->end());  // topmost first

  const xcb_atom_t hidden = connection.Atom("_NET_WM_STATE_HIDDEN");
  std::vector<xcb_atom_t> toolTypes;
  for (const char* type : kToolTypes) toolTypes.push_back(connection.Atom(type));
  const auto currentDesktop = connection.Cardinals(root, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
  const std::uint32_t ownProcess = static_cast<std::uint32_t>(::getpid());

  for (const std::uint32_t window : *stacking) {
    XcbErrorSink attributesSink;
    XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, window), &attributesSink.error));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    const auto state = connection.Cardinals(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
    if (state && HasAtom(*state, hidden)) continue;  // minimised
    if (connection.Property(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW)) continue;
    const auto types = connection.Cardinals(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM);
    if (types && std::any_of(toolTypes.begin(), toolTypes.end(),
                             [&](xcb_atom_t type) { return HasAtom(*types, type); })) {
      continue;
    }
    // On another desktop: not shown now, as a cloaked window is not.
    const auto desktop = connection.Cardinals(window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
    if (desktop && !desktop->empty() && currentDesktop && !currentDesktop->empty() &&
        desktop->front() != kAllDesktops && desktop->front() != currentDesktop->front()) {
      continue;
    }
    XcbErrorSink geometrySink;
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), &geometrySink.error));
    if (!geometry || geometry->width < kMinimumSize || geometry->height < kMinimumSize) continue;
    const auto pid = connection.Cardinals(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    const std::uint32_t processId = pid && !pid->empty() ? pid->front() : 0;
    if (processId == ownProcess) continue;
    if (EqualsIgnoringCase(WindowClass(connection, window), "SBW.Window")) continue;
    const std::string application = ProcessExecutableName(processId);
    if (EqualsIgnoringCase(application, "sbw.exe")) continue;
    const std::string title = connection.WindowTitle(window);
    if (title.empty() || OnlyBlanks(title)) continue;

    WindowInfo info;
    info.title = crl::platform::WidenText(title);
    info.application = crl::platform::WidenText(application);
    info.id = MakeWindowId(info.application, info.title);
    info.name = application.empty() ? info.title : info.title + u", " + info.application;
    info.width = geometry->width;
    info.height = geometry->height;
    info.handle = window;
    windows.push_back(std::move(info));
  }

  std::vector<WindowInfo> frontmost;
  for (const WindowInfo& window : windows) {
    if (window.application.empty()) continue;
    const std::string application = crl::platform::NarrowText(window.application);
    const bool seen = std::any_of(frontmost.begin(), frontmost.end(), [&](const WindowInfo& f) {
      return EqualsIgnoringCase(crl::platform::NarrowText(f.application), application);
    });
    if (seen) continue;
    WindowInfo entry;
    entry.id = application + "|*";
    entry.name = u"Frontmost window of " + window.application;
    entry.title = u"*";
    entry.application = window.application;
    entry.width = window.width;
    entry.height = window.height;
    frontmost.push_back(std::move(entry));
  }
  windows.insert(windows.end(), frontmost.begin(), frontmost.end());
  return windows;
}

bool FindWindow(const std::vector<WindowInfo>& windows, const std::string& id,
                WindowInfo* found) {
  if (id.empty()) return false;
  const auto fill = [found](const WindowInfo& window) {
    if (found != nullptr) *found = window;
    return true;
  };
  // A frontmost id always means a real window: the entry that stands for it has none to record.
  const bool frontmost = IsFrontmostWindowId(id);
  for (const WindowInfo& window : windows) {
    if (window.id == id && !frontmost) return fill(window);
  }
  const std::string application = ApplicationPart(id);
  if (frontmost) {
    for (const WindowInfo& window : windows) {
      if (!IsFrontmostWindowId(window.id) && window.id.find('|') != std::string::npos &&
          ApplicationPart(window.id) == application) {
        return fill(window);
      }
    }
    return false;
  }
  if (id.find('|') == std::string::npos || application.empty()) return false;
  const WindowInfo* only = nullptr;
  int matches = 0;
  for (const WindowInfo& window : windows) {
    if (window.id.find('|') != std::string::npos && ApplicationPart(window.id) == application) {
      only = &window;
      ++matches;
    }
  }
  return matches == 1 ? fill(*only) : false;
}

}  // namespace rhv::media::capture
