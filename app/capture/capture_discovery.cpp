// What the capture service offers to record: the listings of every kind, the background list
// of running applications, and the sentences of empty lists.
#include <utility>

#include "app/capture/capture_service.h"
#include "audio/capture/applications/audio_applications.h"
#include "audio/devices/audio_endpoints.h"
#include "media/capture/camera/camera_capture.h"
#include "media/capture/x11/display_discovery.h"
#include "media/capture/x11/window_discovery.h"
#include "platform/threads/thread_start.h"

namespace rhv::app {
namespace {

// Screens and windows carry their one size.
CaptureSourceOption PictureOption(std::string id, std::u16string name, bool isDefault,
                                  std::int32_t width, std::int32_t height) {
  CaptureSourceOption option;
  option.id = std::move(id);
  option.name = std::move(name);
  option.isDefault = isDefault;
  if (width > 0 && height > 0) option.formats.push_back({width, height, 0, 1});
  return option;
}

std::vector<CaptureSourceOption> EndpointOptions(bool capture) {
  std::vector<CaptureSourceOption> options;
  for (const crl::audio::AudioDeviceInfo& endpoint : crl::audio::EnumerateAudioDevices(capture)) {
    CaptureSourceOption option;
    option.id = endpoint.id;
    option.name = endpoint.name;
    option.isDefault = endpoint.isDefault;
    option.sampleRate = endpoint.sampleRate;
    option.channels = endpoint.channels;
    options.push_back(std::move(option));
  }
  return options;
}

}  // namespace

std::vector<CaptureSourceOption> CaptureService::ListSources(std::int32_t kind) {
  if (dependencies_.listSources) return dependencies_.listSources(kind);
  std::vector<CaptureSourceOption> options;
  switch (static_cast<CaptureSourceKind>(kind)) {
    case CaptureSourceKind::Screen:
      for (const auto& display : media::capture::ListDisplays()) {
        options.push_back(PictureOption(display.id, display.name, display.primary,
                                        display.width, display.height));
      }
      break;
    case CaptureSourceKind::Window:
      for (const auto& window : media::capture::ListWindows()) {
        options.push_back(
            PictureOption(window.id, window.name, false, window.width, window.height));
      }
      break;
    case CaptureSourceKind::Camera:
    case CaptureSourceKind::CaptureCard:
      for (const auto& camera : media::capture::ListCameras()) {
        options.push_back(PictureOption(camera.id, camera.name, false, 0, 0));
      }
      break;
    case CaptureSourceKind::Microphone:
      return EndpointOptions(true);
    case CaptureSourceKind::SystemAudio:
      return EndpointOptions(false);
    case CaptureSourceKind::ApplicationAudio: {
      if (RefreshApplications()) return {};
      std::lock_guard lock(applicationsMutex_);
      return applications_;
    }
    default:
      break;
  }
  return options;
}

bool CaptureService::IsListing(std::int32_t kind) {
  if (dependencies_.listSources ||
      kind != static_cast<std::int32_t>(CaptureSourceKind::ApplicationAudio)) {
    return false;
  }
  RefreshApplications();
  std::lock_guard lock(applicationsMutex_);
  return applicationsState_ == Listing::Running;
}

std::u16string CaptureService::AvailabilityText(std::int32_t kind) {
  if (!ListSources(kind).empty()) return {};
  switch (kind) {
    case 0:
      return u"This computer reports no display to record.";
    case 1:
      return u"No window is open to record.";
    case 2:
    case 3:
      return u"No camera or capture card is connected.";
    case 4:
      return u"No microphone is connected.";
    case 5:
      return u"This computer has no playback device to record.";
    case 6: {
      RefreshApplications();
      std::lock_guard lock(applicationsMutex_);
      return applicationsState_ == Listing::Running ? u"Finding applications..."
                                                    : u"No application is running to record.";
    }
    case 7:
      return {};
    default:
      return u"This source is not available on this platform yet.";
  }
}

bool CaptureService::RefreshApplications() {
  if (dependencies_.listSources) return false;
  {
    std::lock_guard lock(applicationsMutex_);
    if (applicationsState_ != Listing::None) return false;
    applicationsState_ = Listing::Running;
    ++applicationsGeneration_;
    // Every way back to no listing has taken the previous worker out already.
    applicationsStop_ = std::make_shared<std::atomic<bool>>(false);
    applicationsWorker_ = crl::platform::StartThread(
        {"capture-apps", crl::platform::ThreadPriority::BelowNormal},
        [this, stop = applicationsStop_] { ListApplications(stop); });
  }
  return true;
}

void CaptureService::ListApplications(std::shared_ptr<std::atomic<bool>> stop) {
  std::vector<CaptureSourceOption> options;
  if (dependencies_.listApplications) {
    options = dependencies_.listApplications();
  } else {
    for (const auto& application : media::capture::ListAudioApplicationEntries(*stop)) {
      if (*stop) return;
      CaptureSourceOption option;
      option.id = application.id;
      option.name = application.displayName;
      options.push_back(std::move(option));
    }
  }
  if (*stop) return;
  {
    std::lock_guard lock(applicationsMutex_);
    applications_ = std::move(options);
    applicationsState_ = Listing::Listed;
  }
  ++applicationsGeneration_;
}

bool CaptureService::DropApplicationCache() {
  std::thread worker;
  {
    std::lock_guard lock(applicationsMutex_);
    if (applicationsState_ == Listing::Running) return false;
    worker = std::move(applicationsWorker_);
    applicationsStop_.reset();
    applicationsState_ = Listing::None;
    applications_.clear();
  }
  // It has published its list and is ending.
  if (worker.joinable()) worker.join();
  return true;
}

void CaptureService::RefreshSourceList(std::int32_t kind) {
  if (kind != static_cast<std::int32_t>(CaptureSourceKind::ApplicationAudio)) return;
  if (DropApplicationCache()) ++applicationsGeneration_;
}

void CaptureService::DropApplications() {
  DropApplicationCache();
  ++applicationsGeneration_;
}

}  // namespace rhv::app
