#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "gpu/runtime/presentation.h"
#include "ui/render/renderer.h"

struct xcb_connection_t;

namespace crl::ui {

class Window;
class X11Presenter;

// Shows the GPU runtime's frames in an X11 window. It keeps a display connection of its own,
// because frames arrive on the runtime's queue thread while the window's connection belongs to
// the interface thread; on it, it follows the window's mapping and visibility to tell when the
// window is hidden. Frames go through the shared-memory presenter the Cairo renderer uses.
class X11Presentation final : public gpu::PresentationTarget {
 public:
  // Null when the display cannot be reached or the window does not exist.
  static std::unique_ptr<X11Presentation> Create(const std::string& display, uint32_t window);
  ~X11Presentation() override;
  X11Presentation(const X11Presentation&) = delete;
  X11Presentation& operator=(const X11Presentation&) = delete;

  // Uploads go straight to the window without waiting for the display's refresh.
  bool SupportsTearing() const override { return true; }
  // Unmapped (minimised, hidden) or fully covered by other windows.
  bool IsOccluded() const override;
  void Show(const std::byte* pixels, std::uint32_t width, std::uint32_t height,
            std::size_t rowPitch) override;

  std::uint64_t FramesShown() const;
  bool UsesSharedMemory() const;

 private:
  X11Presentation() = default;
  // Reads the window's map and visibility changes that have arrived; caller holds the lock.
  void ReadStateChanges() const;

  mutable std::mutex mutex_;
  xcb_connection_t* connection_ = nullptr;
  uint32_t window_ = 0;
  std::unique_ptr<X11Presenter> presenter_;
  mutable bool mapped_ = false;
  mutable bool covered_ = false;
  std::uint64_t shown_ = 0;
};

// The presentation target for a window of the interface: X11 when the window is on a display,
// else one that keeps the frames in memory (windows without a display).
std::shared_ptr<gpu::PresentationTarget> MakeWindowPresentation(const Window& window);
// The same for a renderer's surface, on the calling thread's backend: null for an X11 window
// that cannot be reached, so that the window stays on Cairo rather than show nothing.
std::shared_ptr<gpu::PresentationTarget> MakeSurfacePresentation(const NativeSurface& surface);

}  // namespace crl::ui
