#pragma once

#include "platform/testing/xvfb_server.h"

namespace crl::ui::testing {

using crl::platform::testing::XvfbServer;

}  // namespace crl::ui::testing
