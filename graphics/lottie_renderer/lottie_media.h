#pragma once

#include <functional>
#include <memory>

#include "gpu/device/graphics_device.h"

namespace rhv::media {

// The device Lottie media draws on; empty lets each renderer make its own.
using LottieDeviceSource = std::function<std::shared_ptr<crl::ui::GraphicsDevice>()>;

// Puts the Lottie renderer in place for the video decoder and the filmstrip builders, which sit
// below it and reach it through their install hooks; the other vector media readers stay as
// installed. The application calls it once at start, after the vector media is installed.
void InstallLottieMedia(LottieDeviceSource device = {});

}  // namespace rhv::media
