#include <algorithm>

#include "app/context/editor_context.h"
#include "app/context/frame_math.h"
#include "platform/text/text_conversion.h"
#include "platform/time/saturating_ticks.h"
#include "platform/time/tick_math.h"

namespace rhv::app {
namespace {

bool RateSet(crl::Rational rate) {
  return rate.num != 0 && rate.den != 0;
}

// The source keeps a time whose rate is unknown as it is.
std::int64_t FloorToSourceFrame(std::int64_t ticks, crl::Rational rate) {
  return FrameLength(rate) > 0 ? FloorToFrame(ticks, rate) : ticks;
}

// Only moving pictures have frame times worth measuring.
bool SourceHasMovingPictures(const project::MediaItem& media) {
  return media.videoStreams > 0 && !media.stillImage;
}

// The file the viewer decodes: the optimized copy once it is ready.
const std::u16string& SourceTimedFile(const project::MediaItem& media) {
  const bool optimized =
      media.optimizedState == project::OptimizedMediaState::Ready && !media.optimizedPath.empty();
  return optimized ? media.optimizedPath : media.path;
}

}  // namespace

const project::MediaItem* EditorContext::SourceMediaItem() const {
  return sourceMediaId_ != 0 ? project_.FindMedia(sourceMediaId_) : nullptr;
}

const project::Sequence* EditorContext::SourceSequence() const {
  if (SourceMediaItem() != nullptr || sourceSequenceId_ == 0) return nullptr;
  return project_.FindSequence(sourceSequenceId_);
}

std::int64_t EditorContext::SourceDuration() const {
  if (const project::MediaItem* media = SourceMediaItem()) {
    return std::max<std::int64_t>(media->duration, 0);
  }
  if (const project::Sequence* sequence = SourceSequence()) {
    return std::max<std::int64_t>(sequence->Duration(), 0);
  }
  return 0;
}

crl::Rational EditorContext::SourceFrameRate() const {
  if (const project::MediaItem* media = SourceMediaItem(); media && RateSet(media->frameRate)) {
    return media->frameRate;
  }
  if (const project::Sequence* sequence = SourceSequence();
      sequence && RateSet((*sequence)->settings.frameRate)) {
    return (*sequence)->settings.frameRate;
  }
  if (const project::Sequence* active = ActiveSequence();
      active && RateSet((*active)->settings.frameRate)) {
    return (*active)->settings.frameRate;
  }
  return {25, 1};
}

std::int32_t EditorContext::SourceWidth() const {
  if (const project::MediaItem* media = SourceMediaItem()) return media->width;
  if (const project::Sequence* sequence = SourceSequence()) return (*sequence)->settings.width;
  return SequenceWidth();
}

std::int32_t EditorContext::SourceHeight() const {
  if (const project::MediaItem* media = SourceMediaItem()) return media->height;
  if (const project::Sequence* sequence = SourceSequence()) return (*sequence)->settings.height;
  return SequenceHeight();
}

bool EditorContext::SourceHasVideo() const {
  if (const project::MediaItem* media = SourceMediaItem()) return media->videoStreams > 0;
  return SourceSequence() != nullptr;
}

bool EditorContext::SourceHasAudio() const {
  if (const project::MediaItem* media = SourceMediaItem()) return media->audioStreams > 0;
  if (const project::Sequence* sequence = SourceSequence()) {
    return project_.SequenceHasAudio((*sequence)->id, 0);
  }
  return false;
}

std::u16string EditorContext::SourceName() const {
  if (const project::MediaItem* media = SourceMediaItem()) return media->name;
  if (const project::Sequence* sequence = SourceSequence()) return (*sequence)->settings.name;
  return {};
}

std::shared_ptr<const media::FrameTimingIndex> EditorContext::SourceFrameTimingAnswer() const {
  const project::MediaItem* media = SourceMediaItem();
  if (media == nullptr || !SourceHasMovingPictures(*media)) return nullptr;
  return sourceFrameTimes_.Find(SourceTimedFile(*media));
}

std::shared_ptr<const media::FrameTimingIndex> EditorContext::SourceFrameTiming() const {
  std::shared_ptr<const media::FrameTimingIndex> answer = SourceFrameTimingAnswer();
  if (answer == nullptr || answer->times.empty()) return nullptr;
  return answer;
}

std::int64_t EditorContext::SourceFrameStartAt(std::int64_t ticks) const {
  if (const auto timing = SourceFrameTiming()) return timing->FrameStartAt(ticks);
  return FloorToSourceFrame(ticks, SourceFrameRate());
}

std::int64_t EditorContext::SnapSourceTime(std::int64_t ticks) const {
  ticks = std::max<std::int64_t>(ticks, 0);
  const std::int64_t duration = SourceDuration();
  if (duration > 0 && ticks >= duration) return duration;
  const std::int64_t snapped = SourceFrameStartAt(ticks);
  return duration > 0 ? std::min(snapped, duration) : snapped;
}

std::int64_t EditorContext::ClampSourcePosition(std::int64_t ticks) const {
  const std::int64_t snapped = SnapSourceTime(ticks);
  const std::int64_t duration = SourceDuration();
  if (duration >= 1 && snapped >= duration) return SourceFrameStartAt(duration - 1);
  return snapped;
}

TickRange EditorContext::SourceMarkedRange() const {
  const std::int64_t duration = SourceDuration();
  if (sourceIn_ != kNoTime && sourceOut_ != kNoTime && sourceIn_ < sourceOut_) {
    const std::int64_t in = std::clamp<std::int64_t>(sourceIn_, 0, duration);
    const std::int64_t out = std::clamp<std::int64_t>(sourceOut_, 0, duration);
    if (in < out) return {in, out};
  }
  return {0, duration};
}

std::int64_t EditorContext::SourceOutFrameStart() const {
  if (sourceOut_ <= 0) return sourceOut_;
  return SourceFrameStartAt(sourceOut_ - 1);
}

void EditorContext::LoadSourceMedia(std::uint64_t mediaId) {
  if (mediaId != 0 && project_.FindMedia(mediaId) == nullptr) return;
  if (mediaId == sourceMediaId_ && sourceSequenceId_ == 0) return;
  sourceMediaId_ = mediaId;
  sourceSequenceId_ = 0;
  ResetSourceViewer();
  // Measured now, so that by the time the user steps, the steps land on real frames.
  const project::MediaItem* media = SourceMediaItem();
  if (media != nullptr && SourceHasMovingPictures(*media) && !media->offline) {
    sourceFrameTimes_.RequestScan(SourceTimedFile(*media));
  }
}

void EditorContext::LoadSourceSequence(std::uint64_t sequenceId) {
  if (sequenceId != 0 && project_.FindSequence(sequenceId) == nullptr) return;
  if (sequenceId == sourceSequenceId_ && sourceMediaId_ == 0) return;
  sourceSequenceId_ = sequenceId;
  sourceMediaId_ = 0;
  ResetSourceViewer();
}

void EditorContext::ResetSourceViewer() {
  sourcePicture_ = SourcePictureSlot();
  sourcePosition_ = 0;
  sourceIn_ = kNoTime;
  sourceOut_ = kNoTime;
  sourcePlaying_ = false;
  const bool programWasPlaying = programPlaying_;
  programPlaying_ = false;
  RaiseEvent(Event::SourceViewerChanged);
  if (programWasPlaying) RaiseEvent(Event::ProgramViewerChanged);
}

bool EditorContext::OpenMediaInSource(std::uint64_t mediaId) {
  if (mediaId == 0 || project_.FindMedia(mediaId) == nullptr) return false;
  LoadSourceMedia(mediaId);
  SetViewerTarget(ViewerTarget::Source);
  if (sourceOpened_) sourceOpened_();
  return true;
}

void EditorContext::SetSourcePosition(std::int64_t ticks) {
  if (stopPlaybackWhenSeeking_ && sourcePlaying_) {
    sourcePlaying_ = false;
    RaiseEvent(Event::SourceViewerChanged);
  }
  const std::int64_t position = ClampSourcePosition(ticks);
  if (position == sourcePosition_) return;
  ++sourcePositionRevision_;
  sourcePosition_ = position;
  RaiseEvent(Event::SourceViewerChanged);
}

void EditorContext::StepSourceFrames(std::int64_t frames) {
  if (frames == 0) return;
  if (const project::MediaItem* item = SourceMediaItem();
      item != nullptr && SourceHasMovingPictures(*item)) {
    const std::shared_ptr<const media::FrameTimingIndex> answer = SourceFrameTimingAnswer();
    if (answer != nullptr && !answer->times.empty()) {
      SetSourcePosition(answer->Step(sourcePosition_, frames));
      return;
    }
    if (answer != nullptr && !answer->warning.empty()) {
      SetStatus(
          u"Source frame timing could not be read. Frame stepping is using the declared frame "
          u"rate. " +
          crl::platform::WidenText(answer->warning));
    }
  }
  const crl::ticks::Int128 distance = crl::ticks::Int128{frames} * FrameLength(SourceFrameRate());
  SetSourcePosition(crl::ticks::Saturate(crl::ticks::Int128{sourcePosition_} + distance));
}

void EditorContext::SetSourceIn(std::int64_t ticks) {
  sourceIn_ = SnapSourceTime(ticks);
  if (sourceOut_ != kNoTime && sourceOut_ <= sourceIn_) sourceOut_ = kNoTime;
  RaiseEvent(Event::SourceViewerChanged);
}

void EditorContext::SetSourceOut(std::int64_t ticks) {
  sourceOut_ = SnapSourceTime(ticks);
  if (sourceIn_ != kNoTime && sourceIn_ >= sourceOut_) sourceIn_ = kNoTime;
  RaiseEvent(Event::SourceViewerChanged);
}

void EditorContext::SetSourceInOut(std::int64_t in, std::int64_t out) {
  const std::int64_t a = SnapSourceTime(in);
  const std::int64_t b = SnapSourceTime(out);
  if (a >= b || (a == sourceIn_ && b == sourceOut_)) return;
  sourceIn_ = a;
  sourceOut_ = b;
  RaiseEvent(Event::SourceViewerChanged);
}

void EditorContext::MarkSourceOut() {
  std::int64_t out = 0;
  if (const auto timing = SourceFrameTiming()) {
    // The next frame's start; past the last frame, where that frame ends.
    const std::vector<std::int64_t>& starts = timing->times;
    const auto next = std::upper_bound(starts.begin(), starts.end(), sourcePosition_);
    out = next != starts.end()
              ? *next
              : std::max(timing->end, crl::ticks::SaturatingAdd(sourcePosition_, 1));
  } else {
    const std::int64_t frame = std::max<std::int64_t>(FrameLength(SourceFrameRate()), 1);
    out = crl::ticks::SaturatingAdd(sourcePosition_, frame);
  }
  out = std::min(out, SourceDuration());
  sourceOut_ = SnapSourceTime(out);
  if (sourceIn_ != kNoTime && sourceIn_ >= sourceOut_) sourceIn_ = kNoTime;
  RaiseEvent(Event::SourceViewerChanged);
}

void EditorContext::SetSourcePlaying(bool on) {
  if (on && MediaWorkHeldByExport()) {
    SetStatus(u"Playback is unavailable while the export runs");
    return;
  }
  if (on && SourceDuration() <= 0) {
    SetStatus(SourceSequence() != nullptr ? u"The sequence open in Source is empty"
                                          : u"No source media is open");
    return;
  }
  if (on == sourcePlaying_) return;
  const bool programWasPlaying = on && programPlaying_;
  if (programWasPlaying) programPlaying_ = false;
  sourcePlaying_ = on;
  if (on) SetViewerTarget(ViewerTarget::Source);
  RaiseEvent(Event::SourceViewerChanged);
  if (programWasPlaying) RaiseEvent(Event::ProgramViewerChanged);
}

void EditorContext::SetSourceLoopPlayback(bool on) {
  if (on == sourceLoop_) return;
  sourceLoop_ = on;
  RaiseEvent(Event::SourceViewerChanged);
}

}  // namespace rhv::app
