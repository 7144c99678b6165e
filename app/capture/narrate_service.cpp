// The narration service: its settings and readiness, the inputs and their monitors, a take from
// its count-in to its files, and the take's placement and review.
#include "app/capture/narrate_service.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/capture/capture_take.h"
#include "app/context/editor_context.h"
#include "audio/devices/audio_endpoints.h"
#include "platform/language/localized_format.h"
#include "platform/language/translate.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/thread_start.h"
#include "platform/time/tick_math.h"
#include "project/capture/capture_layout.h"
#include "project/commands/clips/clip_placement.h"
#include "project/commands/clips/media_placements.h"
#include "project/sequences/sequence.h"

namespace rhv::app {
namespace {

constexpr const char16_t* kNarrationLabel = u"Narration";
constexpr std::int64_t kNarrateSecond = 1'000'000'000;
constexpr std::int64_t kRetryNanos = 2 * kNarrateSecond;

std::filesystem::path NarrateFsPath(const std::u16string& path) {
  return std::filesystem::path(crl::platform::NarrowText(path));
}

std::u16string NarrateTextPath(const std::filesystem::path& path) {
  return crl::platform::WidenText(path.string());
}

const project::Sequence* NarrateActiveSequence(const EditorContext& editor) {
  const project::Project& project = editor.Project();
  return project.FindSequence(project->activeSequenceId);
}

std::int64_t SteadyClockNow() {
  return crl::audio::SteadyNow();
}

void RemoveTakeFiles(const std::vector<std::u16string>& files, const std::u16string& folder) {
  EditorContext::DeleteTakeFiles(files, folder);
}

}  // namespace

const char* NarratePhaseName(std::int32_t phase) {
  switch (phase) {
    case 1:
      return "counting";
    case 2:
      return "recording";
    case 3:
      return "placing";
    case 4:
      return "review";
    default:
      return "idle";
  }
}

std::u16string SanitizeFolderName(std::u16string_view text) {
  std::u16string name(text);
  for (char16_t& c : name) {
    if (c < 0x20 || std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos) {
      c = u'_';
    }
  }
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
  return name.empty() ? std::u16string(u"Untitled") : name;
}

media::capture::CaptureVideoFormat ChooseCameraFormat(
    const std::string& cameraId, const project::Sequence* sequence,
    const std::function<std::vector<media::capture::CameraInfo>()>& listCameras) {
  media::capture::CaptureVideoFormat target{0, 0, 0, 1};
  if (sequence != nullptr) {
    target = {(*sequence)->settings.width, (*sequence)->settings.height,
              (*sequence)->settings.frameRate.num, (*sequence)->settings.frameRate.den};
  }
  const std::vector<media::capture::CameraInfo> cameras =
      listCameras ? listCameras() : std::vector<media::capture::CameraInfo>{};
  const auto camera = std::find_if(cameras.begin(), cameras.end(),
                                   [&](const auto& c) { return c.id == cameraId; });
  media::capture::CaptureVideoFormat chosen = target;
  const auto orFullHd = [](media::capture::CaptureVideoFormat& format) {
    if (format.width < 1 || format.height < 1) {
      format.width = 1920;
      format.height = 1080;
    }
  };
  if (camera == cameras.end() || camera->formats.empty()) {
    orFullHd(chosen);
  } else if (target.width > 0 && target.height > 0 && target.frameRateNumerator != 0 &&
             target.frameRateDenominator != 0) {
    const auto& formats = camera->formats;
    auto exact = std::find_if(formats.begin(), formats.end(), [&](const auto& f) {
      return f.width == target.width && f.height == target.height &&
             f.frameRateNumerator * target.frameRateDenominator ==
                 target.frameRateNumerator * f.frameRateDenominator;
    });
    if (exact == formats.end()) {
      std::int64_t best = -1;
      for (auto it = formats.begin(); it != formats.end(); ++it) {
        const std::int64_t dw = it->width - target.width;
        const std::int64_t dh = it->height - target.height;
        const std::int64_t distance = dw * dw + dh * dh;
        if (best < 0 || distance < best) {
          best = distance;
          exact = it;
        }
      }
    }
    chosen = *exact;
    orFullHd(chosen);
  } else {
    const auto distanceTo30 = [](const media::capture::CaptureVideoFormat& f) -> std::int64_t {
      if (f.frameRateDenominator == 0) return 100000;
      const std::int64_t rounded =
          (f.frameRateNumerator + f.frameRateDenominator / 2) / f.frameRateDenominator;
      return rounded <= 0 ? 100000 : std::abs(rounded - 30);
    };
    const media::capture::CaptureVideoFormat* best = nullptr;
    for (const auto& format : camera->formats) {
      if (format.width <= 0 || format.height <= 0) continue;
      if (best == nullptr) {
        best = &format;
        continue;
      }
      const std::int64_t area = std::int64_t{format.width} * format.height;
      const std::int64_t bestArea = std::int64_t{best->width} * best->height;
      if (area > bestArea || (area == bestArea && distanceTo30(format) < distanceTo30(*best))) {
        best = &format;
      }
    }
    if (best != nullptr) {
      chosen = *best;
    } else {
      chosen = {1920, 1080, target.frameRateNumerator, target.frameRateDenominator};
    }
  }
  if (chosen.frameRateNumerator == 0 || chosen.frameRateDenominator == 0) {
    chosen.frameRateNumerator = 30;
    chosen.frameRateDenominator = 1;
  }
  chosen.width &= ~1;
  chosen.height &= ~1;
  return chosen;
}

NarrateService::NarrateService(EditorContext& editor, NarrationSettings& settings,
                               Dependencies dependencies)
    : editor_(editor), settings_(settings), dependencies_(std::move(dependencies)) {
  if (!dependencies_.now) dependencies_.now = SteadyClockNow;
  if (!dependencies_.listAudioInputs) {
    dependencies_.listAudioInputs = [] { return crl::audio::EnumerateAudioDevices(true); };
  }
  if (!dependencies_.listCameras) dependencies_.listCameras = media::capture::ListCameras;
  if (!dependencies_.openCamera) dependencies_.openCamera = media::capture::MakeCameraCaptureSource;
  Settings& sticky = state_.settings;
  sticky.audioInputId = settings_.audioDeviceId;
  sticky.audioInputName = settings_.audioDeviceName;
  sticky.videoInputId = settings_.videoDeviceId;
  sticky.videoInputName = settings_.videoDeviceName;
  sticky.muteSequence = settings_.muteSequence;
  sticky.countInSeconds = std::clamp(settings_.countInSeconds, 0, 3);
  sticky.alignmentOffsetMs = std::clamp(settings_.alignmentOffsetMs, -500, 500);
  SaveSettings();
}

NarrateService::~NarrateService() {
  liveness_.reset();
  CloseMicrophoneMonitor();
  CloseCameraPreview();
  if (audioRecorder_ != nullptr) {
    audioRecorder_->StopAndWaitUntil(Now() + dependencies_.closingTimeoutMs * 1'000'000);
  }
  if (cameraRecording_ != nullptr) {
    cameraRecording_->RequestStop();
    if (!cameraRecording_->Finished()) ReleaseInBackground(std::move(cameraRecording_));
  }
  if (dependencies_.setSequenceMuted) dependencies_.setSequenceMuted(false);
}

void NarrateService::SaveSettings() {
  const Settings& sticky = state_.settings;
  settings_.audioDeviceId = sticky.audioInputId;
  settings_.audioDeviceName = sticky.audioInputName;
  settings_.videoDeviceId = sticky.videoInputId;
  settings_.videoDeviceName = sticky.videoInputName;
  settings_.muteSequence = sticky.muteSequence;
  settings_.countInSeconds = sticky.countInSeconds;
  settings_.alignmentOffsetMs = sticky.alignmentOffsetMs;
  if (dependencies_.settingsChanged) dependencies_.settingsChanged();
}

void NarrateService::SetMessage(std::u16string title, std::u16string detail) {
  state_.message = std::move(title);
  state_.detail = std::move(detail);
  editor_.SetStatus(state_.detail.empty() ? state_.message : state_.detail);
}

std::u16string NarrateService::ReadyTitle() const {
  return state_.phase == Phase::Review ? u"Take ready: keep or discard" : u"Ready";
}

bool NarrateService::ApplySettings(const Settings& settings) {
  if (state_.phase == Phase::Counting || state_.phase == Phase::Recording ||
      state_.phase == Phase::Placing) {
    SetMessage(state_.message, u"Input and track settings cannot change during a take.");
    return false;
  }
  state_.settings = settings;
  state_.settings.countInSeconds = std::clamp(settings.countInSeconds, 0, 3);
  state_.settings.alignmentOffsetMs = std::clamp(settings.alignmentOffsetMs, -500, 500);
  state_.detail.clear();
  reopenMicrophone_ = true;
  reopenCamera_ = true;
  SaveSettings();
  return true;
}

bool NarrateService::SetAudioInput(const std::string& id, const std::u16string& name) {
  Settings settings = state_.settings;
  settings.audioInputId = id;
  settings.audioInputName = name;
  return ApplySettings(settings);
}

bool NarrateService::SetAudioTrack(std::uint64_t trackId, bool newTrack) {
  Settings settings = state_.settings;
  settings.audioTrackId = trackId;
  settings.newAudioTrack = newTrack;
  return ApplySettings(settings);
}

bool NarrateService::SetVideoInput(const std::string& id, const std::u16string& name) {
  Settings settings = state_.settings;
  settings.videoInputId = id;
  settings.videoInputName = name;
  return ApplySettings(settings);
}

bool NarrateService::SetVideoTrack(std::uint64_t trackId, bool newTrack) {
  Settings settings = state_.settings;
  settings.videoTrackId = trackId;
  settings.newVideoTrack = newTrack;
  return ApplySettings(settings);
}

bool NarrateService::SetCountInSeconds(std::int32_t seconds) {
  Settings settings = state_.settings;
  settings.countInSeconds = std::clamp(seconds, 0, 3);
  return ApplySettings(settings);
}

bool NarrateService::SetAlignmentOffsetMs(std::int32_t milliseconds) {
  Settings settings = state_.settings;
  settings.alignmentOffsetMs = std::clamp(milliseconds, -500, 500);
  return ApplySettings(settings);
}

bool NarrateService::SetMuteSequence(bool mute) {
  if (state_.settings.muteSequence == mute) return true;
  state_.settings.muteSequence = mute;
  SaveSettings();
  if (state_.phase == Phase::Recording && dependencies_.setSequenceMuted) {
    dependencies_.setSequenceMuted(mute);
  }
  return true;
}

void NarrateService::IdleReadiness() {
  const bool sequence = NarrateActiveSequence(editor_) != nullptr;
  const Settings& s = state_.settings;
  const bool noInput = s.audioInputId == "none" && s.videoInputId == "none";
  state_.canStart = sequence && !noInput;
  if (!sequence) {
    state_.message = u"No sequence open";
  } else if (noInput) {
    state_.message = u"No input selected";
  } else if (s.audioInputId != "none" && state_.audioInputs.empty()) {
    state_.message = u"No microphone was found";
  } else if (s.videoInputId != "none" && state_.cameras.empty()) {
    state_.message = u"No camera was found";
  } else if (state_.detail.empty()) {
    state_.message = u"Ready";
  }
}

// ---- Inputs and monitoring ----

bool NarrateService::Monitoring() const {
  return monitoring_ && (state_.phase == Phase::Idle || state_.phase == Phase::Review);
}

void NarrateService::SetMonitoring(bool on) {
  if (on == monitoring_) return;
  monitoring_ = on;
  if (cameraRecording_ != nullptr) cameraRecording_->Preview().SetEnabled(on);
  reopenMicrophone_ = true;
  reopenCamera_ = true;
  if (!on) {
    CloseMicrophoneMonitor();
    CloseCameraPreview();
  }
}

void NarrateService::RefreshDevices() {
  const std::vector<InputOption> oldMicrophones = state_.audioInputs;
  const std::vector<InputOption> oldCameras = state_.cameras;
  state_.audioInputs.clear();
  for (const crl::audio::AudioDeviceInfo& device : dependencies_.listAudioInputs()) {
    state_.audioInputs.push_back(
        {device.id, device.name, device.sampleRate, device.channels, device.isDefault, true});
  }
  const Settings& s = state_.settings;
  if (!s.audioInputId.empty() && s.audioInputId != "none" && !SelectedAudioInput()) {
    state_.audioInputs.push_back({s.audioInputId, s.audioInputName, 0, 0, false, false});
  }
  state_.cameras.clear();
  for (const media::capture::CameraInfo& camera : dependencies_.listCameras()) {
    state_.cameras.push_back({camera.id, camera.name, 0, 0, false, true});
  }
  if (s.videoInputId != "none" && !SelectedCamera()) {
    state_.cameras.push_back({s.videoInputId, s.videoInputName, 0, 0, false, false});
  }
  nextRefresh_ = Now() + kRetryNanos;
  if (state_.audioInputs != oldMicrophones || microphoneMonitor_ == nullptr) {
    reopenMicrophone_ = true;
  }
  if (state_.cameras != oldCameras || cameraPreview_ == nullptr) reopenCamera_ = true;
}

std::optional<crl::audio::AudioDeviceInfo> NarrateService::SelectedAudioInput() const {
  const std::string& id = state_.settings.audioInputId;
  if (id == "none") return std::nullopt;
  const InputOption* found = nullptr;
  if (id.empty()) {
    for (const InputOption& input : state_.audioInputs) {
      if (input.available && input.isDefault) {
        found = &input;
        break;
      }
    }
    if (found == nullptr && !state_.audioInputs.empty() && state_.audioInputs.front().available) {
      found = &state_.audioInputs.front();
    }
  } else {
    for (const InputOption& input : state_.audioInputs) {
      if (input.available && input.id == id) {
        found = &input;
        break;
      }
    }
  }
  if (found == nullptr) return std::nullopt;
  return crl::audio::AudioDeviceInfo{found->id, found->name, found->isDefault, found->sampleRate,
                                     found->channels};
}

std::optional<NarrateService::InputOption> NarrateService::SelectedCamera() const {
  const std::string& id = state_.settings.videoInputId;
  if (id == "none") return std::nullopt;
  for (const InputOption& camera : state_.cameras) {
    if (camera.available && camera.id == id) return camera;
  }
  return std::nullopt;
}

void NarrateService::CloseMicrophoneMonitor() {
  if (microphoneMonitor_ != nullptr) microphoneMonitor_->Close();
  microphoneMonitor_.reset();
}

void NarrateService::CloseCameraPreview() {
  if (cameraPreview_ != nullptr) cameraPreview_->StopPreview();
  cameraPreview_.reset();
}

void NarrateService::UpdateMicrophoneMonitor() {
  if (!Monitoring() || state_.settings.audioInputId == "none") {
    CloseMicrophoneMonitor();
    if (state_.message == u"Microphone unavailable") SetMessage(ReadyTitle(), {});
    return;
  }
  const std::int64_t now = Now();
  if (!reopenMicrophone_) {
    if (microphoneMonitor_ != nullptr) {
      const media::capture::AudioInputMonitorStatus status = microphoneMonitor_->GetStatus();
      state_.levels = status.channelPeaks;
      if (status.failed) {
        SetMessage(u"Microphone unavailable", status.message);
        CloseMicrophoneMonitor();
        microphoneRetry_ = now + kRetryNanos;
      }
      return;
    }
    if (microphoneRetry_ > now) return;
  }
  CloseMicrophoneMonitor();
  reopenMicrophone_ = false;
  const std::optional<crl::audio::AudioDeviceInfo> input = SelectedAudioInput();
  if (!input) return;
  media::capture::AudioInputMonitorOptions options;
  options.sampleRate = input->sampleRate;
  options.channels = input->channels;
  options.deviceId = state_.settings.audioInputId;
  options.deviceName = input->name;
  options.bufferSeconds = 0.25;
  options.deviceFactory = dependencies_.openMicrophone;
  auto monitor = std::make_unique<media::capture::AudioInputMonitor>();
  if (monitor->Open(options)) {
    microphoneRetry_ = 0;
    microphoneMonitor_ = std::move(monitor);
    if (state_.message == u"Microphone unavailable") SetMessage(ReadyTitle(), {});
  } else {
    SetMessage(u"Microphone unavailable", monitor->GetStatus().message);
    microphoneRetry_ = now + kRetryNanos;
  }
}

void NarrateService::UpdateCameraPreview() {
  if (!Monitoring() || state_.settings.videoInputId == "none") {
    CloseCameraPreview();
    if (cameraRecording_ == nullptr) state_.previewFrame = {};
    if (state_.message == u"Camera unavailable") SetMessage(ReadyTitle(), {});
    return;
  }
  const std::int64_t now = Now();
  if (!reopenCamera_) {
    if (cameraPreview_ != nullptr) {
      media::capture::CapturePreviewImage picture;
      if (cameraPreview_->ReadPreview(picture)) state_.previewFrame = std::move(picture);
      if (!cameraPreview_->PreviewRunning()) {
        SetMessage(u"Camera unavailable", cameraPreview_->StatusText());
        CloseCameraPreview();
        cameraRetry_ = now + kRetryNanos;
      }
      return;
    }
    if (cameraRetry_ > now) return;
  }
  CloseCameraPreview();
  reopenCamera_ = false;
  const std::optional<InputOption> camera = SelectedCamera();
  const project::Sequence* sequence = NarrateActiveSequence(editor_);
  if (!camera || sequence == nullptr) return;
  media::capture::CapturePreviewRequest request;
  request.kind = media::capture::kCameraKind;
  request.sourceId = camera->id;
  request.format = ChooseCameraFormat(camera->id, sequence, dependencies_.listCameras);
  request.source = dependencies_.openCamera(camera->id);
  auto session = std::make_unique<media::capture::CapturePreviewSession>();
  session->Preview().SetMaxSize(1920);
  if (session->StartPreview(std::move(request))) {
    cameraRetry_ = 0;
    cameraPreview_ = std::move(session);
    if (state_.message == u"Camera unavailable") SetMessage(ReadyTitle(), {});
  } else {
    SetMessage(u"Camera unavailable", session->StatusText());
    cameraRetry_ = now + kRetryNanos;
  }
}

// ---- The take ----

std::u16string NarrateService::ActiveTakeRefusal() const {
  const std::u16string subject =
      state_.takeName.empty() ? u"This narration take" : u"\"" + state_.takeName + u"\"";
  switch (state_.phase) {
    case Phase::Counting:
      return subject + u" is already counting in. Stop it before starting another take.";
    case Phase::Recording:
      return subject + u" is already recording. Stop it before starting another take.";
    case Phase::Placing:
      return subject +
             u" is still being placed. Wait for placement, then keep or discard it before "
             u"starting another take.";
    case Phase::Review:
      return subject +
             u" is waiting for Keep or Discard. Resolve it before starting another take.";
    default:
      return u"A narration take is already active.";
  }
}

std::int32_t NarrateService::NextTakeNumber() const {
  std::int32_t next = nextTakeNumber_;
  for (const auto& item : editor_.Project().media()) {
    if (!item->name.starts_with(u"Narration ")) continue;
    const std::string rest = crl::platform::NarrowText(item->name.substr(10));
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(rest.c_str(), &end, 10);
    if (end == rest.c_str() || errno == ERANGE || number > INT32_MAX || number < INT32_MIN) {
      continue;
    }
    if (number < INT32_MAX) next = std::max(next, static_cast<std::int32_t>(number) + 1);
  }
  return next;
}

bool NarrateService::PrepareTake(std::optional<crl::audio::AudioDeviceInfo>& audio,
                                 std::optional<InputOption>& camera, std::u16string& folder,
                                 std::u16string& audioPath, std::u16string& videoPath) {
  const Settings& s = state_.settings;
  const project::Sequence* sequence = NarrateActiveSequence(editor_);
  if (sequence == nullptr) {
    SetMessage(u"No sequence open", u"Open a sequence to narrate over it.");
    return false;
  }
  if (s.audioInputId == "none" && s.videoInputId == "none") {
    SetMessage(u"No input selected", u"Choose an audio or video input before starting narration.");
    return false;
  }
  if (s.audioInputId != "none") {
    audio = SelectedAudioInput();
    if (!audio) {
      const std::u16string name = s.audioInputName.empty()
                                      ? crl::platform::Translate(u"The chosen microphone")
                                      : s.audioInputName;
      SetMessage(u"Microphone unavailable",
                 crl::platform::FormatLocalized(u"{0} is not connected.", {name}));
      return false;
    }
    if (audio->sampleRate < 1 || audio->channels < 1) {
      SetMessage(u"Microphone unavailable", u"The audio input did not report a usable native format.");
      return false;
    }
  }
  if (s.videoInputId != "none") {
    camera = SelectedCamera();
    if (!camera) {
      const std::u16string name = s.videoInputName.empty()
                                      ? crl::platform::Translate(u"The chosen camera")
                                      : s.videoInputName;
      SetMessage(u"Camera unavailable",
                 crl::platform::FormatLocalized(u"{0} is not connected.", {name}));
      return false;
    }
  }
  const auto checkTrack = [&](bool chosen, bool newTrack, std::uint64_t id, project::TrackKind kind,
                              const char16_t* goneTitle, const char16_t* gone,
                              const char16_t* lockedTitle, const char16_t* locked) {
    if (!chosen || newTrack) return true;
    const project::Track* track = sequence->FindTrack(id);
    if (track == nullptr || (*track)->kind != kind) {
      SetMessage(goneTitle, gone);
      return false;
    }
    if ((*track)->locked) {
      SetMessage(lockedTitle, crl::platform::FormatLocalized(locked, {(*track)->name}));
      return false;
    }
    return true;
  };
  if (!checkTrack(audio.has_value(), s.newAudioTrack, s.audioTrackId, project::TrackKind::Audio,
                  u"Audio track unavailable", u"The selected audio track no longer exists.",
                  u"Audio track locked", u"Audio track {0} is locked. Unlock it to narrate.") ||
      !checkTrack(camera.has_value(), s.newVideoTrack, s.videoTrackId, project::TrackKind::Video,
                  u"Video track unavailable", u"The selected video track no longer exists.",
                  u"Video track locked", u"Video track {0} is locked. Unlock it to narrate.")) {
    return false;
  }
  if (editor_.MediaWorkHeldByExport()) {
    SetMessage(u"Export in progress", u"Narration waits for the export.");
    return false;
  }
  const std::u16string& base = settings_.recordingsFolder;
  if (base.empty()) {
    SetMessage(u"Recording folder unavailable", u"Choose a narration folder in Preferences.");
    return false;
  }
  std::error_code error;
  std::filesystem::create_directories(NarrateFsPath(base), error);
  if (error) {
    SetMessage(u"Recording folder unavailable",
               u"RHV cannot write to the Recordings Folder. In Preferences > Media, choose the "
               u"folder again to grant access: " +
                   base);
    return false;
  }
  const std::filesystem::space_info space = std::filesystem::space(NarrateFsPath(base), error);
  if (error || space.available < dependencies_.minimumFreeBytes) {
    SetMessage(u"Disk space is low", u"Narration needs at least 256 MB of free disk space.");
    return false;
  }
  const std::int32_t number = NextTakeNumber();
  folder = MakeTakeFolder(base, TakeTimestamp() + u" " + SanitizeFolderName(editor_.Project()->name),
                          error);
  if (folder.empty() || error) {
    SetMessage(u"Recording folder unavailable", u"The take folder could not be created.");
    return false;
  }
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", number);
  const std::u16string name = u"Narration " + crl::platform::WidenText(digits);
  if (audio) audioPath = NarrateTextPath(NarrateFsPath(folder) / NarrateFsPath(name + u".wav"));
  if (camera) videoPath = NarrateTextPath(NarrateFsPath(folder) / NarrateFsPath(name + u".mp4"));
  return true;
}

bool NarrateService::StartTake(std::optional<Settings> override) {
  if (state_.phase != Phase::Idle) {
    SetMessage(state_.message, ActiveTakeRefusal());
    return false;
  }
  if (override && !ApplySettings(*override)) return false;
  RefreshDevices();
  std::optional<crl::audio::AudioDeviceInfo> audio;
  std::optional<InputOption> camera;
  std::u16string folder;
  std::u16string audioPath;
  std::u16string videoPath;
  if (!PrepareTake(audio, camera, folder, audioPath, videoPath)) return false;
  CloseMicrophoneMonitor();
  CloseCameraPreview();
  const project::Sequence* sequence = NarrateActiveSequence(editor_);

  std::unique_ptr<media::capture::AudioInputRecorder> recorder;
  if (audio) {
    media::capture::CaptureAudioRecorderOptions options;
    options.path = audioPath;
    options.sampleRate = static_cast<std::uint32_t>(audio->sampleRate);
    options.channels = static_cast<std::uint32_t>(std::min(audio->channels, 2));
    options.deviceId = state_.settings.audioInputId;
    options.deviceName = audio->name;
    options.label = audio->name;
    options.originator = u"Reelhaven";
    options.deviceFactory = dependencies_.openMicrophone;
    recorder = std::make_unique<media::capture::AudioInputRecorder>();
    if (!recorder->Start(options)) {
      const std::u16string reason = recorder->GetStatus().message;
      recorder.reset();
      RemoveTakeFiles({audioPath}, folder);
      SetMessage(u"Microphone unavailable",
                 reason.empty() ? u"The audio input could not start." : reason);
      return false;
    }
  }
  std::unique_ptr<media::capture::CaptureVideoSession> session;
  if (camera) {
    media::capture::CaptureVideoSessionConfig config;
    config.path = videoPath;
    config.format = ChooseCameraFormat(camera->id, sequence, dependencies_.listCameras);
    config.name = camera->name;
    config.sourceId = camera->id;
    config.kind = media::capture::kCameraKind;
    config.takeStart = Now();
    config.source = dependencies_.openCamera(camera->id);
    session = std::make_unique<media::capture::CaptureVideoSession>();
    session->Preview().SetEnabled(monitoring_);
    session->Preview().SetMaxSize(1920);
    if (!session->Start(std::move(config))) {
      if (recorder != nullptr) recorder->StopAndWait();
      recorder.reset();
      const std::u16string reason = session->Status().errorText;
      session.reset();
      RemoveTakeFiles({audioPath, videoPath}, folder);
      SetMessage(u"Camera unavailable",
                 reason.empty() ? u"The video input could not start." : reason);
      return false;
    }
  }
  audioRecorder_ = std::move(recorder);
  cameraRecording_ = std::move(session);
  inputChannels_ = audio ? audio->channels : 2;

  takeFolder_ = folder;
  audioPath_ = audioPath;
  videoPath_ = videoPath;
  state_.takePaths.clear();
  if (!audioPath.empty()) state_.takePaths.push_back(audioPath);
  if (!videoPath.empty()) state_.takePaths.push_back(videoPath);
  state_.takeName = NarrateTextPath(NarrateFsPath(state_.takePaths.front()).stem());
  state_.sequenceId = (*sequence)->id;
  projectIdentity_ = editor_.ProjectGeneration();
  state_.startTick = editor_.Playhead();
  state_.canStart = false;
  state_.canStop = true;
  state_.canKeep = true;
  state_.canDiscard = false;
  state_.placed = false;
  placementDeadline_ = 0;
  closingDeadline_ = 0;
  undoPosition_ = 0;
  undoDepth_ = 0;
  placedItemIds_.clear();
  state_.elapsedSeconds = 0;
  recordingStart_ = 0;
  resolution_ = TakeResolution::Undecided;
  nextTakeNumber_ = NextTakeNumber() + 1;

  const std::int32_t countIn = state_.settings.countInSeconds;
  if (countIn > 0) {
    state_.phase = Phase::Counting;
    state_.countdown = countIn;
    countInEnd_ = Now() + countIn * kNarrateSecond;
    SetMessage(u"Starting narration in " + crl::platform::WidenText(std::to_string(countIn)), {});
    return true;
  }
  return BeginRecording();
}

bool NarrateService::BeginRecording() {
  if (editor_.ProjectGeneration() != projectIdentity_) {
    EndRecording(TakeResolution::Undecided,
                 u"The project changed before narration began. The take file was kept.");
    return false;
  }
  const project::Sequence* sequence = NarrateActiveSequence(editor_);
  if (sequence == nullptr || (*sequence)->id != state_.sequenceId) {
    EndRecording(TakeResolution::Undecided,
                 u"The sequence changed before narration began. The take file was kept.");
    return false;
  }
  recordingStart_ = Now();
  state_.startTick = editor_.Playhead();
  if (audioRecorder_ != nullptr) audioRecorder_->SetStartTime(recordingStart_);
  if (cameraRecording_ != nullptr) cameraRecording_->SetRecordStartOffset(recordingStart_);
  savedLoop_ = editor_.ProgramLoopPlayback();
  editor_.SetProgramLoopPlayback(false);
  editor_.SetProgramPlaybackRate(1.0);
  seekCount_ = editor_.SeekCount();
  playingToEnd_ = editor_.ActiveSequenceDuration() > state_.startTick;
  if (dependencies_.setSequenceMuted) dependencies_.setSequenceMuted(state_.settings.muteSequence);
  if (playingToEnd_) editor_.SetProgramPlaying(true);
  state_.phase = Phase::Recording;
  state_.countdown = 0;
  nextDiskCheck_ = recordingStart_ + kNarrateSecond;
  SetMessage(playingToEnd_ ? u"Recording 00:00" : u"Recording past the end", {});
  return true;
}

void NarrateService::TickRecording(std::int64_t now) {
  state_.elapsedSeconds = static_cast<double>(now - recordingStart_) / 1e9;
  const auto end = [&](const std::u16string& text) {
    EndRecording(TakeResolution::Undecided, text);
  };
  if (audioRecorder_ != nullptr) {
    const media::capture::AudioInputRecorderStatus status = audioRecorder_->GetStatus();
    state_.levels = status.channelPeaks;
    if (status.failed || !status.running) {
      end(status.message.empty() ? u"The microphone stopped. The take is intact up to that moment."
                                 : status.message);
      return;
    }
  }
  if (cameraRecording_ != nullptr) {
    const media::capture::CaptureVideoSessionStatus status = cameraRecording_->Status();
    media::capture::CapturePreviewImage picture;
    if (cameraRecording_->ReadPreview(picture)) state_.previewFrame = std::move(picture);
    if (status.failed || !status.running) {
      end(status.errorText.empty() ? u"The camera stopped. The take is intact up to that moment."
                                   : status.errorText);
      return;
    }
  }
  if (editor_.ProjectGeneration() != projectIdentity_) {
    end(u"The project changed. The take was finalized.");
    return;
  }
  const project::Sequence* sequence = NarrateActiveSequence(editor_);
  if (sequence == nullptr || (*sequence)->id != state_.sequenceId) {
    end(u"The active sequence changed. The take was finalized.");
    return;
  }
  if (editor_.ProgramRate() != 1.0 || editor_.ProgramLoopPlayback()) {
    end(u"A transport change ended the narration take.");
    return;
  }
  if (editor_.SeekCount() != seekCount_) {
    end(u"Seeking ended the narration take.");
    return;
  }
  if (playingToEnd_ && !editor_.ProgramPlaying()) {
    const crl::Rational rate = (*sequence)->settings.frameRate;
    const std::int64_t frame =
        rate.num == 0 ? 0 : crl::MulDiv128(crl::kTicksPerSecond, rate.den, rate.num);
    if (editor_.Playhead() + frame < editor_.ActiveSequenceDuration()) {
      end(u"Pausing ended the narration take.");
      return;
    }
    playingToEnd_ = false;
  }
  if (now >= nextDiskCheck_) {
    std::error_code error;
    const std::filesystem::space_info space =
        std::filesystem::space(NarrateFsPath(takeFolder_), error);
    if (error || space.available < dependencies_.minimumFreeBytes) {
      end(u"Disk space ran low. The take is intact up to that moment.");
      return;
    }
    nextDiskCheck_ = now + kNarrateSecond;
  }
  state_.message = RecordingTitle(state_.elapsedSeconds);
}

bool NarrateService::StopTake(std::optional<bool> discard) {
  if (state_.phase == Phase::Counting || state_.phase == Phase::Recording) {
    EndRecording(!discard ? TakeResolution::Undecided
                          : (*discard ? TakeResolution::Discard : TakeResolution::Keep),
                 {});
    return true;
  }
  if (state_.phase == Phase::Review) return discard ? ResolveTake(*discard) : true;
  SetMessage(state_.message, u"No narration take is recording.");
  return false;
}

void NarrateService::EndRecording(TakeResolution resolution, const std::u16string& message) {
  if (state_.phase != Phase::Counting && state_.phase != Phase::Recording) return;
  resolution_ = resolution;
  if (!message.empty()) state_.detail = message;
  editor_.SetProgramPlaying(false);
  editor_.SetProgramPlaybackRate(1.0);
  if (recordingStart_ != 0) editor_.SetProgramLoopPlayback(savedLoop_);
  if (dependencies_.setSequenceMuted) dependencies_.setSequenceMuted(false);
  editor_.SetPlayhead(state_.startTick);
  if (audioRecorder_ != nullptr) audioRecorder_->RequestStop();
  if (cameraRecording_ != nullptr) cameraRecording_->RequestStop();
  state_.phase = Phase::Placing;
  state_.canStop = false;
  state_.canKeep = false;
  state_.canDiscard = false;
  closingDeadline_ = Now() + dependencies_.closingTimeoutMs * 1'000'000;
  SetMessage(u"Placing take...", state_.detail);
}

void NarrateService::FinishRecording() {
  const bool audioOpen = audioRecorder_ != nullptr && !audioRecorder_->IsStopped();
  const bool videoOpen = cameraRecording_ != nullptr && !cameraRecording_->Finished();
  if (audioOpen || videoOpen) {
    if (Now() < closingDeadline_) return;
    // A device that never lets go: its file is left out of the take and closes on its own.
    if (audioOpen) {
      audioRecorder_->StopAndWaitUntil(0);
      if (state_.detail.empty()) state_.detail = audioRecorder_->GetStatus().message;
      ReleaseInBackground(std::move(audioRecorder_));
      std::erase(state_.takePaths, audioPath_);
      audioPath_.clear();
    }
    if (videoOpen) {
      if (state_.detail.empty()) {
        state_.detail = u"The camera did not close its file in time. The file was left out of "
                        u"the take.";
      }
      ReleaseInBackground(std::move(cameraRecording_));
      std::erase(state_.takePaths, videoPath_);
      videoPath_.clear();
    }
  }
  if (audioRecorder_ != nullptr) {
    const media::capture::AudioInputRecorderStatus status = audioRecorder_->GetStatus();
    audioDuration_ = audioRecorder_->RecordedDuration();
    audioOffset_ = audioRecorder_->StartOffset();
    audioRecorder_.reset();
    if (status.failed && state_.detail.empty()) state_.detail = status.message;
  }
  if (cameraRecording_ != nullptr) {
    const media::capture::CaptureVideoSessionStatus status = cameraRecording_->Status();
    videoDuration_ = cameraRecording_->RecordedDuration();
    videoOffset_ = cameraRecording_->FirstFrameOffset() - cameraRecording_->RecordStartOffset();
    cameraRecording_.reset();
    if (state_.detail.empty()) state_.detail = status.errorText;
  }
  if (resolution_ == TakeResolution::Discard) {
    RemoveTakeFiles(state_.takePaths, takeFolder_);
    ResetToIdle(u"Take discarded");
    return;
  }
  if (recordingStart_ == 0) {
    EnterUnplacedReview(u"Take file kept",
                        u"Narration stopped during the count-in. The files are in " + takeFolder_);
    return;
  }
  if (editor_.ProjectGeneration() != projectIdentity_) {
    EnterUnplacedReview(u"Take file kept",
                        u"The project changed before the take was placed. The take is in " +
                            takeFolder_);
    return;
  }
  if (editor_.Project().FindSequence(state_.sequenceId) == nullptr) {
    EnterUnplacedReview(u"Take file kept",
                        u"The original sequence is no longer available. The take is in " +
                            takeFolder_);
    return;
  }
  RequestPlacement();
}

void NarrateService::EnterUnplacedReview(const std::u16string& title,
                                         const std::u16string& detail) {
  placementDeadline_ = 0;
  state_.phase = Phase::Review;
  state_.canStop = false;
  state_.canKeep = true;
  state_.canDiscard = true;
  state_.placed = false;
  undoPosition_ = 0;
  undoDepth_ = 0;
  placedItemIds_.clear();
  SetMessage(title, detail);
}

void NarrateService::Tick() {
  const std::int64_t now = Now();
  if (monitoring_ && (state_.phase == Phase::Idle || state_.phase == Phase::Review) &&
      now >= nextRefresh_) {
    RefreshDevices();
  }
  switch (state_.phase) {
    case Phase::Counting: {
      const std::int64_t left = (countInEnd_ - now) / 1'000'000;
      if (left <= 0) {
        BeginRecording();
      } else {
        const auto seconds = static_cast<std::int32_t>((left + 999) / 1000);
        if (seconds != state_.countdown) {
          state_.countdown = seconds;
          SetMessage(u"Starting narration in " + crl::platform::WidenText(std::to_string(seconds)),
                     {});
        }
      }
      break;
    }
    case Phase::Recording:
      TickRecording(now);
      break;
    case Phase::Placing:
      if (placementDeadline_ != 0) {
        if (now >= placementDeadline_) PlacementTimedOut();
      } else {
        FinishRecording();
      }
      break;
    case Phase::Review:
      UpdateReview();
      break;
    default:
      break;
  }
  UpdateMicrophoneMonitor();
  UpdateCameraPreview();
  if (state_.phase == Phase::Idle) IdleReadiness();
}

// ---- Placement and review ----

void NarrateService::RequestPlacement() {
  state_.canDiscard = false;
  std::vector<std::u16string> files;
  if (!audioPath_.empty()) files.push_back(audioPath_);
  if (!videoPath_.empty()) files.push_back(videoPath_);
  placementDeadline_ = Now() + dependencies_.placementTimeoutMs * 1'000'000;
  PlacementCallbacks callbacks = GuardPlacement(
      liveness_, u"Narration closed before the take was placed.",
      [this](const project::Project& project, const std::vector<std::uint64_t>& mediaIds,
             std::u16string& error) { return BuildPlacementCommand(project, mediaIds, error); },
      [this](const std::vector<std::uint64_t>& mediaIds) { PlacementFinished(mediaIds); });
  if (!editor_.RequestTransactionalMediaImport(files, 0, kNarrationLabel,
                                               std::move(callbacks.build),
                                               std::move(callbacks.done), kNarrationLabel)) {
    EnterUnplacedReview(u"Take file kept",
                        u"The take could not be imported. Its files are in " + takeFolder_);
  }
}

std::unique_ptr<crl::Command<project::Project>> NarrateService::BuildPlacementCommand(
    const project::Project& project, const std::vector<std::uint64_t>& mediaIds,
    std::u16string& error) const {
  const project::Sequence* sequence = project.FindSequence(state_.sequenceId);
  if (sequence == nullptr) {
    error = u"The sequence for this take is no longer open.";
    return nullptr;
  }
  if (mediaIds.empty()) {
    error = u"The narration file could not be read.";
    return nullptr;
  }
  const project::MediaItem* audio = nullptr;
  const project::MediaItem* video = nullptr;
  for (const std::uint64_t id : mediaIds) {
    const project::MediaItem* item = project.FindMedia(id);
    if (item == nullptr) continue;
    if (audio == nullptr && item->audioStreams > 0) audio = item;
    if (video == nullptr && item->videoStreams > 0) video = item;
  }
  if (audio == nullptr && video == nullptr) {
    error = u"The take does not contain readable audio or video.";
    return nullptr;
  }
  const Settings& s = state_.settings;
  const auto checkTrack = [&](bool newTrack, std::uint64_t id, project::TrackKind kind,
                              const char16_t* gone, const char16_t* locked) {
    if (newTrack) return true;
    const project::Track* track = sequence->FindTrack(id);
    if (track == nullptr || (*track)->kind != kind) {
      error = gone;
      return false;
    }
    if ((*track)->locked) {
      error = crl::platform::FormatLocalized(locked, {(*track)->name});
      return false;
    }
    return true;
  };
  if (audio != nullptr &&
      !checkTrack(s.newAudioTrack, s.audioTrackId, project::TrackKind::Audio,
                  u"The selected audio track no longer exists.", u"Audio track {0} is locked.")) {
    return nullptr;
  }
  if (video != nullptr &&
      !checkTrack(s.newVideoTrack, s.videoTrackId, project::TrackKind::Video,
                  u"The selected video track no longer exists.", u"Video track {0} is locked.")) {
    return nullptr;
  }
  const std::int64_t correction = std::int64_t{s.alignmentOffsetMs} * 254016000;
  std::vector<project::commands::ClipPlacement> placements;
  const auto place = [&](const project::MediaItem& media, std::int64_t offset,
                         std::int64_t duration, bool isVideo) {
    const std::int64_t o = offset + correction;
    const std::int64_t in = std::max<std::int64_t>(0, -o);
    const std::int64_t position = state_.startTick + std::max<std::int64_t>(0, o);
    const std::int64_t out = std::min(duration, media.duration);
    if (out <= in) return false;
    std::vector<project::commands::ClipPlacement> made = project::commands::BuildClipPlacements(
        media, in, out, position, isVideo ? s.videoTrackId : 0, isVideo ? 0 : s.audioTrackId,
        isVideo && s.newVideoTrack, !isVideo && s.newAudioTrack, std::nullopt, -1, 1, false);
    bool any = false;
    for (project::commands::ClipPlacement& placement : made) {
      if ((placement.clip.kind == project::ClipKind::Audio) == isVideo) continue;
      if (isVideo) {
        ApplyCaptureLayout(placement.clip, CaptureSourceLayout{}, (*sequence)->settings.width,
                           (*sequence)->settings.height, media.width, media.height);
      }
      placements.push_back(std::move(placement));
      any = true;
    }
    return any;
  };
  if (audio != nullptr && !place(*audio, audioOffset_, audioDuration_, false)) {
    error = u"The audio take ended before narration began.";
    return nullptr;
  }
  if (video != nullptr && !place(*video, videoOffset_, videoDuration_, true)) {
    error = u"The video take ended before narration began.";
    return nullptr;
  }
  std::optional<project::commands::NewTrackRequest> request;
  const bool newAudio = audio != nullptr && s.newAudioTrack;
  const bool newVideo = video != nullptr && s.newVideoTrack;
  if (newAudio && newVideo) {
    request = project::commands::NewTrackRequest{};
    request->kind = project::TrackKind::Video;
    request->secondKind = project::TrackKind::Audio;
    request->wantsSecond = true;
  } else if (newAudio || newVideo) {
    request = project::commands::NewTrackRequest{};
    request->kind = newAudio ? project::TrackKind::Audio : project::TrackKind::Video;
  }
  const bool both = audio != nullptr && video != nullptr;
  return project::commands::AddClips(state_.sequenceId, std::move(placements),
                                     project::EditMode::Overwrite, both, request, kNarrationLabel,
                                     both);
}

void NarrateService::PlacementFinished(const std::vector<std::uint64_t>& mediaIds) {
  placementDeadline_ = 0;
  state_.phase = Phase::Review;
  state_.canStop = false;
  state_.canKeep = true;
  state_.placed = !mediaIds.empty();
  state_.canDiscard = true;
  if (mediaIds.empty()) {
    SetMessage(u"Take file kept", u"The take could not be placed. Its files are in " + takeFolder_);
    if (resolution_ == TakeResolution::Discard) ResolveTake(true);
    return;
  }
  undoPosition_ = editor_.History().Position();
  undoDepth_ = editor_.History().Count();
  placedItemIds_ = mediaIds;
  const project::Sequence* sequence = NarrateActiveSequence(editor_);
  if (sequence != nullptr && (*sequence)->id == state_.sequenceId) {
    std::vector<std::uint64_t> selection;
    for (const project::Track* track : sequence->Tracks()) {
      for (const project::ClipHandle& clip : *(*track)->clips) {
        if (std::find(mediaIds.begin(), mediaIds.end(), clip->sourceId) != mediaIds.end()) {
          selection.push_back(clip->id);
        }
      }
    }
    editor_.SetSelection(std::move(selection));
  }
  editor_.SetPlayhead(state_.startTick);
  SetMessage(u"Take ready: keep or discard", state_.detail);
  if (resolution_ == TakeResolution::Keep) {
    ResolveTake(false);
  } else if (resolution_ == TakeResolution::Discard) {
    ResolveTake(true);
  }
}

void NarrateService::PlacementTimedOut() {
  liveness_ = std::make_shared<int>(0);
  EnterUnplacedReview(u"Take file kept",
                      u"The take could not be placed in time. Its files are in " + takeFolder_);
}

void NarrateService::UpdateReview() {
  if (!state_.placed) {
    state_.canDiscard = true;
    return;
  }
  std::u16string reason;
  const bool can = editor_.CanDiscardTake(kNarrationLabel, projectIdentity_, undoPosition_,
                                          undoDepth_, placedItemIds_, &reason);
  if (can == state_.canDiscard) return;
  state_.canDiscard = can;
  if (can) {
    SetMessage(u"Take ready: keep or discard", state_.detail);
  } else {
    SetMessage(u"Take kept", reason);
  }
}

bool NarrateService::ResolveTake(bool discard) {
  if (state_.phase == Phase::Review) {
    if (!discard) {
      ResetToIdle(u"Take kept");
      return true;
    }
    std::u16string reason;
    if (editor_.DiscardTake(kNarrationLabel, projectIdentity_, undoPosition_, undoDepth_,
                            placedItemIds_, state_.takePaths, takeFolder_, &reason)) {
      ResetToIdle(u"Take discarded");
      return true;
    }
    SetMessage(u"Take kept",
               reason.empty() ? u"The narration take could not be discarded from the current "
                                u"project state."
                              : reason);
    state_.canDiscard = false;
    return false;
  }
  if (state_.phase == Phase::Counting || state_.phase == Phase::Recording) {
    EndRecording(discard ? TakeResolution::Discard : TakeResolution::Keep, {});
    return true;
  }
  SetMessage(state_.message, u"There is no narration take to finish.");
  return false;
}

bool NarrateService::Retake() {
  if (state_.phase != Phase::Review) {
    SetMessage(state_.message, u"There is no take to replace.");
    return false;
  }
  const std::int64_t start = state_.startTick;
  if (!ResolveTake(true)) return false;
  editor_.SetPlayhead(start);
  return StartTake();
}

void NarrateService::ResetToIdle(const std::u16string& title) {
  state_.phase = Phase::Idle;
  placementDeadline_ = 0;
  state_.canStart = NarrateActiveSequence(editor_) != nullptr;
  state_.canStop = false;
  state_.canKeep = false;
  state_.canDiscard = false;
  state_.placed = false;
  undoPosition_ = 0;
  undoDepth_ = 0;
  placedItemIds_.clear();
  state_.takePaths.clear();
  state_.takeName.clear();
  state_.elapsedSeconds = 0;
  state_.countdown = 0;
  takeFolder_.clear();
  audioPath_.clear();
  videoPath_.clear();
  audioOffset_ = 0;
  videoOffset_ = 0;
  audioDuration_ = 0;
  videoDuration_ = 0;
  state_.previewFrame = {};
  recordingStart_ = 0;
  state_.sequenceId = 0;
  reopenMicrophone_ = true;
  reopenCamera_ = true;
  SetMessage(title, {});
}

bool NarrateService::PrepareToClose() {
  if (monitoring_) {
    monitoring_ = false;
    if (cameraRecording_ != nullptr) cameraRecording_->Preview().SetEnabled(false);
    reopenMicrophone_ = true;
    reopenCamera_ = true;
    CloseMicrophoneMonitor();
    CloseCameraPreview();
  }
  if (state_.phase == Phase::Counting || state_.phase == Phase::Recording) {
    EndRecording(TakeResolution::Keep, {});
    return false;
  }
  if (state_.phase == Phase::Placing) {
    const std::int64_t now = Now();
    if (placementDeadline_ != 0) {
      placementDeadline_ = std::min(
          placementDeadline_,
          now + std::min<std::int64_t>(dependencies_.placementTimeoutMs, 5000) * 1'000'000);
      if (now >= placementDeadline_) PlacementTimedOut();
    }
    if (state_.phase == Phase::Placing) return false;
  }
  if (state_.phase == Phase::Review && state_.placed) return ResolveTake(false);
  return true;
}

}  // namespace rhv::app
