#include <xcb/randr.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "media/capture/x11/display_discovery.h"
#include "media/capture/x11/display_grabber.h"
#include "media/capture/x11/shm_image.h"
#include "media/capture/x11/x11_connection.h"
#include "media/capture/x11/x11_pointer.h"

namespace rhv::media::capture {
namespace {

class X11DisplayGrabber final : public DisplayGrabber {
 public:
  explicit X11DisplayGrabber(bool withPointer) : withPointer_(withPointer) {}
  ~X11DisplayGrabber() override { Close(); }

  GrabStatus Open(const std::string& displayId, std::string* sentence) override {
    image_.Release();
    if (!connection_ || xcb_connection_has_error(connection_->Get()) != 0) {
      connection_ = std::make_unique<X11Connection>();
      watching_ = false;
    }
    const auto say = [sentence](const char* text) {
      if (sentence != nullptr) *sentence = text;
    };
    if (!connection_->Connected()) {
      say("The graphics system could not be reached.");
      return {GrabResult::NotFound, 0};
    }
    if (!FindDisplay(ListDisplays(*connection_), displayId, &display_)) {
      say(displayId.empty() ? "No display is attached." : "The chosen display is not attached.");
      return {GrabResult::NotFound, 0};
    }
    if (!ScreenIsBgrx(connection_->Screen())) {
      say("This display cannot be duplicated on this system.");
      return {GrabResult::Unsupported, 0};
    }
    const std::size_t bytes = static_cast<std::size_t>(display_.width) *
                              static_cast<std::size_t>(display_.height) * 4;
    if (!image_.Ensure(connection_->Get(), bytes)) {
      say("This display could not be opened for recording.");
      return {GrabResult::Other, 0};
    }
    Watch();
    return {};
  }

  bool DisplayPresent(const std::string& displayId) override {
    X11Connection probe;
    return FindDisplay(ListDisplays(probe), displayId, nullptr);
  }

  std::int32_t Left() const override { return display_.left; }
  std::int32_t Top() const override { return display_.top; }
  std::int32_t ModeWidth() const override { return display_.width; }
  std::int32_t ModeHeight() const override { return display_.height; }

  GrabStatus Acquire(std::int32_t, AcquiredPicture* acquired) override {
    xcb_connection_t* c = connection_->Get();
    if (xcb_connection_has_error(c) != 0) return {GrabResult::SessionDisconnected, 0};
    if (TakeScreenChanges()) {
      DisplayInfo now;
      if (!FindDisplay(ListDisplays(*connection_), display_.id, &now)) {
        return {GrabResult::DeviceRemoved, 0};
      }
      if (now.left != display_.left || now.top != display_.top || now.width != display_.width ||
          now.height != display_.height) {
        return {GrabResult::AccessLost, 0};  // a mode change: re-open at the new size
      }
    }
    if (!image_.Grab(connection_->Root(), display_.left, display_.top, display_.width,
                     display_.height)) {
      return {GrabResult::AccessLost, 0};
    }
    acquired->newImage = true;
    acquired->pointerChanged = withPointer_ && pointer_.Read(c);
    return {};
  }

  GrabStatus Copy(HeldPicture& picture, CapturePixelFormat format) override {
    image_.CopyTo(picture, display_.width, display_.height, format);
    return {};
  }

  bool ReadPointerShape(PointerShape* shape) override {
    if (!pointer_.Known()) return false;
    *shape = pointer_.Shape();
    return true;
  }

  void ReleaseFrame() override {}

  bool PointerPosition(std::int32_t* x, std::int32_t* y) override {
    if (!pointer_.Known()) return false;
    *x = pointer_.X();
    *y = pointer_.Y();
    return true;
  }

  void Close() override {
    image_.Release();
    connection_.reset();
    watching_ = false;
  }

 private:
  // Asks for RandR's screen changes and the XFixes version once per connection.
  void Watch() {
    if (watching_) return;
    watching_ = true;
    xcb_connection_t* c = connection_->Get();
    xcb_randr_select_input(c, connection_->Root(),
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    randrEventBase_ = randr != nullptr && randr->present ? randr->first_event : -1;
    pointer_ = X11Pointer();
    pointer_.Prepare(c);
    xcb_flush(c);
  }

  // Whether RandR reported a change since the last call.
  bool TakeScreenChanges() {
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->Get())) {
      const int type = event->response_type & 0x7F;
      if (randrEventBase_ >= 0 && (type == randrEventBase_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                   type == randrEventBase_ + XCB_RANDR_NOTIFY)) {
        changed = true;
      }
      std::free(event);
    }
    return changed;
  }

  bool withPointer_ = true;
  std::unique_ptr<X11Connection> connection_;
  DisplayInfo display_;
  ShmImage image_;
  bool watching_ = false;
  int randrEventBase_ = -1;
  X11Pointer pointer_;
};

}  // namespace

std::unique_ptr<DisplayGrabber> MakeX11DisplayGrabber(bool withPointer) {
  return std::make_unique<X11DisplayGrabber>(withPointer);
}

}  // namespace rhv::media::capture
