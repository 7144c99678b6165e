#include "gpu/graphic_support/graphic_support.h"

#include <algorithm>
#include <chrono>

namespace rhv::gfx {

namespace {

constexpr std::uint64_t kFnvBasis = 0xCBF29CE484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ull;

std::uint64_t FnvByte(std::uint64_t h, std::uint8_t byte) {
  return (h ^ byte) * kFnvPrime;
}

}  // namespace

std::uint64_t FontResolutionKeyHash::operator()(const FontResolutionKey& key) const {
  std::uint64_t h = kFnvBasis;
  for (const char16_t unit : key.family) {
    h = FnvByte(h, static_cast<std::uint8_t>(unit & 0xFF));
    h = FnvByte(h, static_cast<std::uint8_t>(unit >> 8));
  }
  std::uint64_t g = kFnvBasis;
  for (int i = 0; i < 8; ++i)
    g = FnvByte(g, static_cast<std::uint8_t>(key.fontMediaId >> (8 * i)));
  // The 32-bit golden-ratio constant, as the cache has always mixed it.
  return h ^ ((h << 6) + (h >> 2) + 0x9E3779B9ull + g);
}

void TitleTextLayout::UpdateBounds() {
  if (lines.empty()) {
    bounds = {box[0], box[1], box[0], box[1]};
    lastFittingLine = -1;
    overflows = false;
    return;
  }
  bounds = {lines[0].left, lines[0].top, lines[0].right, lines[0].bottom};
  for (const TitleLineBox& line : lines) {
    bounds[0] = std::min(bounds[0], line.left);
    bounds[1] = std::min(bounds[1], line.top);
    bounds[2] = std::max(bounds[2], line.right);
    bounds[3] = std::max(bounds[3], line.bottom);
  }
  constexpr float kTolerance = 0.01f;
  lastFittingLine = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!(lines[i].bottom <= box[3] + kTolerance)) break;
    lastFittingLine = static_cast<std::int32_t>(i);
  }
  overflows = bounds[0] < box[0] - kTolerance || bounds[1] < box[1] - kTolerance ||
              bounds[2] > box[2] + kTolerance || bounds[3] > box[3] + kTolerance;
}

PhaseStopwatch::PhaseStopwatch(std::int64_t* counter)
    : counter_(counter), start_(NowNanoseconds()) {}

PhaseStopwatch::~PhaseStopwatch() {
  Stop();
}

void PhaseStopwatch::Stop() {
  if (running_) StopAt(NowNanoseconds());
}

void PhaseStopwatch::StopAt(std::int64_t nowNanoseconds) {
  if (!running_) return;
  running_ = false;
  if (counter_ != nullptr) *counter_ += (nowNanoseconds - start_) / 1000;
}

std::int64_t PhaseStopwatch::NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace rhv::gfx
