// Starting and stopping a capture take: its refusals, its folder and file names, and one
// recorder per enabled source.
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "app/capture/capture_service.h"
#include "app/context/editor_context.h"
#include "audio/capture/applications/process_loopback_device.h"
#include "audio/devices/audio_endpoints.h"
#include "media/capture/streams/stream_address.h"
#include "platform/text/text_conversion.h"
#include "project/sequences/sequence.h"

namespace rhv::app {
namespace {

constexpr std::int32_t kStagePreviewLimit = 1920;
constexpr std::int32_t kRecordingPreviewLimit = 720;

std::filesystem::path FsPath(const std::u16string& path) {
  return std::filesystem::path(crl::platform::NarrowText(path));
}

std::u16string TextPath(const std::filesystem::path& path) {
  return crl::platform::WidenText(path.string());
}

bool IsSoundKindOfTake(std::int32_t kind) {
  return kind >= 4 && kind <= 6;
}

const project::Sequence* TakeActiveSequence(const EditorContext& editor) {
  const project::Project& project = editor.Project();
  return project.FindSequence(project->activeSequenceId);
}

}  // namespace

void CaptureRecorder::RequestStop() {
  if (videoSession != nullptr) videoSession->RequestStop();
  if (audioRecorder != nullptr) audioRecorder->RequestStop();
  if (stream != nullptr) stream->RequestStop();
}

bool CaptureRecorder::Closing() {
  return (videoSession != nullptr && videoSession->Status().running) ||
         (audioRecorder != nullptr && audioRecorder->GetStatus().running) ||
         (stream != nullptr && stream->Status().running);
}

std::u16string CaptureRecorder::ErrorText() {
  if (videoSession != nullptr) {
    std::u16string text = videoSession->Status().errorText;
    if (!text.empty()) return text;
  }
  if (audioRecorder != nullptr) {
    const media::capture::AudioInputRecorderStatus status = audioRecorder->GetStatus();
    if (status.failed && !status.message.empty()) return status.message;
  }
  if (stream != nullptr) {
    const media::capture::StreamCaptureStatus status = stream->Status();
    if (status.failed) return status.statusText;
  }
  return {};
}

const char* CapturePhaseName(std::int32_t phase) {
  switch (phase) {
    case 1:
      return "recording";
    case 2:
      return "placing";
    case 3:
      return "review";
    default:
      return "idle";
  }
}

std::u16string SanitizeCaptureName(std::u16string_view text) {
  std::u16string name(text);
  for (char16_t& c : name) {
    if (c < 32 || std::u16string_view(u"\"*/:<>?\\|").find(c) != std::u16string_view::npos) {
      c = u'-';
    }
  }
  while (!name.empty() && (name.back() == u' ' || name.back() == u'.')) name.pop_back();
  return name.empty() ? std::u16string(u"Untitled") : name;
}

std::u16string RecordingTitle(double elapsedSeconds) {
  const auto seconds = static_cast<std::int64_t>(elapsedSeconds);
  char text[48];
  std::snprintf(text, sizeof text, "Recording %02lld:%02lld",
                static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
  return crl::platform::WidenText(text);
}

std::u16string SegmentPath(const std::u16string& path, std::int32_t n) {
  return n <= 0 ? path : media::capture::StreamPartPath(path, n);
}

std::u16string MakeTakeFolder(const std::u16string& base, const std::u16string& name,
                              std::error_code& error) {
  error.clear();
  const std::filesystem::path root = FsPath(base);
  std::filesystem::create_directories(root, error);
  if (error) return {};
  std::filesystem::path candidate = root / FsPath(name);
  for (int counter = 2;; ++counter) {
    std::error_code made;
    if (std::filesystem::create_directory(candidate, made)) return TextPath(candidate);
    std::error_code probed;
    const bool exists = std::filesystem::symlink_status(candidate, probed).type() !=
                        std::filesystem::file_type::not_found;
    if (!exists && made) {
      error = made;
      return {};
    }
    if (counter > 10000) {
      error = std::make_error_code(std::errc::file_exists);
      return {};
    }
    candidate = root / FsPath(name + u" " + crl::platform::WidenText(std::to_string(counter)));
  }
}

std::u16string TakeTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 32> text{};
  const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%d %H-%M-%S", &local);
  return crl::platform::WidenText(std::string_view(text.data(), length));
}

void CaptureService::SetMessage(std::u16string message, std::u16string detail) {
  state_.message = std::move(message);
  state_.detail = std::move(detail);
}

std::u16string CaptureService::ActiveTakeRefusal() const {
  const std::u16string subject =
      state_.takeName.empty() ? u"This capture take" : u"\"" + state_.takeName + u"\"";
  switch (state_.phase) {
    case CapturePhase::Recording:
      return subject + u" is already recording. Stop it before starting another take.";
    case CapturePhase::Placing:
      return subject +
             u" is still being placed. Wait for placement, then keep or discard it before "
             u"starting another take.";
    case CapturePhase::Review:
      return subject +
             u" is waiting for Keep or Discard. Resolve it before starting another take.";
    default:
      return u"A capture take is already active.";
  }
}

std::u16string CaptureService::SourceLabel(const CaptureSource& source) const {
  return source.name.empty() ? std::u16string(CaptureKindDisplayName(source.kind))
                             : SanitizeCaptureName(source.name);
}

std::u16string CaptureService::LabelOf(std::uint64_t sourceId) const {
  const CaptureSource* source = FindSource(sourceId);
  return source != nullptr ? SourceLabel(*source) : std::u16string(u"A source");
}

std::unique_ptr<CaptureRecorder> CaptureService::OpenRecorder(const CaptureSource& source,
                                                              const std::u16string& stem,
                                                              std::u16string& error) {
  auto recorder = std::make_unique<CaptureRecorder>();
  recorder->sourceId = source.id;
  recorder->kind = source.kind;
  const std::u16string label = SourceLabel(source);
  const auto fail = [&](std::u16string text) -> std::unique_ptr<CaptureRecorder> {
    error = text.empty() ? label + u" could not start." : std::move(text);
    return nullptr;
  };
  const std::filesystem::path folder = FsPath(takeFolderPath_);
  const auto kind = static_cast<CaptureSourceKind>(source.kind);

  if (kind == CaptureSourceKind::Stream) {
    recorder->path = TextPath(folder / FsPath(stem + u".mp4"));
    recorder->stream = std::make_unique<media::capture::StreamCaptureStream>();
    if (!recorder->stream->Start(source.deviceId, recorder->path, takeStartTime_)) {
      return fail(recorder->stream->Status().statusText);
    }
    return recorder;
  }

  if (IsVideoKind(source.kind)) {
    recorder->path = TextPath(folder / FsPath(stem + u".mp4"));
    media::capture::CaptureVideoSessionConfig config;
    config.path = recorder->path;
    config.format = ResolveCaptureFormat(
        {source.width, source.height, source.frameRate.num, source.frameRate.den},
        ListSources(source.kind), source.deviceId);
    config.name = label;
    config.sourceId = source.deviceId;
    config.kind = source.kind;
    config.options.captureCursor = source.captureCursor;
    config.bitrate = source.bitrate;
    config.takeStart = takeStartTime_;
    if (dependencies_.openVideoSource) {
      config.source = dependencies_.openVideoSource(source.kind, source.deviceId);
    }
    if (dependencies_.openVideoWriter) {
      config.writer = dependencies_.openVideoWriter();
    } else if (dependencies_.openScreenVideoWriter && !dependencies_.openVideoSource &&
               (kind == CaptureSourceKind::Screen || kind == CaptureSourceKind::Window)) {
      config.writer = dependencies_.openScreenVideoWriter();
    }
    recorder->videoSession = std::make_unique<media::capture::CaptureVideoSession>();
    if (!recorder->videoSession->Start(std::move(config))) {
      return fail(recorder->videoSession->Status().errorText);
    }
    media::capture::CapturePreviewBuffer& preview = recorder->videoSession->Preview();
    preview.SetEnabled(true);
    preview.SetMaxSize(source.id == stageSourceId_ ? kStagePreviewLimit : kRecordingPreviewLimit);
    return recorder;
  }

  if (!IsSoundKindOfTake(source.kind)) return fail({});
  recorder->path = TextPath(folder / FsPath(stem + u".wav"));
  media::capture::CaptureAudioRecorderOptions options;
  options.path = recorder->path;
  options.label = label;
  options.originator = u"Reelhaven";
  options.deviceId = source.deviceId;
  options.deviceName = source.name;
  options.takeStart = takeStartTime_;
  const bool ownDevice = static_cast<bool>(dependencies_.openAudioDevice);
  options.loopback = kind == CaptureSourceKind::SystemAudio && !ownDevice;
  options.reconnect = !ownDevice && kind != CaptureSourceKind::ApplicationAudio;
  // Nothing playing is no fault of a playback or application recording.
  options.stallDetectionOff =
      kind == CaptureSourceKind::SystemAudio || kind == CaptureSourceKind::ApplicationAudio;
  if (kind == CaptureSourceKind::Microphone ||
      (kind == CaptureSourceKind::SystemAudio && !ownDevice)) {
    const auto listed = ListSources(source.kind);
    const auto option = std::find_if(listed.begin(), listed.end(), [&](const auto& o) {
      return source.deviceId.empty() ? o.isDefault : o.id == source.deviceId;
    });
    if (option != listed.end()) {
      if (option->sampleRate >= 1) options.sampleRate = static_cast<std::uint32_t>(option->sampleRate);
      if (option->channels >= 1) options.channels = static_cast<std::uint32_t>(option->channels);
    }
  }
  if (ownDevice) {
    options.deviceFactory = dependencies_.openAudioDevice;
  } else if (kind == CaptureSourceKind::ApplicationAudio) {
    for (const crl::audio::AudioDeviceInfo& endpoint : crl::audio::EnumerateAudioDevices(false)) {
      if (endpoint.isDefault && endpoint.sampleRate > 0 && endpoint.channels > 0) {
        options.sampleRate = static_cast<std::uint32_t>(endpoint.sampleRate);
        options.channels = static_cast<std::uint32_t>(endpoint.channels);
      }
    }
    options.deviceFactory = [id = source.deviceId, name = source.name] {
      return media::capture::MakeProcessLoopbackDevice(id, name);
    };
  }
  recorder->audioRecorder = std::make_unique<media::capture::AudioInputRecorder>();
  if (!recorder->audioRecorder->Start(options)) {
    return fail(recorder->audioRecorder->GetStatus().message);
  }
  return recorder;
}

bool CaptureService::Start() {
  if (state_.phase != CapturePhase::Idle) {
    state_.detail = ActiveTakeRefusal();
    return false;
  }
  std::vector<const CaptureSource*> enabled;
  for (const CaptureSource& source : state_.sources) {
    if (source.enabled) enabled.push_back(&source);
  }
  if (enabled.empty()) {
    SetMessage(u"Ready", u"Add a source before recording.");
    return false;
  }
  const project::Sequence* active = TakeActiveSequence(editor_);
  if (!state_.newSequence) {
    if (active == nullptr) {
      SetMessage(u"Ready", u"Open a sequence, or record into a new one.");
      return false;
    }
    for (const CaptureSource* source : enabled) {
      if (source->toNewTrack || source->trackId == 0) continue;
      const std::u16string label = SourceLabel(*source);
      const project::Track* track = active->FindTrack(source->trackId);
      if (track == nullptr) {
        SetMessage(u"Ready", label + u" points at a track that is gone.");
        return false;
      }
      const bool video = IsVideoKind(source->kind);
      if ((*track)->kind != (video ? project::TrackKind::Video : project::TrackKind::Audio)) {
        SetMessage(u"Ready", label + (video ? u" needs a video track." : u" needs an audio track."));
        return false;
      }
      if ((*track)->locked) {
        SetMessage(u"Ready", u"Track " + (*track)->name + u" is locked.");
        return false;
      }
    }
  }

  const std::u16string base =
      dependencies_.takeFolder.empty() ? settings_.recordingsFolder : dependencies_.takeFolder;
  std::error_code folderError;
  const std::u16string folder =
      base.empty() ? std::u16string()
                   : MakeTakeFolder(base, TakeTimestamp() + u" " +
                                              SanitizeCaptureName(editor_.Project()->name),
                                    folderError);
  if (folder.empty() || folderError) {
    SetMessage(u"Recording folder unavailable",
               u"The take folder could not be created. Choose a writable one in Preferences > "
               u"Media: " +
                   base);
    return false;
  }

  StopMonitors();
  takeStartTime_ = crl::audio::SteadyNow();
  takeProjectIdentity_ = editor_.ProjectGeneration();
  if (!state_.newSequence) {
    takeSequence_ = (*active)->id;
    takeStartTicks_ = editor_.Playhead();
  } else {
    takeSequence_ = 0;
    takeStartTicks_ = 0;
  }
  takeFolderPath_ = folder;
  state_.takeName = TextPath(FsPath(folder).filename());
  state_.takePaths.clear();
  pendingPlacements_.clear();
  recorders_.clear();
  state_.takeFailure = {};
  endedEarlySummary_.clear();
  endedEarlyRecovery_.clear();
  stoppedSourceLines_.clear();
  closingDeadline_ = 0;

  int number = 0;
  for (const CaptureSource* source : enabled) {
    ++number;
    const std::u16string stem =
        crl::platform::WidenText(std::to_string(number)) + u" " + SourceLabel(*source);
    std::u16string error;
    std::unique_ptr<CaptureRecorder> recorder = OpenRecorder(*source, stem, error);
    if (recorder == nullptr) {
      EndTake(EndReason::Abandon, error);
      return false;
    }
    if (recorder->stream == nullptr) {
      state_.takePaths.push_back(recorder->path);
      pendingPlacements_.push_back({source->id, recorder->path, 0});
    }
    recorders_.push_back(std::move(recorder));
  }

  state_.phase = CapturePhase::Recording;
  state_.takeSequenceId = takeSequence_;
  state_.takeStartTicks = takeStartTicks_;
  state_.elapsedSeconds = 0;
  state_.canKeep = false;
  state_.canDiscard = false;
  ForgetPlacement();
  endReason_ = EndReason::Normal;
  keepWhenPlaced_ = false;
  nextDiskCheck_ = takeStartTime_ + 1'000'000'000;
  UpdateCommandFlags();
  SetMessage(u"Recording 00:00", {});
  return true;
}

bool CaptureService::Stop() {
  if (state_.phase != CapturePhase::Recording) {
    state_.detail = u"Nothing is recording.";
    return false;
  }
  EndTake(EndReason::Normal, {});
  return true;
}

void CaptureService::EndTake(EndReason reason, const std::u16string& message) {
  endReason_ = reason;
  if (reason == EndReason::Normal && !message.empty() &&
      state_.phase == CapturePhase::Recording) {
    endedEarlySummary_ = message;
  }
  if (!message.empty()) state_.detail = message;
  for (const auto& recorder : recorders_) {
    recorder->RequestStop();
    recorder->stopped = true;
  }
  for (CaptureSourceStatus& status : state_.sourceStatus) {
    status.loading = false;
    status.running = false;
  }
  state_.phase = CapturePhase::Placing;
  state_.canStart = false;
  state_.canStop = false;
  state_.canKeep = reason == EndReason::Normal;
  state_.message = u"Placing take...";
  // Files close in the background; a recorder that does not within the bound is left out.
  closingDeadline_ = crl::audio::SteadyNow() + dependencies_.closingTimeoutMs * 1'000'000;
}

}  // namespace rhv::app
