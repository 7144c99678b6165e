#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace crl::gpu {

// What a window surface presents through: the window layer of the interface provides one per
// native window. Show runs on the runtime's Direct queue thread, after the frame's drawing,
// with rows of premultiplied B8G8R8A8 pixels that stay valid only during the call.
class PresentationTarget {
 public:
  virtual ~PresentationTarget() = default;
  // Whether frames may be shown without waiting for the display's refresh.
  virtual bool SupportsTearing() const = 0;
  // Whether the window is hidden (minimised or covered); presents still count.
  virtual bool IsOccluded() const = 0;
  virtual void Show(const std::byte* pixels, std::uint32_t width, std::uint32_t height,
                    std::size_t rowPitch) = 0;
};

// A presentation target without a display: it keeps the last frame shown, for tests and for
// machines that have no window system.
class HeadlessPresentation final : public PresentationTarget {
 public:
  bool SupportsTearing() const override;
  bool IsOccluded() const override;
  void Show(const std::byte* pixels, std::uint32_t width, std::uint32_t height,
            std::size_t rowPitch) override;

  void SetTearingSupported(bool supported);
  void SetOccluded(bool occluded);
  std::uint64_t FramesShown() const;
  // The last frame as tightly packed rows, with its size.
  std::vector<std::byte> LastFrame(std::uint32_t* width = nullptr,
                                   std::uint32_t* height = nullptr) const;

 private:
  mutable std::mutex mutex_;
  bool tearing_ = false;
  bool occluded_ = false;
  std::uint64_t shown_ = 0;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::vector<std::byte> frame_;
};

}  // namespace crl::gpu
