#include "app/capture/capture_service.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <optional>

#include "app/context/editor_context.h"
#include "media/capture/streams/stream_address.h"
#include "project/model/project.h"
#include "project/sequences/sequence.h"

namespace rhv::app {
namespace {

constexpr const char16_t* kSourcesFrozen = u"Stop the recording before changing its sources.";
constexpr const char16_t* kDestinationFrozen =
    u"Stop the recording before changing where it lands.";
constexpr const char16_t* kCredentialsNotSaved =
    u"The stream credentials could not be saved in the secure credential store.";

const project::Sequence* ActiveSequenceOf(const EditorContext& editor) {
  const project::Project& project = editor.Project();
  return project.FindSequence(project->activeSequenceId);
}

bool IsStream(std::int32_t kind) {
  return kind == static_cast<std::int32_t>(CaptureSourceKind::Stream);
}

}  // namespace

CaptureService::CaptureService(EditorContext& editor, CaptureSettings& settings,
                               Dependencies dependencies)
    : editor_(editor), settings_(settings), dependencies_(std::move(dependencies)) {
  if (const project::Sequence* active = ActiveSequenceOf(editor_)) {
    state_.destinationSettings = (*active)->settings;
    state_.destinationName = u"Capture 01";
  } else {
    NormalizeDestination(state_.destinationName, state_.destinationSettings);
  }
  RestoreSources();
  UpdateCommandFlags();
}

CaptureService::~CaptureService() {
  liveness_.reset();
  std::thread worker;
  {
    std::lock_guard lock(applicationsMutex_);
    if (applicationsStop_ != nullptr) *applicationsStop_ = true;
    worker = std::move(applicationsWorker_);
  }
  if (worker.joinable()) worker.join();
  StopMonitors();
  for (const auto& recorder : recorders_) recorder->RequestStop();
  if (closingDeadline_ == 0) {
    closingDeadline_ = crl::audio::SteadyNow() + dependencies_.closingTimeoutMs * 1'000'000;
  }
  // Files close within the closing bound; what is still open then closes on its own.
  while (!recorders_.empty() && crl::audio::SteadyNow() < closingDeadline_) {
    if (std::none_of(recorders_.begin(), recorders_.end(),
                     [](const auto& recorder) { return recorder->Closing(); })) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  AbandonClosingRecorders();
  recorders_.clear();
}

bool CaptureService::RefuseUnlessIdle(const char16_t* refusal) {
  if (state_.phase == CapturePhase::Idle) return false;
  state_.detail = refusal;
  return true;
}

std::optional<std::string> CaptureService::KeptDeviceId(std::int32_t kind,
                                                        const std::string& deviceId) {
  if (!IsStream(kind)) return deviceId;
  std::optional<std::string> stripped = media::capture::StripStreamCredentials(deviceId);
  if (!stripped) state_.detail = kCredentialsNotSaved;
  return stripped;
}

std::uint64_t CaptureService::AddSource(std::int32_t kind, const std::string& deviceId,
                                        const std::u16string& name) {
  if (RefuseUnlessIdle(kSourcesFrozen)) return 0;
  const std::optional<std::string> kept = KeptDeviceId(kind, deviceId);
  if (!kept) return 0;
  CaptureSource source;
  source.id = nextSourceId_++;
  source.kind = kind;
  source.deviceId = *kept;
  source.name = name;
  source.captureCursor = kind == static_cast<std::int32_t>(CaptureSourceKind::Screen);
  state_.sources.push_back(std::move(source));
  const std::uint64_t id = state_.sources.back().id;
  UpdateCommandFlags();
  RefreshMonitors();
  SaveSources(true);
  return id;
}

bool CaptureService::RemoveSource(std::uint64_t id) {
  if (RefuseUnlessIdle(kSourcesFrozen)) return false;
  const std::size_t index = IndexOfSource(id);
  if (index == state_.sources.size()) return false;
  state_.sources.erase(state_.sources.begin() + static_cast<std::ptrdiff_t>(index));
  state_.message = u"Ready";
  state_.detail.clear();
  UpdateCommandFlags();
  RefreshMonitors();
  SaveSources(true);
  return true;
}

bool CaptureService::MoveSource(std::uint64_t id, std::size_t newIndex) {
  if (RefuseUnlessIdle(kSourcesFrozen)) return false;
  const std::size_t index = IndexOfSource(id);
  if (index == state_.sources.size()) return false;
  const std::size_t target = std::min(newIndex, state_.sources.size() - 1);
  if (target == index) return false;
  CaptureSource moved = std::move(state_.sources[index]);
  state_.sources.erase(state_.sources.begin() + static_cast<std::ptrdiff_t>(index));
  state_.sources.insert(state_.sources.begin() + static_cast<std::ptrdiff_t>(target),
                        std::move(moved));
  SaveSources(true);
  return true;
}

bool CaptureService::UpdateSource(const CaptureSource& source) {
  const std::size_t index = IndexOfSource(source.id);
  if (index == state_.sources.size()) return false;
  CaptureSource& entry = state_.sources[index];
  if (state_.phase != CapturePhase::Idle) {
    entry.gainDb = source.gainDb;
    entry.layout = source.layout;
    NormalizeLayout(entry.layout);
  } else {
    // A feed's user information never stays in the rack, whichever way it came in.
    const std::optional<std::string> kept = KeptDeviceId(source.kind, source.deviceId);
    if (!kept) return false;
    entry = source;
    entry.deviceId = *kept;
    NormalizeLayout(entry.layout);
    UpdateCommandFlags();
    RefreshMonitors();
  }
  SaveSources(true);
  return true;
}

const CaptureSource* CaptureService::FindSource(std::uint64_t id) const {
  const std::size_t index = IndexOfSource(id);
  return index == state_.sources.size() ? nullptr : &state_.sources[index];
}

std::size_t CaptureService::IndexOfSource(std::uint64_t id) const {
  const auto found = std::find_if(state_.sources.begin(), state_.sources.end(),
                                  [&](const CaptureSource& source) { return source.id == id; });
  return static_cast<std::size_t>(found - state_.sources.begin());
}

bool CaptureService::SetDestination(const CaptureDestination& destination) {
  if (RefuseUnlessIdle(kDestinationFrozen)) return false;
  state_.newSequence = destination.newSequence;
  state_.destinationName = destination.name;
  state_.destinationSettings = destination.settings;
  NormalizeDestination(state_.destinationName, state_.destinationSettings);
  UpdateCommandFlags();
  SaveSources(true);
  return true;
}

CaptureDestination CaptureService::Destination() const {
  CaptureDestination destination;
  destination.newSequence = state_.newSequence;
  const project::Sequence* active = ActiveSequenceOf(editor_);
  if (!state_.newSequence && active != nullptr) {
    destination.name = (*active)->settings.name;
    destination.settings = (*active)->settings;
    return destination;
  }
  destination.name = state_.destinationName;
  destination.settings = state_.destinationSettings;
  NormalizeDestination(destination.name, destination.settings);
  return destination;
}

std::vector<CaptureService::TrackOption> CaptureService::TrackOptions(std::int32_t kind) const {
  std::vector<TrackOption> options;
  const project::Sequence* active = ActiveSequenceOf(editor_);
  if (state_.newSequence || active == nullptr) return options;
  const auto& tracks = IsVideoKind(kind) ? (*active)->videoTracks : (*active)->audioTracks;
  for (const project::Track& track : tracks) {
    options.push_back({track->id, track->name, track->locked});
  }
  return options;
}

void CaptureService::SeedDefaultSources() {
  if (settings_.rackSeeded) return;
  if (!state_.sources.empty()) {
    settings_.rackSeeded = true;
    return;
  }
  if (state_.phase != CapturePhase::Idle) return;
  settings_.rackSeeded = true;
  for (const auto kind : {CaptureSourceKind::Camera, CaptureSourceKind::Microphone}) {
    const auto options = ListSources(static_cast<std::int32_t>(kind));
    const auto first = std::find_if(options.begin(), options.end(),
                                    [](const CaptureSourceOption& o) { return o.available; });
    if (first != options.end()) AddSource(static_cast<std::int32_t>(kind), first->id, first->name);
  }
}

void CaptureService::SaveSources(bool notify) {
  settings_.sources.clear();
  settings_.sources.reserve(state_.sources.size());
  for (const CaptureSource& source : state_.sources) {
    SavedCaptureSource saved;
    saved.kind = source.kind;
    saved.deviceId = source.deviceId;
    saved.name = source.name;
    saved.enabled = source.enabled;
    saved.width = source.width;
    saved.height = source.height;
    saved.bitrate = source.bitrate;
    saved.captureCursor = source.captureCursor;
    saved.gainDb = source.gainDb;
    saved.toNewTrack = true;
    saved.boxX = source.layout.boxX;
    saved.boxY = source.layout.boxY;
    saved.boxWidth = source.layout.boxWidth;
    saved.boxHeight = source.layout.boxHeight;
    saved.scaleMode = ScaleModeToSettings(source.layout.scaleMode);
    settings_.sources.push_back(std::move(saved));
  }
  settings_.newSequence = state_.newSequence;
  if (notify && dependencies_.settingsChanged) dependencies_.settingsChanged();
}

void CaptureService::RestoreSources() {
  if (settings_.sources.empty()) return;
  settings_.rackSeeded = true;
  state_.sources.clear();
  for (const SavedCaptureSource& saved : settings_.sources) {
    CaptureSource source;
    source.id = nextSourceId_++;
    source.kind = saved.kind;
    // A feed saved with its user information by an earlier version moves it to the secret
    // store now; should the store refuse, the feed keeps working as it was saved.
    source.deviceId = KeptDeviceId(saved.kind, saved.deviceId).value_or(saved.deviceId);
    source.name = saved.name;
    source.enabled = saved.enabled;
    source.width = saved.width;
    source.height = saved.height;
    source.bitrate = saved.bitrate;
    source.captureCursor = saved.captureCursor;
    source.gainDb = saved.gainDb;
    source.layout.boxX = saved.boxX;
    source.layout.boxY = saved.boxY;
    source.layout.boxWidth = saved.boxWidth;
    source.layout.boxHeight = saved.boxHeight;
    source.layout.scaleMode = ScaleModeFromSettings(saved.scaleMode);
    source.missing = true;
    NormalizeLayout(source.layout);
    const auto options = ListSources(source.kind);
    for (const CaptureSourceOption& option : options) {
      if (!source.deviceId.empty() && option.id == source.deviceId) {
        source.missing = false;
        if (source.name.empty()) source.name = option.name;
        break;
      }
    }
    const bool portal = (source.kind == 0 || source.kind == 1) &&
                        source.deviceId.starts_with("portal-token:");
    if (source.missing && !portal && !source.name.empty()) {
      const auto named = std::find_if(options.begin(), options.end(), [&](const auto& option) {
        return option.name == source.name;
      });
      if (named != options.end()) {
        source.deviceId = named->id;
        source.missing = false;
      }
    }
    state_.sources.push_back(std::move(source));
  }
  state_.newSequence = settings_.newSequence;
}

void CaptureService::UpdateCommandFlags() {
  const bool anyEnabled = std::any_of(state_.sources.begin(), state_.sources.end(),
                                      [](const CaptureSource& source) { return source.enabled; });
  state_.canStart = state_.phase == CapturePhase::Idle && anyEnabled && !state_.sourcesLoading;
  state_.canStop = state_.phase == CapturePhase::Recording;
}


}  // namespace rhv::app
