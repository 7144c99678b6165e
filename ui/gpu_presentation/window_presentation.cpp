#include "ui/gpu_presentation/window_presentation.h"

#include <xcb/xcb.h>

#include <cstdlib>

#include "ui/cairo/x11_presenter.h"
#include "ui/window/native_backend.h"
#include "ui/window/window.h"
#include "ui/window/x11_backend.h"

namespace crl::ui {
namespace {

// How long a frame waits for the server to read the previous one before it is dropped.
constexpr int64_t kUploadDeadlineMicros = 20000;

}  // namespace

std::unique_ptr<X11Presentation> X11Presentation::Create(const std::string& display,
                                                         uint32_t window) {
  if (window == 0) return nullptr;
  std::unique_ptr<X11Presentation> p(new X11Presentation);
  p->connection_ = xcb_connect(display.c_str(), nullptr);
  if (!p->connection_ || xcb_connection_has_error(p->connection_)) return nullptr;
  p->window_ = window;
  // Our own interest in the window's mapping and visibility; the window's owner keeps its own.
  const uint32_t mask = XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(p->connection_, window, XCB_CW_EVENT_MASK, &mask);
  xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
      p->connection_, xcb_get_window_attributes(p->connection_, window), nullptr);
  if (!attributes) return nullptr;
  p->mapped_ = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attributes);
  p->presenter_ = std::make_unique<X11Presenter>(p->connection_, window);
  if (!p->presenter_->Usable()) return nullptr;
  return p;
}

X11Presentation::~X11Presentation() {
  presenter_.reset();  // it frees its resources on the connection
  if (connection_) xcb_disconnect(connection_);
}

void X11Presentation::ReadStateChanges() const {
  while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
    switch (e->response_type & 0x7F) {
      case XCB_MAP_NOTIFY:
        mapped_ = true;
        break;
      case XCB_UNMAP_NOTIFY:
        mapped_ = false;
        break;
      case XCB_VISIBILITY_NOTIFY:
        covered_ = reinterpret_cast<xcb_visibility_notify_event_t*>(e)->state ==
                   XCB_VISIBILITY_FULLY_OBSCURED;
        break;
      default:
        break;
    }
    std::free(e);
  }
}

bool X11Presentation::IsOccluded() const {
  std::lock_guard lock(mutex_);
  ReadStateChanges();
  return !mapped_ || covered_;
}

void X11Presentation::Show(const std::byte* pixels, std::uint32_t width, std::uint32_t height,
                           std::size_t rowPitch) {
  std::lock_guard lock(mutex_);
  if (!pixels || width == 0 || height == 0 || rowPitch < std::size_t{width} * 4 ||
      rowPitch > UINT32_MAX || width > UINT16_MAX || height > UINT16_MAX) {
    return;
  }
  // A server that has not read the previous frame in time costs this frame, never a stall.
  if (!presenter_->WaitForCompletion(kUploadDeadlineMicros)) return;
  if (presenter_->Present(reinterpret_cast<const uint8_t*>(pixels), width, height,
                          static_cast<uint32_t>(rowPitch))) {
    ++shown_;
  }
}

std::uint64_t X11Presentation::FramesShown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

bool X11Presentation::UsesSharedMemory() const {
  std::lock_guard lock(mutex_);
  return presenter_->UsesSharedMemory();
}

std::shared_ptr<gpu::PresentationTarget> MakeWindowPresentation(const Window& window) {
  const NativeWindow* native = window.Native();
  if (native && native->Surface().kind == NativeSurface::Kind::kX11) {
    if (auto target = MakeSurfacePresentation(native->Surface())) return target;
  }
  return std::make_shared<gpu::HeadlessPresentation>();
}

std::shared_ptr<gpu::PresentationTarget> MakeSurfacePresentation(const NativeSurface& surface) {
  if (surface.kind != NativeSurface::Kind::kX11) {
    return std::make_shared<gpu::HeadlessPresentation>();
  }
  if (const auto* x11 = dynamic_cast<const X11Backend*>(&CurrentBackend())) {
    return X11Presentation::Create(x11->DisplayName(), surface.window);
  }
  return nullptr;
}

}  // namespace crl::ui
