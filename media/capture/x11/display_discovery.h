#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/capture/x11/x11_connection.h"

namespace rhv::media::capture {

// One display: a RandR monitor, known by the name of its output.
struct DisplayInfo {
  std::string id;
  std::u16string name;  // the monitor's EDID name (else the output name) and its size
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool primary = false;
};

// The active monitors, the primary one first and the others from left to right; empty without
// a display.
std::vector<DisplayInfo> ListDisplays();
std::vector<DisplayInfo> ListDisplays(X11Connection& connection);

// The monitor name stored in an EDID block (descriptor tag 0xFC), or empty.
std::string EdidMonitorName(const std::vector<std::uint8_t>& edid);

// The display with the id, or the first one for an empty id; false when there is none.
bool FindDisplay(const std::vector<DisplayInfo>& displays, const std::string& id,
                 DisplayInfo* found);

}  // namespace rhv::media::capture
