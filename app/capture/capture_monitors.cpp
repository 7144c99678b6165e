// The monitors that show every rack source live between takes, and the per-source status made
// from them.
#include <algorithm>

#include "app/capture/capture_monitor.h"
#include "app/capture/capture_service.h"
#include "audio/capture/applications/process_loopback_device.h"

namespace rhv::app {
namespace {

constexpr std::int32_t kStagePreview = 1920;
constexpr std::int32_t kRackPreview = media::capture::CapturePreviewBuffer::kDefaultMaxSize;

bool IsPictureKind(std::int32_t kind) {
  return kind >= 0 && kind <= 3;
}

bool IsSoundKind(std::int32_t kind) {
  return kind >= 4 && kind <= 6;
}

}  // namespace

void CaptureMonitor::Stop() {
  if (previewSession != nullptr) previewSession->StopPreview();
  if (audioMonitor != nullptr) audioMonitor->Close();
}

media::capture::CaptureVideoFormat ResolveCaptureFormat(
    const media::capture::CaptureVideoFormat& requested,
    const std::vector<CaptureSourceOption>& options, const std::string& deviceId) {
  media::capture::CaptureVideoFormat format = requested;
  if (format.width <= 0 || format.height <= 0) {
    const auto listed = std::find_if(options.begin(), options.end(), [&](const auto& option) {
      const bool named = deviceId.empty() ? option.isDefault : option.id == deviceId;
      return named && !option.formats.empty();
    });
    if (listed != options.end()) {
      format.width = listed->formats.front().width;
      format.height = listed->formats.front().height;
    }
  }
  if (format.width <= 0 || format.height <= 0) {
    format.width = 1920;
    format.height = 1080;
  }
  format.width &= ~1;
  format.height &= ~1;
  if (format.frameRateNumerator == 0 || format.frameRateDenominator == 0) {
    format.frameRateNumerator = 30;
    format.frameRateDenominator = 1;
  }
  return format;
}

std::int32_t CaptureService::PreviewLimitOf(std::uint64_t sourceId) const {
  return sourceId == stageSourceId_ ? kStagePreview : kRackPreview;
}

void CaptureService::SetMonitorsEnabled(bool on) {
  if (on == monitorsEnabled_) return;
  monitorsEnabled_ = on;
  if (on) {
    RefreshMonitors();
  } else {
    StopMonitors();
  }
}

void CaptureService::SetStageSource(std::uint64_t id) {
  if (id == stageSourceId_) return;
  stageSourceId_ = id;
  for (const auto& recorder : recorders_) {
    if (recorder->videoSession != nullptr) {
      recorder->videoSession->Preview().SetMaxSize(PreviewLimitOf(recorder->sourceId));
    }
  }
  for (const auto& monitor : monitors_) {
    if (monitor->previewSession != nullptr) {
      monitor->previewSession->Preview().SetMaxSize(PreviewLimitOf(monitor->sourceId));
    }
  }
}

void CaptureService::StopMonitors() {
  for (const auto& monitor : monitors_) monitor->Stop();
  monitors_.clear();
  state_.sourcesLoading = false;
  UpdateCommandFlags();
}

void CaptureService::RemoveMonitorsOf(std::uint64_t sourceId) {
  std::erase_if(monitors_, [&](const std::unique_ptr<CaptureMonitor>& monitor) {
    if (monitor->sourceId != sourceId) return false;
    monitor->Stop();
    return true;
  });
}

std::unique_ptr<CaptureMonitor> CaptureService::MakeMonitor(const CaptureSource& source) {
  auto monitor = std::make_unique<CaptureMonitor>();
  monitor->sourceId = source.id;
  monitor->kind = source.kind;
  monitor->deviceId = source.deviceId;
  monitor->captureCursor = source.captureCursor;
  if (IsPictureKind(source.kind)) {
    media::capture::CapturePreviewRequest request;
    request.kind = source.kind;
    request.sourceId = source.deviceId;
    request.format = ResolveCaptureFormat(
        {source.width, source.height, source.frameRate.num, source.frameRate.den},
        ListSources(source.kind), source.deviceId);
    request.options.captureCursor = source.captureCursor;
    if (dependencies_.openVideoSource) {
      request.source = dependencies_.openVideoSource(source.kind, source.deviceId);
    }
    monitor->previewSession = std::make_unique<media::capture::CapturePreviewSession>();
    monitor->previewSession->Preview().SetMaxSize(PreviewLimitOf(source.id));
    // A start that fails stays: the session's status text says why.
    monitor->previewSession->StartPreview(std::move(request));
  } else if (IsSoundKind(source.kind)) {
    media::capture::AudioInputMonitorOptions options;
    options.deviceId = source.deviceId;
    options.deviceName = source.name;
    options.loopback = source.kind == static_cast<std::int32_t>(CaptureSourceKind::SystemAudio) &&
                       !dependencies_.openAudioDevice;
    if (dependencies_.openAudioDevice) {
      options.deviceFactory = dependencies_.openAudioDevice;
    } else if (source.kind == static_cast<std::int32_t>(CaptureSourceKind::ApplicationAudio)) {
      options.deviceFactory = [id = source.deviceId, name = source.name] {
        return media::capture::MakeProcessLoopbackDevice(id, name);
      };
    }
    monitor->audioMonitor = std::make_unique<media::capture::AudioInputMonitor>();
    monitor->audioMonitor->Open(options);
  }
  return monitor;
}

void CaptureService::RefreshMonitors() {
  if (!monitorsEnabled_ || state_.phase == CapturePhase::Recording ||
      state_.phase == CapturePhase::Placing) {
    if (!monitors_.empty()) StopMonitors();
    return;
  }
  std::erase_if(monitors_, [&](const std::unique_ptr<CaptureMonitor>& monitor) {
    if (FindSource(monitor->sourceId) != nullptr) return false;
    monitor->Stop();
    return true;
  });
  for (const CaptureSource& source : state_.sources) {
    const auto found = std::find_if(monitors_.begin(), monitors_.end(), [&](const auto& m) {
      return m->sourceId == source.id;
    });
    if (found != monitors_.end()) {
      CaptureMonitor& monitor = **found;
      if (monitor.kind == source.kind && monitor.deviceId == source.deviceId &&
          monitor.captureCursor == source.captureCursor) {
        if (monitor.previewSession != nullptr) {
          monitor.previewSession->Preview().SetMaxSize(PreviewLimitOf(source.id));
        }
        continue;
      }
      RemoveMonitorsOf(source.id);
    }
    monitors_.push_back(MakeMonitor(source));
  }
}

void CaptureService::RefreshSourceStatus() {
  state_.sourceStatus.clear();
  bool anyLoading = false;
  bool changed = false;
  for (CaptureSource& source : state_.sources) {
    CaptureSourceStatus status;
    status.sourceId = source.id;
    const auto found = std::find_if(monitors_.begin(), monitors_.end(), [&](const auto& m) {
      return m->sourceId == source.id;
    });
    CaptureMonitor* monitor = found != monitors_.end() ? found->get() : nullptr;
    if (monitor != nullptr && monitor->previewSession != nullptr) {
      media::capture::CapturePreviewSession& session = *monitor->previewSession;
      const std::string resolved = session.ResolvedDeviceId();
      if (!resolved.empty() && resolved != source.deviceId) {
        // The device answers to another id now (a window picked again): the rack follows.
        source.deviceId = resolved;
        monitor->deviceId = resolved;
        source.missing = false;
        changed = true;
      }
      status.running = session.PreviewRunning();
      const bool pictured =
          session.ReadPreview(status.preview) && status.preview.width >= 1 &&
          status.preview.height >= 1 &&
          status.preview.pixels.size() >= static_cast<std::size_t>(status.preview.width) *
                                              static_cast<std::size_t>(status.preview.height) * 4;
      if (!pictured) status.error = session.StatusText();
    } else if (monitor != nullptr && monitor->audioMonitor != nullptr) {
      const media::capture::AudioInputMonitorStatus heard = monitor->audioMonitor->GetStatus();
      status.running = heard.running;
      status.failed = heard.failed;
      status.levels = heard.channelPeaks;
      status.error = heard.message;
      anyLoading = anyLoading || status.loading;
    }
    if (status.running && source.missing) {
      source.missing = false;
      changed = true;
    }
    state_.sourceStatus.push_back(std::move(status));
  }
  if (changed) SaveSources(true);
  state_.sourcesLoading = anyLoading;
  UpdateCommandFlags();
}

void CaptureService::RetireFailedMonitors() {
  const std::int64_t now = crl::audio::SteadyNow();
  const std::int64_t retry = dependencies_.monitorRetryMs * 1'000'000;
  for (const auto& monitor : monitors_) {
    if (monitor->kind == 0 || monitor->kind == 1) continue;
    const bool failing =
        (monitor->previewSession != nullptr && !monitor->previewSession->PreviewRunning() &&
         !monitor->previewSession->StatusText().empty()) ||
        (monitor->audioMonitor != nullptr && monitor->audioMonitor->GetStatus().failed);
    if (!failing) {
      monitor->failingSince = 0;
      continue;
    }
    bool retire = false;
    if (monitor->failingSince == 0) {
      monitor->failingSince = now + retry;
      retire = dependencies_.monitorRetryMs < 1 && now >= monitor->failingSince;
    } else {
      retire = now >= monitor->failingSince;
    }
    if (retire) {
      // The next refresh opens it afresh.
      RemoveMonitorsOf(monitor->sourceId);
      return;
    }
  }
}

CapturePrivacyHint CaptureService::PrivacyHint() const {
  for (const CaptureSource& source : state_.sources) {
    if (!source.enabled || source.missing) continue;
    for (const CaptureSourceStatus& status : state_.sourceStatus) {
      if (status.sourceId == source.id && !status.error.empty() && !status.running) {
        return {source.kind, status.error, {}};
      }
    }
  }
  return {};
}

void CaptureService::RestartMonitors() {
  if (state_.phase == CapturePhase::Recording || state_.phase == CapturePhase::Placing) return;
  for (const auto& monitor : monitors_) monitor->Stop();
  monitors_.clear();
  DropApplications();
  RefreshMonitors();
  RefreshSourceStatus();
}

}  // namespace rhv::app
