#include "media/capture/frames/capture_preview.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/time/rational.h"

namespace rhv::media::capture {
namespace {

// An eighth of a second of picture time between two pictures.
constexpr std::int64_t kPictureInterval = crl::kTicksPerSecond / 8;
constexpr std::int32_t kReadAttempts = 6;

std::uint8_t Clamp255(std::int32_t value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Limited-range YUV to BGR, BT.601 below 720 rows and BT.709 from there, offsets and rounding
// folded into the constants.
void YuvToBgr(std::int32_t y, std::int32_t u, std::int32_t v, bool bt709, std::int32_t bgr[3]) {
  const std::int32_t c = 298 * y;
  if (bt709) {
    bgr[0] = (c + 541 * u - 73888) >> 8;
    bgr[1] = (c - 55 * u - 136 * v + 19808) >> 8;
    bgr[2] = (c + 459 * v - 63392) >> 8;
  } else {
    bgr[0] = (c + 516 * u - 70688) >> 8;
    bgr[1] = (c - 100 * u - 208 * v + 34784) >> 8;
    bgr[2] = (c + 409 * v - 56992) >> 8;
  }
}

}  // namespace

CaptureFrameView::~CaptureFrameView() {
  Release();
}

CaptureFrameView::CaptureFrameView(CaptureFrameView&& other) noexcept
    : plane0(other.plane0),
      stride0(other.stride0),
      plane1(other.plane1),
      stride1(other.stride1),
      planeCount(other.planeCount),
      payload_(std::exchange(other.payload_, nullptr)),
      ops_(std::exchange(other.ops_, nullptr)) {
  other.planeCount = 0;
}

void CaptureFrameView::Release() {
  void* payload = std::exchange(payload_, nullptr);
  const CaptureGpuPayloadOps* ops = std::exchange(ops_, nullptr);
  if (payload != nullptr && ops != nullptr && ops->unmap != nullptr) ops->unmap(payload);
  planeCount = 0;
}

CaptureFrameView MakeFrameView(const CaptureFrame& frame) {
  CaptureFrameView view;
  if (!frame.gpuPayload.Empty()) {
    const CaptureGpuPayloadOps* ops = frame.gpuPayload.Ops();
    if (ops == nullptr || ops->map == nullptr) return view;
    if (!ops->map(frame.gpuPayload.Payload(), view, frame)) return CaptureFrameView();
    if (view.planeCount == 1 || view.planeCount == 2) {
      view.payload_ = frame.gpuPayload.Payload();
      view.ops_ = ops;
      return view;
    }
    if (ops->unmap != nullptr) ops->unmap(frame.gpuPayload.Payload());
    return CaptureFrameView();
  }
  const std::int64_t rows = FrameRows(frame.pixelFormat, frame.height);
  if (frame.stride <= 0 || frame.height <= 0 ||
      static_cast<std::int64_t>(frame.bytes.size()) < std::int64_t{frame.stride} * rows) {
    return view;
  }
  view.plane0 = frame.bytes.data();
  view.stride0 = frame.stride;
  view.planeCount = 1;
  if (frame.pixelFormat == CapturePixelFormat::Nv12) {
    view.plane1 = frame.bytes.data() + std::int64_t{frame.stride} * frame.height;
    view.stride1 = frame.stride;
    view.planeCount = 2;
  }
  return view;
}

bool CapturePreviewBuffer::Skip() {
  skipped_.fetch_add(1, std::memory_order_relaxed);
  return false;
}

bool CapturePreviewBuffer::Offer(const CaptureFrame& frame) {
  if (!enabled_.load(std::memory_order_relaxed)) return false;
  const std::int32_t w = frame.width;
  const std::int32_t h = frame.height;
  const std::int64_t t = frame.timestamp;
  if (w <= 0 || h <= 0 || frame.stride <= 0) return Skip();
  if (hasLast_ && t >= lastTimestamp_ && t - lastTimestamp_ < kPictureInterval) return Skip();

  const std::int32_t limit = maxSize_.load(std::memory_order_relaxed);
  const std::int32_t longest = std::max(w, h);
  const double scale = longest > limit ? static_cast<double>(limit) / longest : 1.0;
  CaptureFrameView view = MakeFrameView(frame);
  const bool nv12 = frame.pixelFormat == CapturePixelFormat::Nv12;
  if (view.planeCount == 0 || (nv12 && view.planeCount != 2)) return Skip();

  std::int32_t slot = -1;
  const std::int32_t published = published_.load(std::memory_order_acquire);
  for (std::int32_t i = 0; i < 3; ++i) {
    const std::int32_t g = (next_ + i) % 3;
    if (g == published) continue;
    std::int32_t free = 0;
    if (states_[static_cast<std::size_t>(g)].compare_exchange_strong(free, -1,
                                                                     std::memory_order_acquire)) {
      slot = g;
      break;
    }
  }
  if (slot < 0) return Skip();
  next_ = (slot + 1) % 3;

  CapturePreviewImage& image = slots_[static_cast<std::size_t>(slot)];
  const std::int32_t ow = std::max(static_cast<std::int32_t>(w * scale), 1);
  const std::int32_t oh = std::max(static_cast<std::int32_t>(h * scale), 1);
  image.width = ow;
  image.height = oh;
  image.pixels.resize(static_cast<std::size_t>(ow) * static_cast<std::size_t>(oh) * 4);
  const bool bt709 = h >= 720;
  for (std::int32_t j = 0; j < oh; ++j) {
    const std::int64_t y0 = std::int64_t{j} * h / oh;
    const std::int64_t y1 = std::max(y0 + 1, std::min(std::int64_t{j + 1} * h / oh, std::int64_t{h}));
    for (std::int32_t i = 0; i < ow; ++i) {
      const std::int64_t x0 = std::int64_t{i} * w / ow;
      const std::int64_t x1 =
          std::max(x0 + 1, std::min(std::int64_t{i + 1} * w / ow, std::int64_t{w}));
      std::int64_t sum[3] = {0, 0, 0};
      for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = x0; x < x1; ++x) {
          if (nv12) {
            const std::int32_t luma = view.plane0[y * view.stride0 + x];
            const std::uint8_t* chroma = view.plane1 + (y / 2) * view.stride1 + (x / 2) * 2;
            std::int32_t bgr[3];
            YuvToBgr(luma, chroma[0], chroma[1], bt709, bgr);
            for (int c = 0; c < 3; ++c) sum[c] += Clamp255(bgr[c]);
          } else {
            const std::uint8_t* pixel = view.plane0 + y * view.stride0 + x * 4;
            for (int c = 0; c < 3; ++c) sum[c] += pixel[c];
          }
        }
      }
      const std::int64_t count = (y1 - y0) * (x1 - x0);
      std::uint8_t* out = image.pixels.data() + (std::size_t{static_cast<std::size_t>(j)} * ow + i) * 4;
      for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(sum[c] / count);
      out[3] = 255;
    }
  }
  image.sequence = publishedSequence_.load(std::memory_order_relaxed) + 1;
  lastTimestamp_ = t;
  hasLast_ = true;
  made_.fetch_add(1, std::memory_order_relaxed);
  states_[static_cast<std::size_t>(slot)].store(0, std::memory_order_release);
  published_.store(slot, std::memory_order_release);
  publishedSequence_.store(image.sequence, std::memory_order_relaxed);
  return true;
}

bool CapturePreviewBuffer::ReadPreview(CapturePreviewImage& picture) {
  for (std::int32_t attempt = 0; attempt < kReadAttempts; ++attempt) {
    const std::int32_t slot = published_.load(std::memory_order_acquire);
    if (slot < 0) return false;
    std::atomic<std::int32_t>& state = states_[static_cast<std::size_t>(slot)];
    std::int32_t readers = state.load(std::memory_order_acquire);
    bool held = false;
    while (readers >= 0 && readers != std::numeric_limits<std::int32_t>::max()) {
      if (state.compare_exchange_weak(readers, readers + 1, std::memory_order_acquire)) {
        held = true;
        break;
      }
    }
    if (!held) continue;
    if (published_.load(std::memory_order_acquire) != slot) {
      state.fetch_sub(1, std::memory_order_release);
      continue;
    }
    const CapturePreviewImage& image = slots_[static_cast<std::size_t>(slot)];
    bool copied = false;
    if (image.width >= 1 && image.height >= 1 &&
        image.pixels.size() >= static_cast<std::size_t>(image.width) * image.height * 4) {
      picture.width = image.width;
      picture.height = image.height;
      picture.pixels = image.pixels;
      picture.sequence = image.sequence;
      copied = true;
    }
    state.fetch_sub(1, std::memory_order_release);
    return copied;
  }
  return false;
}

}  // namespace rhv::media::capture
