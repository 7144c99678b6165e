#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "media/capture/frames/capture_frame.h"

namespace rhv::media::capture {

// The current format of a paced source (display, window) and the size change it asks its
// session to accept. A new picture of another size is held back while such a change is pending,
// and accepted once the session applied it.
class SourceFormatState {
 public:
  void Reset(const CaptureVideoFormat& format);
  CaptureVideoFormat Current() const;
  // The first picture fixes the size without asking anyone.
  void AdoptSize(std::int32_t width, std::int32_t height);
  // A picture of this size was seen: when it differs from the current size, it becomes the
  // pending change with the current rate.
  void NoteSizeChange(std::int32_t width, std::int32_t height);
  // False while a valid change is pending and the size is not the current one.
  bool Accepts(std::int32_t width, std::int32_t height) const;
  bool HasPendingChange() const;
  std::optional<CaptureVideoFormat> PendingFormatChange() const;
  void ApplyFormat(const CaptureVideoFormat& format);

 private:
  bool PendingValid() const { return pending_.IsValid() && !pending_.SameSize(current_); }

  mutable std::mutex mutex_;
  CaptureVideoFormat current_;
  CaptureVideoFormat pending_;
};

// The texts a source explains itself with: the first stop reason and the first last error stay;
// the live status is replaced freely.
class SourceTexts {
 public:
  void SetStopReason(const std::string& text);
  void SetLastError(const std::string& text);
  void SetLiveStatus(const std::string& text);
  std::string StopReason() const;
  // The live status when there is one, else the last error.
  std::string StatusText() const;

 private:
  mutable std::mutex mutex_;
  std::string stopReason_;
  std::string lastError_;
  std::string liveStatus_;
};

}  // namespace rhv::media::capture
