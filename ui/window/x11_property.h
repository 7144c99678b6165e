#pragma once

#include <cstdint>
#include <string>

struct xcb_connection_t;

namespace crl::ui {

// A window property's bytes (up to 4 MiB), empty when it is missing or not of `type`
// (XCB_GET_PROPERTY_TYPE_ANY takes any).
std::string ReadX11Property(xcb_connection_t* connection, uint32_t window, uint32_t property,
                            uint32_t type);

}  // namespace crl::ui
