// A take while it records and while it closes: the per-source status, file switches, sources
// that stop, the early ends, the closing of the files and the editor's close.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/capture/capture_service.h"
#include "app/context/editor_context.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/thread_start.h"
#include "platform/time/tick_math.h"

namespace rhv::app {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

std::int64_t TicksFromNanos(std::int64_t nanos) {
  return crl::MulDiv128(nanos, crl::kTicksPerSecond, kNanosPerSecond);
}

std::filesystem::path TickFsPath(const std::u16string& path) {
  return std::filesystem::path(crl::platform::NarrowText(path));
}

bool SamePath(const std::u16string& a, const std::u16string& b) {
  return TickFsPath(a).lexically_normal() == TickFsPath(b).lexically_normal();
}

}  // namespace

void CaptureService::Tick() {
  if (state_.phase == CapturePhase::Recording) {
    TickRecording();
    return;
  }
  if (state_.phase == CapturePhase::Placing) TickPlacing();
  if (monitorsEnabled_ &&
      (state_.phase == CapturePhase::Idle || state_.phase == CapturePhase::Review)) {
    RetireFailedMonitors();
    RefreshMonitors();
    RefreshSourceStatus();
  }
  if (state_.phase == CapturePhase::Review) {
    UpdateReview();
    if (keepWhenPlaced_) {
      keepWhenPlaced_ = false;
      ResolveTake(0);
    }
  }
}

void CaptureService::TickRecording() {
  const std::int64_t now = crl::audio::SteadyNow();
  state_.elapsedSeconds = static_cast<double>(now - takeStartTime_) / 1e9;
  state_.sourceStatus.clear();
  bool anyRunning = false;
  bool deviceChanged = false;
  std::u16string stopText;
  for (const auto& owned : recorders_) {
    CaptureRecorder& recorder = *owned;
    CaptureSourceStatus status;
    status.sourceId = recorder.sourceId;
    std::u16string error;
    if (recorder.videoSession != nullptr) {
      media::capture::CaptureVideoSession& session = *recorder.videoSession;
      SettleStartOffset(recorder, false);
      const std::optional<media::capture::CaptureVideoFormat> change = session.PendingFormatChange();
      if (!recorder.segmentPending) {
        if (change) {
          ++recorder.segmentCount;
          const std::int64_t offset = TicksFromNanos(now - takeStartTime_);
          const std::u16string path = SegmentPath(recorder.path, recorder.segmentCount);
          session.RequestSegment(path, *change);
          recorder.segmentPending = true;
          state_.takePaths.push_back(path);
          pendingPlacements_.push_back({recorder.sourceId, path, offset});
        }
      } else if (!change) {
        recorder.segmentPending = false;
      }
      const media::capture::CaptureVideoSessionStatus video = session.Status();
      status.running = video.running;
      status.failed = video.failed;
      status.reconnecting = video.reconnecting;
      status.reconnects = video.reconnects;
      status.framesWritten = video.framesWritten;
      status.dropped = video.framesDropped;
      status.stalledSeconds = video.stalledSeconds;
      status.transport = video.transport.transport;
      status.callbackMaxUs = video.transport.callbackMaxUs;
      status.transferMaxUs = video.transport.transferMaxUs;
      status.transferQueueMax = video.transport.transferQueueMax;
      error = video.errorText;
      if (const media::capture::VideoCaptureSource* source = session.Source()) {
        const std::string resolved = source->ResolvedDeviceId();
        const std::size_t index = IndexOfSource(recorder.sourceId);
        if (!resolved.empty() && index < state_.sources.size() &&
            resolved != state_.sources[index].deviceId) {
          state_.sources[index].deviceId = resolved;
          state_.sources[index].missing = false;
          deviceChanged = true;
        }
      }
      session.ReadPreview(status.preview);
    } else if (recorder.stream != nullptr) {
      const media::capture::StreamCaptureStatus feed = recorder.stream->Status();
      status.running = feed.running;
      status.failed = feed.failed;
      status.reconnecting = feed.reconnecting;
      status.reconnects = feed.reconnects;
      status.framesWritten = feed.packetsWritten;
      error = feed.statusText;
      CollectStreamFiles(recorder);
    } else if (recorder.audioRecorder != nullptr) {
      const media::capture::AudioInputRecorderStatus sound = recorder.audioRecorder->GetStatus();
      status.running = sound.running;
      status.failed = sound.failed;
      status.reconnecting = sound.reconnecting;
      status.reconnects = static_cast<std::int32_t>(sound.reconnectAttempts);
      status.framesWritten = sound.framesWritten;
      status.dropped = sound.overflowCount;
      status.levels = sound.channelPeaks;
      error = sound.message;
      SettleStartOffset(recorder, false);
    }
    status.error = error;

    if (status.failed || !status.running) {
      if (!recorder.stopped) {
        recorder.RequestStop();
        recorder.stopped = true;
        recorder.stopReported = true;
        status.failed = true;
        const std::u16string label = LabelOf(recorder.sourceId);
        stoppedSourceLines_.push_back(error.empty() ? label + u" stopped."
                                                    : label + u" stopped: " + error);
        recorder.lastError = error;
        if (error.empty()) status.error = u"This source stopped.";
        stopText = status.error;
      }
    } else if (!recorder.stopped && !recorder.stopReported) {
      anyRunning = true;
    }
    state_.sourceStatus.push_back(std::move(status));
  }
  if (deviceChanged) SaveSources(true);

  if (!anyRunning) {
    endedEarlyRecovery_ = u"Check the sources in the rack, then press Record again.";
    EndTake(EndReason::Normal, stopText.empty() ? u"Every source stopped. The take is intact."
                                                : stopText + u" The take is intact.");
    return;
  }
  if (!stopText.empty()) state_.detail = stopText + u" Recording continues.";
  if (editor_.ProjectGeneration() != takeProjectIdentity_) {
    endedEarlyRecovery_ =
        u"Reopen the project this take was recorded in, or add its files to this one with File "
        u"> Import Media.";
    EndTake(EndReason::Normal, u"The project changed. The take is intact up to that moment.");
    return;
  }
  if (now >= nextDiskCheck_) {
    std::error_code error;
    const std::filesystem::space_info space =
        std::filesystem::space(TickFsPath(takeFolderPath_), error);
    if (error || space.available < dependencies_.minimumFreeBytes) {
      endedEarlyRecovery_ =
          u"Free space on the recording drive, or choose another folder in Preferences > Media, "
          u"then record again.";
      EndTake(EndReason::Normal, u"Disk space ran low. The take is intact up to that moment.");
      return;
    }
    nextDiskCheck_ = now + kNanosPerSecond;
  }
  state_.message = RecordingTitle(state_.elapsedSeconds);
}

void CaptureService::TickPlacing() {
  if (!recorders_.empty()) {
    bool closing = false;
    for (const auto& recorder : recorders_) {
      if (recorder->stream != nullptr) CollectStreamFiles(*recorder);
      if (recorder->Closing()) closing = true;
    }
    if (closing) {
      if (crl::audio::SteadyNow() < closingDeadline_) return;
      AbandonClosingRecorders();
    }
    for (const auto& recorder : recorders_) {
      SettleStartOffset(*recorder, true);
      const std::u16string text = recorder->ErrorText();
      if (!text.empty() && (!recorder->stopReported || text != recorder->lastError)) {
        stoppedSourceLines_.push_back(LabelOf(recorder->sourceId) + u" failed while closing: " +
                                      text);
        if (state_.detail.empty()) state_.detail = text;
      }
      if (endReason_ == EndReason::Abandon && !recorder->path.empty() &&
          std::none_of(state_.takePaths.begin(), state_.takePaths.end(),
                       [&](const std::u16string& p) { return SamePath(p, recorder->path); })) {
        state_.takePaths.push_back(recorder->path);
      }
    }
    recorders_.clear();
    closingDeadline_ = 0;
    if (endReason_ == EndReason::Abandon) {
      DiscardUnstartedTake();
      return;
    }
    RequestPlacement();
    return;
  }
  if (endReason_ == EndReason::Abandon) {
    DiscardUnstartedTake();
    return;
  }
  if (placementDeadline_ != 0 && crl::audio::SteadyNow() >= placementDeadline_) {
    PlacementTimedOut();
  }
}

void CaptureService::AbandonClosingRecorders() {
  std::vector<std::unique_ptr<CaptureRecorder>> kept;
  for (auto& recorder : recorders_) {
    if (!recorder->Closing()) {
      kept.push_back(std::move(recorder));
      continue;
    }
    std::u16string text;
    if (recorder->audioRecorder != nullptr) {
      // Gives up on the device at once and says so in the recorder's own words.
      recorder->audioRecorder->StopAndWaitUntil(0);
      text = recorder->audioRecorder->GetStatus().message;
    }
    if (text.empty()) {
      text = u"The source did not close its file in time. The file was left out of the take.";
    }
    stoppedSourceLines_.push_back(LabelOf(recorder->sourceId) + u" failed while closing: " +
                                  text);
    if (state_.detail.empty()) state_.detail = text;
    // Its files may still be open: the take is placed without them, and they stay on disk.
    const std::uint64_t sourceId = recorder->sourceId;
    std::vector<std::u16string> dropped;
    for (const CaptureTakeFile& file : pendingPlacements_) {
      if (file.sourceId == sourceId) dropped.push_back(file.path);
    }
    if (!recorder->path.empty()) dropped.push_back(recorder->path);
    std::erase_if(pendingPlacements_,
                  [&](const CaptureTakeFile& file) { return file.sourceId == sourceId; });
    std::erase_if(state_.takePaths, [&](const std::u16string& path) {
      return std::any_of(dropped.begin(), dropped.end(),
                         [&](const std::u16string& d) { return SamePath(d, path); });
    });
    ReleaseInBackground(std::move(recorder));
  }
  recorders_ = std::move(kept);
}

void CaptureService::SettleStartOffset(CaptureRecorder& recorder, bool final) {
  if (recorder.offsetSettled || recorder.stream != nullptr) return;
  std::int64_t offset = 0;
  if (recorder.videoSession != nullptr) {
    if (!final && recorder.videoSession->Status().framesWritten < 1) return;
    offset = recorder.videoSession->FirstFrameOffset() - recorder.videoSession->RecordStartOffset();
  } else if (recorder.audioRecorder != nullptr) {
    if (!final && recorder.audioRecorder->GetStatus().framesWritten < 1) return;
    offset = recorder.audioRecorder->StartOffset();
  } else if (!final) {
    return;
  }
  recorder.offsetSettled = true;
  for (CaptureTakeFile& file : pendingPlacements_) {
    if (file.sourceId == recorder.sourceId && SamePath(file.path, recorder.path)) {
      file.offsetTicks = offset;
      break;
    }
  }
}

void CaptureService::CollectStreamFiles(CaptureRecorder& recorder) {
  const media::capture::StreamCaptureStatus status = recorder.stream->Status();
  for (std::size_t i = static_cast<std::size_t>(recorder.streamFilesTaken);
       i < status.parts.size(); ++i) {
    state_.takePaths.push_back(status.parts[i].path);
    pendingPlacements_.push_back({recorder.sourceId, status.parts[i].path, status.parts[i].start});
  }
  recorder.streamFilesTaken = static_cast<std::int32_t>(status.parts.size());
}

void CaptureService::DiscardUnstartedTake() {
  std::error_code ignored;
  for (const std::u16string& path : state_.takePaths) std::filesystem::remove(TickFsPath(path), ignored);
  for (const CaptureTakeFile& file : pendingPlacements_) {
    std::filesystem::remove(TickFsPath(file.path), ignored);
  }
  bool removed = true;
  if (!takeFolderPath_.empty()) {
    std::filesystem::remove(TickFsPath(takeFolderPath_), ignored);
    std::error_code probed;
    const bool exists = std::filesystem::exists(TickFsPath(takeFolderPath_), probed);
    removed = probed || !exists;
  }
  CaptureTakeNotice notice;
  notice.id = nextNoticeId_++;
  notice.takeName = state_.takeName;
  notice.title = u"Recording Did Not Start";
  notice.summary = (state_.detail.empty() ? std::u16string(u"A source refused to start.")
                                          : state_.detail) +
                   (removed ? u" Nothing was recorded, and the take folder was removed."
                            : u" Nothing was recorded.");
  notice.stoppedSources = stoppedSourceLines_;
  notice.recovery = u"Check the source in the rack, then press Record again.";
  state_.takeFailure = std::move(notice);
  ReturnToIdle();
}

bool CaptureService::PrepareToClose() {
  if (monitorsEnabled_) {
    monitorsEnabled_ = false;
    StopMonitors();
  }
  if (state_.phase == CapturePhase::Recording) {
    EndTake(EndReason::Normal, {});
    return false;
  }
  if (state_.phase == CapturePhase::Placing) {
    const std::int64_t now = crl::audio::SteadyNow();
    if (placementDeadline_ != 0) {
      const std::int64_t bound =
          now + std::min<std::int64_t>(dependencies_.placementTimeoutMs, 5000) * 1'000'000;
      placementDeadline_ = std::min(placementDeadline_, bound);
      if (now >= placementDeadline_) PlacementTimedOut();
    }
    if (state_.phase == CapturePhase::Placing) return false;
  }
  if (state_.phase == CapturePhase::Review && state_.placed) return ResolveTake(0);
  return true;
}

}  // namespace rhv::app
