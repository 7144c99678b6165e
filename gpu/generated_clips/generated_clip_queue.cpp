#include "gpu/generated_clips/generated_clip_queue.h"

#include "gpu/generated_clips/generated_clip_pictures.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/threads/thread_start.h"

namespace rhv::media {

std::int32_t GeneratedClipPictureHeight(std::int32_t height) {
  return std::max(height, 1);
}

std::int32_t GeneratedClipPictureWidth(std::int32_t height) {
  const std::int64_t width =
      (16 * static_cast<std::int64_t>(GeneratedClipPictureHeight(height)) + 4) / 9;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(width, 1, INT32_MAX));
}

GeneratedClipThumbnail RenderSwatch(const GeneratedClipJob& job) {
  GeneratedClipThumbnail thumbnail;
  thumbnail.key = job.key;
  thumbnail.width = GeneratedClipPictureWidth(job.key.height);
  thumbnail.height = GeneratedClipPictureHeight(job.key.height);
  const auto byte = [](float value) {
    const float clamped = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    return static_cast<std::byte>(std::lround(clamped * 255.0f));
  };
  const std::array<float, 4>& c = job.swatchColor;
  const float alpha = std::isfinite(c[3]) ? std::clamp(c[3], 0.0f, 1.0f) : 1.0f;
  // Premultiplied BGRA, as every picture the timeline draws.
  const std::byte pixel[4] = {byte(c[2] * alpha), byte(c[1] * alpha), byte(c[0] * alpha),
                              byte(alpha)};
  auto pixels = std::make_shared<std::vector<std::byte>>(
      static_cast<std::size_t>(thumbnail.width) * static_cast<std::size_t>(thumbnail.height) * 4);
  for (std::size_t i = 0; i < pixels->size(); i += 4)
    std::copy(pixel, pixel + 4, pixels->begin() + static_cast<std::ptrdiff_t>(i));
  thumbnail.pixels = std::move(pixels);
  thumbnail.color = c;
  return thumbnail;
}

GeneratedClipRenderWorker::GeneratedClipRenderWorker()
    : GeneratedClipRenderWorker(MakeGeneratedClipRenderer({})) {}

GeneratedClipRenderWorker::GeneratedClipRenderWorker(GeneratedClipRenderer renderer)
    : renderer_(std::move(renderer)) {
  worker_ = crl::platform::StartThread(
      {"generated-clips", crl::platform::ThreadPriority::BelowNormal}, [this] { Work(); });
}

GeneratedClipRenderWorker::~GeneratedClipRenderWorker() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  device_.reset();
  results_.clear();
  pendingJobs_.clear();
}

bool GeneratedClipRenderWorker::Submit(GeneratedClipJob job) {
  {
    std::lock_guard guard(lock_);
    if (stopping_) return false;
    for (const GeneratedClipJob& pending : pendingJobs_) {
      if (pending.key == job.key) return true;
    }
    if (pendingJobs_.size() >= kMaxPending) return false;
    pendingJobs_.push_front(std::move(job));
  }
  wake_.notify_one();
  return true;
}

std::vector<GeneratedClipThumbnail> GeneratedClipRenderWorker::TakeResults() {
  std::vector<GeneratedClipThumbnail> taken;
  {
    std::lock_guard guard(lock_);
    taken.swap(results_);
  }
  wake_.notify_one();
  return taken;
}

void GeneratedClipRenderWorker::SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device) {
  std::shared_ptr<crl::ui::GraphicsDevice> previous;
  std::lock_guard guard(lock_);
  previous = std::exchange(device_, std::move(device));
}

bool GeneratedClipRenderWorker::Stopping() {
  std::lock_guard guard(lock_);
  return stopping_;
}

void GeneratedClipRenderWorker::Work() {
  GeneratedClipJob job;
  for (;;) {
    std::shared_ptr<crl::ui::GraphicsDevice> device;
    {
      std::unique_lock guard(lock_);
      wake_.wait(guard, [&] { return stopping_ || !pendingJobs_.empty(); });
      if (stopping_) return;
      job = std::move(pendingJobs_.front());
      pendingJobs_.pop_front();
      device = device_;
    }
    // Rendering runs without the lock, and is never cut short by a stop. A renderer that
    // throws (the particle rasteriser reports failures that way) must not end the editor: the
    // job still gets its flat swatch, as when no renderer draws its kind.
    GeneratedClipThumbnail thumbnail;
    try {
      thumbnail = renderer_(job, device);
    } catch (...) {
      try {
        thumbnail = RenderSwatch(job);
      } catch (...) {
        thumbnail = GeneratedClipThumbnail{};
        thumbnail.key = job.key;
        thumbnail.color = job.swatchColor;
      }
    }
    {
      std::unique_lock guard(lock_);
      wake_.wait(guard, [&] { return stopping_ || results_.size() < kMaxResults; });
      if (stopping_) return;
      results_.push_back(std::move(thumbnail));
    }
    job = GeneratedClipJob{};
  }
}

}  // namespace rhv::media
