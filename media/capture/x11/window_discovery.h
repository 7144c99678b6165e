#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/capture/x11/x11_connection.h"

namespace rhv::media::capture {

// One top-level window that can be recorded, or the stand-in for whichever window of an
// application is on top when a recording starts (its title is "*" and it has no handle).
struct WindowInfo {
  std::string id;  // application "|" title
  std::u16string name;
  std::u16string title;
  std::u16string application;  // the executable's file name; empty when unknown
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;  // the client area
  std::int32_t height = 0;
  xcb_window_t handle = XCB_NONE;
};

// The recordable windows, topmost first, then one frontmost entry per application.
std::vector<WindowInfo> ListWindows();
std::vector<WindowInfo> ListWindows(X11Connection& connection);

std::string MakeWindowId(const std::u16string& application, const std::u16string& title);
bool IsFrontmostWindowId(const std::string& id);
bool FindWindow(const std::vector<WindowInfo>& windows, const std::string& id,
                WindowInfo* found = nullptr);

// The file name of the executable of a process; empty when it cannot be read.
std::string ProcessExecutableName(std::uint32_t processId);

}  // namespace rhv::media::capture
