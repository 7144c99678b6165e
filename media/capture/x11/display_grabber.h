#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/capture/frames/capture_frame.h"
#include "media/capture/x11/pointer_shape.h"

namespace rhv::media::capture {

// Outcomes of the display grabber's calls. X11 gives only some of them (a display that went or
// changed its mode, a refused image); the others (a secure screen, another recorder holding the
// display, a reset adapter) keep their sentences for grabbers that report them.
enum class GrabResult : std::int32_t {
  Ok,
  WaitTimeout,
  NotFound,
  Unsupported,
  AccessDenied,
  AccessLost,
  DeviceRemoved,
  NotCurrentlyAvailable,
  SessionDisconnected,
  Other,
};

struct GrabStatus {
  GrabResult result = GrabResult::Ok;
  std::uint32_t code = 0;  // the system's own code for Other

  bool Ok() const { return result == GrabResult::Ok; }
};

// The failure text of an outcome.
std::string GrabFailureSentence(const GrabStatus& status);

// A picture the source holds between ticks.
struct HeldPicture {
  std::int32_t width = 0;  // 0: no picture
  std::int32_t height = 0;
  std::int32_t stride = 0;
  std::vector<std::uint8_t> bytes;
};

// What one acquire brought.
struct AcquiredPicture {
  bool newImage = false;       // the desktop changed since the last one (or it is the first)
  bool pointerChanged = false;  // a new pointer shape waits to be read
};

// Reaches one display for the display source's worker; used by one thread at a time.
class DisplayGrabber {
 public:
  virtual ~DisplayGrabber() = default;
  // Finds the display (empty id: the first) and opens it. On failure `sentence` says why.
  virtual GrabStatus Open(const std::string& displayId, std::string* sentence) = 0;
  virtual bool DisplayPresent(const std::string& displayId) = 0;
  // The open display's place on the desktop and its mode.
  virtual std::int32_t Left() const = 0;
  virtual std::int32_t Top() const = 0;
  virtual std::int32_t ModeWidth() const = 0;
  virtual std::int32_t ModeHeight() const = 0;
  // Waits at most the time for a new picture. Copy and ReadPointerShape refer to what it got.
  virtual GrabStatus Acquire(std::int32_t timeoutMs, AcquiredPicture* acquired) = 0;
  // The acquired picture into `picture`, its rows by the pixel format the slot holds.
  virtual GrabStatus Copy(HeldPicture& picture, CapturePixelFormat format) = 0;
  virtual bool ReadPointerShape(PointerShape* shape) = 0;
  virtual void ReleaseFrame() = 0;
  // The pointer on the desktop; false while it is not showing.
  virtual bool PointerPosition(std::int32_t* x, std::int32_t* y) = 0;
  virtual void Close() = 0;
};

// The grabber over the X server named by DISPLAY: RandR monitors, MIT-SHM images of the root
// window, the pointer from XFixes.
std::unique_ptr<DisplayGrabber> MakeX11DisplayGrabber(bool withPointer);

// The display source over a grabber of the caller's.
std::unique_ptr<VideoCaptureSource> MakeDisplayCaptureSourceWith(
    std::unique_ptr<DisplayGrabber> grabber, const std::string& displayId,
    const CaptureSourceOptions& options);

}  // namespace rhv::media::capture
