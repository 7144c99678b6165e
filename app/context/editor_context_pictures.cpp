#include <algorithm>
#include <utility>

#include "app/context/editor_context.h"

namespace rhv::app {
namespace {

constexpr std::int32_t kMeasurementRunning = 1;
constexpr std::int32_t kMeasurementShown = 2;
constexpr std::int32_t kMeasurementUnusable = 3;

}  // namespace

void EditorContext::SetProgramPicture(std::uint64_t sequenceId, std::int64_t time,
                                      ViewerFrame picture,
                                      std::array<std::uint8_t, 3> rendererFlags) {
  // A frame of a sequence that is no longer shown is released as the argument goes.
  if (sequenceId == 0 || sequenceId != project_->activeSequenceId) return;
  ProgramPictureSlot& slot = programPicture_;
  slot.picture = std::move(picture);
  slot.time = time;
  slot.flags = {1, rendererFlags[0], rendererFlags[1], rendererFlags[2]};
  slot.errorText.clear();
  slot.errorTime = kNoTime;
  slot.stale = false;
  if (!slot.isolationActive) {
    slot.isolationA.reset();
    slot.isolationB.reset();
    slot.isolatedClipId = 0;
  }
  RaiseEvent(Event::ProgramViewerChanged);
}

void EditorContext::SetProgramError(std::int64_t time, std::u16string text) {
  ProgramPictureSlot& slot = programPicture_;
  const bool unchanged =
      !slot.picture && slot.errorTime == time && slot.errorText == text && !slot.stale;
  if (unchanged) return;
  slot.picture.reset();
  slot.time = kNoTime;
  slot.flags = {};
  slot.errorTime = time;
  slot.errorText = std::move(text);
  slot.stale = false;
  RaiseEvent(Event::ProgramViewerChanged);
}

void EditorContext::SetProgramPictureStale(bool stale) {
  if (programPicture_.stale == stale) return;
  programPicture_.stale = stale;
  RaiseEvent(Event::ProgramViewerChanged);
}

void EditorContext::ClearProgramMessage() {
  if (programPicture_.errorText.empty()) return;
  programPicture_.errorText.clear();
  RaiseEvent(Event::ProgramViewerChanged);
}

void EditorContext::ResetProgramFrame(std::uint64_t frameKey) {
  ProgramPictureSlot& slot = programPicture_;
  if (frameKey == slot.requestKey && !slot.picture && slot.errorText.empty() &&
      !measurement_.pending) {
    return;
  }
  slot.picture.reset();
  slot.time = kNoTime;
  slot.flags = {};
  slot.errorText.clear();
  slot.errorTime = kNoTime;
  slot.stale = false;
  // The frame being measured is gone; asking for the same frame again changes nothing more.
  measurement_.pending = false;
  slot.requestKey = frameKey;
  RaiseEvent(Event::ProgramViewerChanged);
}

void EditorContext::ClearProgramOverlays() {
  ProgramPictureSlot& slot = programPicture_;
  if (!slot.isolationA && !slot.isolationB) return;
  slot.isolationA.reset();
  slot.isolationB.reset();
  RaiseEvent(Event::ProgramViewerChanged);
}

void EditorContext::StartClipIsolation(std::uint64_t clipId, std::uint64_t anchorClipId) {
  programPicture_.isolationActive = true;
  programPicture_.isolatedClipId = clipId;
  programPicture_.isolationAnchorClipId = anchorClipId;
}

void EditorContext::SetIsolationPictureA(ViewerFrame picture) {
  programPicture_.isolationA = std::move(picture);
  RaiseEvent(Event::ProgramViewerChanged);
}

void EditorContext::SetIsolationPictureB(ViewerFrame picture) {
  programPicture_.isolationB = std::move(picture);
  RaiseEvent(Event::ProgramViewerChanged);
}

void EditorContext::EndClipIsolation() {
  ProgramPictureSlot& slot = programPicture_;
  if (!slot.isolationActive) return;
  slot.isolationActive = false;
  if (slot.isolationAnchorClipId == slot.isolatedClipId) slot.isolationAnchorClipId = 0;
  RaiseEvent(Event::ProgramViewerChanged);
}

void EditorContext::ClearClipIsolation() {
  ProgramPictureSlot& slot = programPicture_;
  if (slot.isolationAnchorClipId == slot.isolatedClipId) slot.isolationAnchorClipId = 0;
  slot.isolatedClipId = 0;
  slot.isolationActive = false;
  slot.isolationA.reset();
  slot.isolationB.reset();
}

void EditorContext::ForgetProgramPicture() {
  ProgramPictureSlot& slot = programPicture_;
  slot.picture.reset();
  slot.flags = {};
  slot.time = kNoTime;
  slot.errorText.clear();
  slot.stale = false;
  ClearClipIsolation();
}

void EditorContext::SetSourceMediaPicture(std::uint64_t mediaId, std::int64_t time,
                                          ViewerFrame picture) {
  if (mediaId == 0 || mediaId != sourceMediaId_ || SourceMediaItem() == nullptr) return;
  sourcePicture_.picture = std::move(picture);
  sourcePicture_.time = time;
  sourcePicture_.errorText.clear();
  RaiseEvent(Event::SourceViewerChanged);
}

void EditorContext::SetSourceSequencePicture(std::uint64_t sequenceId, std::int64_t time,
                                             ViewerFrame picture) {
  if (sequenceId == 0 || sequenceId != sourceSequenceId_ || SourceSequence() == nullptr) return;
  sourcePicture_.picture = std::move(picture);
  sourcePicture_.time = time;
  sourcePicture_.errorText.clear();
  RaiseEvent(Event::SourceViewerChanged);
}

void EditorContext::SetSourceError(std::u16string text) {
  SourcePictureSlot& slot = sourcePicture_;
  if (!slot.picture && slot.errorText == text) return;
  slot.picture.reset();
  slot.time = kNoTime;
  slot.errorText = std::move(text);
  RaiseEvent(Event::SourceViewerChanged);
}

void EditorContext::ClearSourceFrame() {
  if (!sourcePicture_.picture) return;
  sourcePicture_ = SourcePictureSlot();
  RaiseEvent(Event::SourceViewerChanged);
}

void EditorContext::SetTrimPicture(bool outgoing, std::uint64_t sequenceId, std::uint64_t trackId,
                                   std::int64_t cut, ViewerFrame picture) {
  TrimMonitorState& trim = trimMonitor_;
  if (!trim.active || trim.sequenceId != sequenceId || trim.trackId != trackId || trim.cut != cut) {
    return;
  }
  (outgoing ? trim.outgoing : trim.incoming) = std::move(picture);
  RaiseEvent(Event::ProgramViewerChanged);
}

void EditorContext::SetPinnedSequences(std::vector<std::uint64_t> sequenceIds,
                                       std::vector<PinnedSequenceView> entries) {
  if (entries.size() != pinned_.size()) ++pinnedRevision_;
  pinned_ = std::move(entries);
  if (sequenceIds != pinnedIds_) pinnedIds_ = std::move(sequenceIds);
}

const PinnedSequenceView* EditorContext::FindPinnedEntry(std::uint64_t sequenceId) const {
  const auto found = std::find_if(pinned_.begin(), pinned_.end(), [sequenceId](const auto& e) {
    return e.sequenceId == sequenceId;
  });
  return found != pinned_.end() ? &*found : nullptr;
}

bool EditorContext::IsPinnedPictureCurrent(std::uint64_t sequenceId, std::int64_t time,
                                           std::uint64_t request) const {
  const PinnedSequenceView* entry = FindPinnedEntry(sequenceId);
  return entry != nullptr && entry->time == time && entry->request == request;
}

PinnedSequenceView& EditorContext::PinnedEntry(std::uint64_t sequenceId) {
  const auto found = std::find_if(pinned_.begin(), pinned_.end(), [sequenceId](const auto& e) {
    return e.sequenceId == sequenceId;
  });
  if (found != pinned_.end()) return *found;
  PinnedSequenceView& added = pinned_.emplace_back();
  added.sequenceId = sequenceId;
  return added;
}

void EditorContext::SetPinnedPicture(std::uint64_t sequenceId, std::int64_t time,
                                     std::uint64_t request, ViewerFrame picture) {
  if (project_.FindSequence(sequenceId) == nullptr) return;
  PinnedSequenceView& entry = PinnedEntry(sequenceId);
  entry.time = time;
  entry.request = request;
  entry.picture = std::move(picture);
  entry.errorText.clear();
  ++pinnedRevision_;
}

void EditorContext::SetPinnedError(std::uint64_t sequenceId, std::int64_t time,
                                   std::uint64_t request, std::u16string text) {
  if (project_.FindSequence(sequenceId) == nullptr) return;
  PinnedSequenceView& entry = PinnedEntry(sequenceId);
  entry.time = time;
  entry.request = request;
  entry.picture.reset();
  entry.errorText = std::move(text);
  ++pinnedRevision_;
}

void EditorContext::SetMeasurementActive(bool active) {
  if (measurement_.active == active) return;
  measurement_.active = active;
  if (!active) {
    measurement_.data.reset();
    measurement_.message.clear();
    measurement_.state = 0;
    measurement_.pending = false;
  }
  ++measurement_.revision;
}

void EditorContext::SetMeasurementMode(std::int32_t mode) {
  if (measurement_.mode == mode) return;
  measurement_.mode = mode;
  ++measurement_.revision;
}

void EditorContext::SetMeasurementSubject(std::uint64_t first, std::uint64_t second) {
  const std::pair<std::uint64_t, std::uint64_t> subject{first, second};
  if (measurement_.subject == subject) return;
  measurement_.subject = subject;
  // What was measured of the previous subject says nothing about this one.
  measurement_.data.reset();
}

void EditorContext::SetMeasurement(std::shared_ptr<const crl::ui::ScopeMeasurement> data,
                                   std::int32_t state, std::u16string message) {
  measurement_.data = std::move(data);
  measurement_.state = state;
  measurement_.message = std::move(message);
  measurement_.pending = false;
  ++measurement_.revision;
}

void EditorContext::BeginScopeMeasurement(std::int64_t target) {
  ++measurement_.revision;
  measurement_.target = target;
  measurement_.pending = true;
  // Shown data stays up until the new measurement replaces it, so the scopes do not flicker.
  if (measurement_.state != kMeasurementShown) measurement_.state = kMeasurementRunning;
}

void EditorContext::CompleteScopeMeasurement(std::shared_ptr<const crl::ui::ScopeMeasurement> data,
                                             std::int64_t target) {
  measurement_.data = std::move(data);
  measurement_.target = target;
  measurement_.pending = false;
  measurement_.message.clear();
  ++measurement_.revision;
  // A frame whose busiest level holds fewer than two pixels has nothing worth drawing.
  measurement_.state = measurement_.Data().histogram.rgbPeak < 2 ? kMeasurementUnusable
                                                                  : kMeasurementShown;
}

void EditorContext::SetMeasurementFailure(std::u16string text, bool kind) {
  measurement_.data.reset();
  measurement_.message = std::move(text);
  measurement_.pending = false;
  measurement_.state = kind ? 3 : 4;
  ++measurement_.revision;
}

}  // namespace rhv::app
