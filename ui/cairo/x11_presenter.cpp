#include "ui/cairo/x11_presenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace crl::ui {
namespace {

xcb_connection_t* Conn(void* c) {
  return static_cast<xcb_connection_t*>(c);
}

}  // namespace

X11Presenter::X11Presenter(void* connection, uint32_t window)
    : connection_(connection), window_(window) {
  xcb_connection_t* c = Conn(connection_);
  if (!c || !window || xcb_connection_has_error(c)) return;
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  if (!geometry) return;
  depth_ = geometry->depth;
  free(geometry);
  gc_ = xcb_generate_id(c);
  const uint32_t values[] = {0};
  xcb_create_gc(c, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, values);
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  if (shm && shm->present) {
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    shmAvailable_ = version != nullptr;
    free(version);
  }
}

X11Presenter::~X11Presenter() {
  xcb_connection_t* c = Conn(connection_);
  if (!c) return;
  WaitForCompletion(50000);
  ReleaseSharedMemory();
  if (gc_) xcb_free_gc(c, gc_);
  xcb_flush(c);
}

void X11Presenter::ReleaseSharedMemory() {
  xcb_connection_t* c = Conn(connection_);
  if (shmSegment_) {
    xcb_shm_detach(c, shmSegment_);
    xcb_flush(c);
    shmSegment_ = 0;
  }
  if (shmAddress_) shmdt(shmAddress_);
  shmAddress_ = nullptr;
  shmBytes_ = 0;
  shmId_ = -1;
}

bool X11Presenter::EnsureSharedMemory(size_t bytes) {
  if (!shmAvailable_) return false;
  if (shmSegment_ && shmBytes_ >= bytes) return true;
  ReleaseSharedMemory();
  // Readable and writable by this user only; removed at once so it vanishes with the process.
  shmId_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (shmId_ < 0) {
    shmAvailable_ = false;
    return false;
  }
  void* address = shmat(shmId_, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(shmId_, IPC_RMID, nullptr);
    shmAvailable_ = false;
    return false;
  }
  xcb_connection_t* c = Conn(connection_);
  shmSegment_ = xcb_generate_id(c);
  xcb_generic_error_t* error = xcb_request_check(
      c, xcb_shm_attach_checked(c, shmSegment_, static_cast<uint32_t>(shmId_), 0));
  shmctl(shmId_, IPC_RMID, nullptr);
  shmAddress_ = static_cast<uint8_t*>(address);
  shmBytes_ = bytes;
  if (error) {
    // A remote server cannot see our memory: upload images instead from now on.
    free(error);
    shmSegment_ = 0;
    ReleaseSharedMemory();
    shmAvailable_ = false;
    return false;
  }
  return true;
}

bool X11Presenter::WaitForCompletion(int64_t deadlineMicros) {
  if (!pending_) return true;
  xcb_connection_t* c = Conn(connection_);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::microseconds(deadlineMicros);
  xcb_get_input_focus_cookie_t cookie{pendingSequence_};
  for (;;) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(c, cookie.sequence, &reply, &error)) {
      free(reply);
      free(error);
      pending_ = false;
      return true;
    }
    if (xcb_connection_has_error(c)) {
      pending_ = false;
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ++dropped_;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

bool X11Presenter::Present(const uint8_t* pixels, uint32_t width, uint32_t height,
                           uint32_t stride) {
  xcb_connection_t* c = Conn(connection_);
  if (!gc_ || !c || xcb_connection_has_error(c) || width == 0 || height == 0) return false;
  if (pending_ && !WaitForCompletion(0)) return false;
  const size_t rowBytes = size_t{width} * 4;
  if (EnsureSharedMemory(rowBytes * height)) {
    for (uint32_t y = 0; y < height; ++y) {
      std::memcpy(shmAddress_ + rowBytes * y, pixels + size_t{stride} * y, rowBytes);
    }
    xcb_shm_put_image(c, window_, gc_, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                      0, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, 0,
                      depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shmSegment_, 0);
    pendingSequence_ = xcb_get_input_focus(c).sequence;
    pending_ = true;
    xcb_flush(c);
    return true;
  }
  // Plain uploads in strips that fit the server's request size.
  const size_t maxRequest = size_t{xcb_get_maximum_request_length(c)} * 4;
  const size_t rowsPerStrip = std::max<size_t>(1, (maxRequest - 64) / rowBytes);
  for (uint32_t y = 0; y < height;) {
    const uint32_t rows = static_cast<uint32_t>(std::min<size_t>(rowsPerStrip, height - y));
    if (stride == rowBytes) {
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<uint16_t>(width),
                    static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y), 0, depth_,
                    static_cast<uint32_t>(rowBytes * rows), pixels + size_t{stride} * y);
    } else {
      std::vector<uint8_t> strip(rowBytes * rows);
      for (uint32_t r = 0; r < rows; ++r) {
        std::memcpy(&strip[rowBytes * r], pixels + size_t{stride} * (y + r), rowBytes);
      }
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<uint16_t>(width),
                    static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y), 0, depth_,
                    static_cast<uint32_t>(strip.size()), strip.data());
    }
    y += rows;
  }
  xcb_flush(c);
  return true;
}

}  // namespace crl::ui
