#include "media/capture/frames/source_format_state.h"

namespace rhv::media::capture {

void SourceFormatState::Reset(const CaptureVideoFormat& format) {
  std::lock_guard lock(mutex_);
  current_ = format;
  pending_ = {};
}

CaptureVideoFormat SourceFormatState::Current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void SourceFormatState::AdoptSize(std::int32_t width, std::int32_t height) {
  std::lock_guard lock(mutex_);
  current_.width = width;
  current_.height = height;
  pending_ = {};
}

void SourceFormatState::NoteSizeChange(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return;
  std::lock_guard lock(mutex_);
  if (width == current_.width && height == current_.height) return;
  pending_ = {width, height, current_.frameRateNumerator, current_.frameRateDenominator};
}

bool SourceFormatState::Accepts(std::int32_t width, std::int32_t height) const {
  std::lock_guard lock(mutex_);
  return !(PendingValid() && (width != current_.width || height != current_.height));
}

bool SourceFormatState::HasPendingChange() const {
  std::lock_guard lock(mutex_);
  return PendingValid();
}

std::optional<CaptureVideoFormat> SourceFormatState::PendingFormatChange() const {
  std::lock_guard lock(mutex_);
  if (!PendingValid()) return std::nullopt;
  return pending_;
}

void SourceFormatState::ApplyFormat(const CaptureVideoFormat& format) {
  if (!format.IsValid()) return;
  std::lock_guard lock(mutex_);
  current_ = format;
  pending_ = {};
}

void SourceTexts::SetStopReason(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (stopReason_.empty()) stopReason_ = text;
}

void SourceTexts::SetLastError(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (lastError_.empty()) lastError_ = text;
}

void SourceTexts::SetLiveStatus(const std::string& text) {
  std::lock_guard lock(mutex_);
  liveStatus_ = text;
}

std::string SourceTexts::StopReason() const {
  std::lock_guard lock(mutex_);
  return stopReason_;
}

std::string SourceTexts::StatusText() const {
  std::lock_guard lock(mutex_);
  return liveStatus_.empty() ? lastError_ : liveStatus_;
}

}  // namespace rhv::media::capture
