#pragma once

#include <cstdint>
#include <vector>

namespace crl::ui {

// A decoded picture: premultiplied 32-bit BGRA rows, top to bottom, width x height x 4 bytes.
struct SplashImage {
  std::vector<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
};

// The size of the splash on a monitor: the picture at its size for 96 DPI times the monitor's
// scale, at most half the work area's width and half its height, aspect kept, at least 1 x 1.
struct SplashSize {
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const SplashSize&, const SplashSize&) = default;
};
SplashSize SplashTargetSize(int32_t imageWidth, int32_t imageHeight, float scale,
                            int32_t workWidth, int32_t workHeight);

// Resizes 4-byte pixels: a box average when the width shrinks, bilinear otherwise, a copy at
// the same size; empty for a non-positive size or a buffer that does not match it.
std::vector<uint8_t> ResizeRgbaImage(const std::vector<uint8_t>& pixels, int32_t width,
                                     int32_t height, int32_t newWidth, int32_t newHeight);

// The start-up splash: a borderless picture centred on the screen, shown by a thread of its own
// with its own display connection, so the UI thread may block in initialisation meanwhile. It
// never takes focus and lets clicks through.
void DisableStartupSplash();
// True when RHV_NO_SPLASH exists (any value) or the UI test mode is on: the program entry then
// disables the splash before showing it.
bool SplashDisabledByEnvironment();
// Shows the splash (once per process); every failure just leaves it unshown.
void StartupSplash(const SplashImage& image);
// Closes the splash once it has been visible for at least 450 ms (called on every UI tick).
void CloseStartupSplashAfterMinimum();
// Closes the splash now (initialisation failed, or the program ends).
void CloseStartupSplash();
bool StartupSplashShowing();
// The splash window's id while it is shown, 0 otherwise (for tests).
uint32_t StartupSplashWindow();

}  // namespace crl::ui
