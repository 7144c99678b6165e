#pragma once

#include <string>

#include "gpu/software/formats.h"

namespace crl::ui {

// " (graphics device error <unsigned decimal>)." to follow the sentence of a failing device
// call, so that a report can quote the device's own result code.
inline std::string DeviceErrorSuffix(crl::gpu::soft::Hresult result) {
  return " (graphics device error " + std::to_string(static_cast<std::uint32_t>(result)) + ").";
}

}  // namespace crl::ui
