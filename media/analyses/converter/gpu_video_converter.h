#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "media/video/video_frame.h"

namespace crl::ui {
class GraphicsDevice;
}

namespace rhv::media {

// Turns decoded frames into presentation surfaces on the shared graphics device: a decoder's
// YUV picture (a slice of a decoder surface, see decoder_surface.h) is converted to RGB and
// optionally scaled down; a BGRA picture in system memory is uploaded. The result draws from a
// pooled texture that the interface renderer can open through the shared texture registry.
//
// One thread converts at a time (its owner's worker); converted frames may live on anywhere,
// each holding its surface: a surface is reused only after every frame that shows it is gone
// (and, when shared, after the interface renderer's present fence has passed its last draw).
class GpuVideoConverter {
 public:
  GpuVideoConverter();
  // Surfaces still held by living frames stay alive until those frames are gone.
  ~GpuVideoConverter();
  GpuVideoConverter(const GpuVideoConverter&) = delete;
  GpuVideoConverter& operator=(const GpuVideoConverter&) = delete;

  // Installed before the first conversion.
  void SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device);

  // The frame as a presentation surface (layout BGRA, on the GPU, matrix "rgb", range "full",
  // bit depth 10 for a picture deeper than 8 bits, else 8), or nothing with a sentence in
  // LastError. A maximum size with both components positive caps each side of a YUV picture's
  // output (aspect is the caller's concern); the display size then keeps the picture's. With
  // `waitForCompletion` the call returns once the surface is written.
  std::optional<VideoFrame> Convert(const VideoFrame& frame, bool waitForCompletion,
                                    std::int32_t maxWidth = 0, std::int32_t maxHeight = 0);

  // The last failure's sentence; empty after a conversion that succeeded, and after a failure
  // caused only by a missing device.
  const std::string& LastError() const;

  // Surfaces in the pool, and those held by living frames.
  std::size_t SlotCount() const;
  std::size_t SlotsInUse() const;

  // How long a conversion with `waitForCompletion` waits for the device (5 seconds).
  void SetCompletionWaitForTesting(std::chrono::milliseconds wait);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace rhv::media
