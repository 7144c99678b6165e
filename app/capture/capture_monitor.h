#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/capture/capture_source.h"
#include "audio/capture/recorders/audio_input_monitor.h"
#include "media/capture/frames/capture_preview.h"
#include "media/capture/sessions/capture_video_session.h"

// What the capture screen shows of each rack source, and the monitors that show it between
// takes.
namespace rhv::app {

// A source's runtime status: while idle from its monitor, while recording from its recorder.
struct CaptureSourceStatus {
  std::uint64_t sourceId = 0;
  bool loading = false;
  bool running = false;
  bool failed = false;
  bool reconnecting = false;
  std::int32_t reconnects = 0;
  std::int64_t framesWritten = 0;
  std::int64_t dropped = 0;
  double stalledSeconds = 0;
  std::string transport;
  std::int64_t callbackMaxUs = 0;
  std::int64_t transferMaxUs = 0;
  std::int32_t transferQueueMax = 0;
  crl::audio::AudioLevels levels;
  media::capture::CapturePreviewImage preview;
  std::u16string error;
};

// Why a source was refused, for the capture screen to show. This system has no privacy
// settings page to open, so the link stays empty and the error is the whole message.
struct CapturePrivacyHint {
  std::int32_t kind = 0;
  std::u16string error;
  std::u16string link;
};

// One rack source shown live: a preview of a picture source, a meter of a sound source, and
// nothing for a feed.
struct CaptureMonitor {
  std::uint64_t sourceId = 0;
  std::int32_t kind = 0;
  std::string deviceId;
  bool captureCursor = false;
  std::unique_ptr<media::capture::CapturePreviewSession> previewSession;
  std::unique_ptr<media::capture::AudioInputMonitor> audioMonitor;
  std::int64_t failingSince = 0;  // steady nanoseconds at which it is retired; 0: not failing

  void Stop();
};

// The size and rate a picture source is opened with: what was asked for, else the size the
// listing gives the device (or the default device), else 1920 x 1080; even sizes; 30/1 without
// a rate.
media::capture::CaptureVideoFormat ResolveCaptureFormat(
    const media::capture::CaptureVideoFormat& requested,
    const std::vector<CaptureSourceOption>& options, const std::string& deviceId);

}  // namespace rhv::app
