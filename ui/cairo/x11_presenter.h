#pragma once

#include <cstddef>
#include <cstdint>

namespace crl::ui {

// Shows premultiplied BGRA pixels in an X11 window: through a shared memory segment when the
// server offers one (MIT-SHM), else by uploading the image in strips. A shared-memory upload is
// followed by a round trip whose answer says the server has read the pixels; the next frame waits
// for it at most `deadline` and is skipped when it has not come, so a stuck server never blocks
// painting and never reads pixels that are being redrawn.
class X11Presenter {
 public:
  X11Presenter(void* connection, uint32_t window);
  ~X11Presenter();
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  bool Usable() const { return gc_ != 0; }
  bool UsesSharedMemory() const { return shmSegment_ != 0; }
  // Whether the previous upload has been read; waits at most `deadlineMicros`.
  bool WaitForCompletion(int64_t deadlineMicros);
  bool Present(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride);
  uint64_t DroppedFrames() const { return dropped_; }

 private:
  bool EnsureSharedMemory(size_t bytes);
  void ReleaseSharedMemory();

  void* connection_ = nullptr;
  uint32_t window_ = 0;
  uint32_t gc_ = 0;
  uint8_t depth_ = 24;
  bool shmAvailable_ = false;
  uint32_t shmSegment_ = 0;
  int shmId_ = -1;
  uint8_t* shmAddress_ = nullptr;
  size_t shmBytes_ = 0;
  bool pending_ = false;
  uint32_t pendingSequence_ = 0;
  uint64_t dropped_ = 0;
};

}  // namespace crl::ui
