#include <xcb/composite.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "media/capture/frames/capture_frame_ring.h"
#include "media/capture/frames/source_format_state.h"
#include "media/capture/x11/shm_image.h"
#include "media/capture/x11/window_discovery.h"
#include "media/capture/x11/x11_capture_sources.h"
#include "media/capture/x11/x11_connection.h"
#include "media/capture/x11/x11_pointer.h"
#include "platform/threads/thread_start.h"

namespace rhv::media::capture {
namespace {

// Records one top-level window through the pixmap Composite keeps of it: a paced worker copies
// the newest picture each tick, repeating it while the window shows nothing new, follows the
// window's size and stops when the window is closed.
class WindowCaptureSource final : public VideoCaptureSource {
 public:
  WindowCaptureSource(std::string windowId, const CaptureSourceOptions& options)
      : windowId_(std::move(windowId)), captureCursor_(options.captureCursor) {}
  ~WindowCaptureSource() override { Stop(); }

  bool Start(const CaptureVideoFormat& format, CaptureFrameRing* ring, std::int64_t takeStart,
             std::string* error) override {
    takeStart_ = takeStart;
    if (running_) return true;
    const auto fail = [error](const char* sentence) {
      if (error != nullptr) *error = sentence;
      return false;
    };
    if (ring == nullptr || !format.IsValid()) {
      return fail("The window source was given no valid format.");
    }
    connection_ = std::make_unique<X11Connection>();
    if (!connection_->Connected()) return fail("Window recording is unavailable on this system.");
    WindowInfo window;
    if (!FindWindow(ListWindows(*connection_), windowId_, &window)) {
      return fail("That window is not open.");
    }
    window_ = window.handle;
    xcb_connection_t* c = connection_->Get();
    XcbErrorSink versionSink;
    XcbReply<xcb_composite_query_version_reply_t> version(xcb_composite_query_version_reply(
        c, xcb_composite_query_version(c, 0, 4), &versionSink.error));
    if (!version || !ScreenIsBgrx(connection_->Screen())) {
      return fail("Window recording is unavailable on this system.");
    }
    if (xcb_generic_error_t* redirect = xcb_request_check(
            c, xcb_composite_redirect_window_checked(c, window_, XCB_COMPOSITE_REDIRECT_AUTOMATIC))) {
      std::free(redirect);
      return fail("That window could not be opened for recording.");
    }
    if (!ReadSize(&poolWidth_, &poolHeight_) || poolWidth_ < 1 || poolHeight_ < 1) {
      return fail("That window has no size to record.");
    }
    if (!image_.Ensure(c, static_cast<std::size_t>(poolWidth_) * poolHeight_ * 4)) {
      return fail("The recording buffers could not be made.");
    }
    if (!NamePixmap()) return fail("Recording that window was refused.");
    pointer_.Prepare(c);
    formats_.Reset(format);
    ring_ = ring;
    stop_ = false;
    running_ = true;
    worker_ = crl::platform::StartThread({"window-capture"}, [this] { Work(); });
    return true;
  }

  void Stop() override {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    running_ = false;
    if (connection_ && connection_->Connected()) {
      if (pixmap_ != XCB_NONE) xcb_free_pixmap(connection_->Get(), pixmap_);
      xcb_composite_unredirect_window(connection_->Get(), window_,
                                      XCB_COMPOSITE_REDIRECT_AUTOMATIC);
      xcb_flush(connection_->Get());
    }
    pixmap_ = XCB_NONE;
    image_.Release();
    connection_.reset();
  }

  bool IsRunning() const override { return running_; }
  std::string StopReason() const override { return texts_.StopReason(); }
  std::optional<CaptureVideoFormat> PendingFormatChange() const override {
    return formats_.PendingFormatChange();
  }
  void ApplyFormat(const CaptureVideoFormat& format) override { formats_.ApplyFormat(format); }

 private:
  bool ReadSize(std::int32_t* width, std::int32_t* height) {
    xcb_connection_t* c = connection_->Get();
    XcbErrorSink sink;
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window_), &sink.error));
    if (!geometry) return false;
    *width = geometry->width;
    *height = geometry->height;
    return true;
  }

  // The window's current picture as a pixmap; a new one is needed after a resize or a remap.
  bool NamePixmap() {
    xcb_connection_t* c = connection_->Get();
    if (pixmap_ != XCB_NONE) xcb_free_pixmap(c, pixmap_);
    pixmap_ = xcb_generate_id(c);
    if (xcb_generic_error_t* error =
            xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window_, pixmap_))) {
      std::free(error);
      pixmap_ = XCB_NONE;
      return false;
    }
    return true;
  }

  // The window's picture into `copy`; false when there is none to copy now.
  bool CopyWindow(HeldPicture& copy) {
    if (pixmap_ == XCB_NONE && !NamePixmap()) return false;
    if (!image_.Grab(pixmap_, 0, 0, poolWidth_, poolHeight_)) {
      // Unmapped windows lose their pixmap; ask for a new one next time.
      xcb_free_pixmap(connection_->Get(), pixmap_);
      pixmap_ = XCB_NONE;
      return false;
    }
    const std::int32_t width = poolWidth_ & ~1;
    const std::int32_t height = poolHeight_ & ~1;
    if (width <= 1 || height <= 1) return false;
    image_.CopyTo(copy, width, height, CapturePixelFormat::Bgra);
    return true;
  }

  void Work() {
    const std::int64_t base = SteadyNanos();
    const double period = FramePeriodSeconds(formats_.Current());
    xcb_connection_t* c = connection_->Get();
    PointerShape pointer;
    for (std::int64_t tick = 0;; ++tick) {
      const std::int64_t due = TickDueNanos(base, tick, period);
      while (SteadyNanos() < due && !stop_) SleepTowards(due);
      if (stop_) break;
      if (!connection_->WindowExists(window_)) {
        texts_.SetStopReason("That window was closed.");
        break;
      }
      std::int32_t width = 0;
      std::int32_t height = 0;
      if (ReadSize(&width, &height) && width > 0 && height > 0 &&
          (width != poolWidth_ || height != poolHeight_)) {
        if (image_.Ensure(c, static_cast<std::size_t>(width) * height * 4) && NamePixmap()) {
          poolWidth_ = width;
          poolHeight_ = height;
          formats_.NoteSizeChange(width & ~1, height & ~1);
        }
      }
      HeldPicture copy;
      copy.bytes = std::move(scratch_);
      if (CopyWindow(copy)) {
        if (held_.width == 0) {
          formats_.AdoptSize(copy.width, copy.height);
          held_ = std::move(copy);
        } else {
          if (copy.width != held_.width || copy.height != held_.height) {
            formats_.NoteSizeChange(copy.width, copy.height);
          }
          if (formats_.Accepts(copy.width, copy.height)) {
            scratch_ = std::move(held_.bytes);
            held_ = std::move(copy);
          } else {
            scratch_ = std::move(copy.bytes);
          }
        }
      } else {
        scratch_ = std::move(copy.bytes);
      }
      if (captureCursor_ && pointer_.Read(c)) pointer = pointer_.Shape();
      Publish(pointer);
      if (stop_) break;
    }
    running_ = false;
  }

  void Publish(const PointerShape& pointer) {
    if (held_.width == 0) {
      ring_->AddDrops(1);
      return;
    }
    const CaptureVideoFormat current = formats_.Current();
    if ((held_.width != current.width || held_.height != current.height) &&
        !formats_.HasPendingChange()) {
      return;  // the session took the new size; the old picture is not shown again
    }
    CaptureFrame* slot = ring_->Acquire();
    if (slot == nullptr) return;
    slot->timestamp = TicksSince(takeStart_.load(), SteadyNanos());
    slot->width = held_.width;
    slot->height = held_.height;
    slot->stride = held_.stride;
    slot->pixelFormat = CapturePixelFormat::Bgra;
    const std::size_t size = static_cast<std::size_t>(held_.stride) * held_.height;
    slot->bytes.resize(size);
    std::memcpy(slot->bytes.data(), held_.bytes.data(), std::min(size, held_.bytes.size()));
    if (captureCursor_ && pointer.Usable() && pointer_.Known()) {
      DrawPointer(*slot, pointer, pointer_.X() - WindowLeft(), pointer_.Y() - WindowTop());
    }
    ring_->Commit();
  }

  // The window's place on the screen, for the pointer.
  std::int32_t WindowLeft() { return Origin().first; }
  std::int32_t WindowTop() { return Origin().second; }
  std::pair<std::int32_t, std::int32_t> Origin() {
    xcb_connection_t* c = connection_->Get();
    XcbErrorSink sink;
    XcbReply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window_, connection_->Root(), 0, 0), &sink.error));
    return reply ? std::pair<std::int32_t, std::int32_t>{reply->dst_x, reply->dst_y}
                 : std::pair<std::int32_t, std::int32_t>{0, 0};
  }

  std::string windowId_;
  bool captureCursor_ = false;
  std::atomic<std::int64_t> takeStart_{0};
  std::unique_ptr<X11Connection> connection_;
  xcb_window_t window_ = XCB_NONE;
  xcb_pixmap_t pixmap_ = XCB_NONE;
  std::int32_t poolWidth_ = 0;
  std::int32_t poolHeight_ = 0;
  ShmImage image_;
  X11Pointer pointer_;
  CaptureFrameRing* ring_ = nullptr;
  SourceFormatState formats_;
  SourceTexts texts_;
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  HeldPicture held_;
  std::vector<std::uint8_t> scratch_;
};

}  // namespace

std::unique_ptr<VideoCaptureSource> MakeWindowCaptureSource(const std::string& windowId,
                                                            const CaptureSourceOptions& options) {
  return std::make_unique<WindowCaptureSource>(windowId, options);
}

}  // namespace rhv::media::capture
