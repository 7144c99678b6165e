#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/context/editor_context.h"
#include "app/context/frame_math.h"
#include "audio/engine/audio_playback_engine.h"
#include "audio/mix/audio_signature.h"
#include "platform/text/text_conversion.h"
#include "platform/time/tick_math.h"
#include "project/commands/marks/sequence_marks.h"

namespace rhv::app {
namespace {

constexpr std::int32_t kDefaultWidth = 1920;
constexpr std::int32_t kDefaultHeight = 1080;
constexpr double kMaxRate = 32.0;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
constexpr std::array<std::int32_t, 5> kDivisors = {1, 2, 4, 8, 16};

bool IsAllowedDivisor(std::int32_t divisor) {
  return std::find(kDivisors.begin(), kDivisors.end(), divisor) != kDivisors.end();
}

// One frame of the sequence, a 25th of a second without one, never below a tick.
std::int64_t FrameOrDefault(const project::Sequence* sequence) {
  const std::int64_t length =
      sequence != nullptr ? FrameLength((*sequence)->settings.frameRate) : 0;
  return std::max<std::int64_t>(length > 0 ? length : crl::kTicksPerSecond / 25, 1);
}

}  // namespace

std::int64_t EditorContext::FloorToActiveFrame(std::int64_t ticks) const {
  const project::Sequence* sequence = ActiveSequence();
  return sequence == nullptr ? 0 : FloorToFrame(ticks, (*sequence)->settings.frameRate);
}

std::int64_t EditorContext::ActiveSequenceDuration() const {
  const project::Sequence* sequence = ActiveSequence();
  return sequence == nullptr ? 0 : sequence->Duration();
}

crl::Rational EditorContext::ActiveSequenceFrameRate() const {
  const project::Sequence* sequence = ActiveSequence();
  return sequence == nullptr ? crl::Rational{25, 1} : (*sequence)->settings.frameRate;
}

std::int32_t EditorContext::SequenceWidth() const {
  const project::Sequence* sequence = ActiveSequence();
  return sequence == nullptr ? kDefaultWidth : (*sequence)->settings.width;
}

std::int32_t EditorContext::SequenceHeight() const {
  const project::Sequence* sequence = ActiveSequence();
  return sequence == nullptr ? kDefaultHeight : (*sequence)->settings.height;
}

std::int64_t EditorContext::SequenceInPoint() const {
  const project::Sequence* sequence = ActiveSequence();
  return sequence == nullptr ? kNoTime : (*sequence)->inPoint;
}

std::int64_t EditorContext::SequenceOutPoint() const {
  const project::Sequence* sequence = ActiveSequence();
  return sequence == nullptr ? kNoTime : (*sequence)->outPoint;
}

std::int64_t EditorContext::SequenceOutFrameStart() const {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return kNoTime;
  const std::int64_t out = (*sequence)->outPoint;
  if (out <= 0) return out;
  return FloorToFrame(out - 1, (*sequence)->settings.frameRate);
}

std::int64_t EditorContext::Playhead() const {
  const project::Sequence* sequence = ActiveSequence();
  return sequence == nullptr ? 0 : (*sequence)->playhead;
}

std::int64_t EditorContext::SnappedPlayhead() const {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return kNoTime;
  const std::int64_t duration = sequence->Duration();
  std::int64_t shown = (*sequence)->playhead;
  // The last frame shows while the playhead rests exactly on the end.
  if (duration > 0 && shown == duration) shown = duration - 1;
  return FloorToFrame(shown, (*sequence)->settings.frameRate);
}

TickRange EditorContext::ProgramPlaybackRange() const {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return {};
  const std::int64_t duration = std::max<std::int64_t>(sequence->Duration(), 0);
  const std::int64_t in = (*sequence)->inPoint;
  const std::int64_t out = (*sequence)->outPoint;
  if (!autoEditPreview_ && in != kNoTime && out != kNoTime && in < out) {
    const std::int64_t start = std::clamp<std::int64_t>(in, 0, duration);
    const std::int64_t end = std::clamp<std::int64_t>(out, 0, duration);
    if (start < end) return {start, end};
  }
  return {0, duration};
}

std::int64_t EditorContext::TrimCutTime() const {
  return trimMonitor_.active ? trimMonitor_.cut : kNoTime;
}

std::int64_t EditorContext::TrimCutPreviousFrame() const {
  if (!trimMonitor_.active) return kNoTime;
  return std::max<std::int64_t>(trimMonitor_.cut - FrameOrDefault(ActiveSequence()), 0);
}

std::uint64_t EditorContext::ProgramAudioMixKey() {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return 0;
  // Walking nested sequences is costly; a sequence record that is still the same one and an
  // unchanged nested-media revision keep the key.
  if (!nestedKeySequence_ || !nestedKeySequence_->SharesDataWith(*sequence) ||
      nestedKeyRevision_ != nestedMediaRevision_) {
    nestedAudioKey_ = engine::SequenceAudioSignature(project_, *sequence);
    nestedKeySequence_ = *sequence;
    nestedKeyRevision_ = nestedMediaRevision_;
  }
  std::uint64_t key = engine::TrackAudioSignature(*sequence) ^ nestedAudioKey_;
  key *= kFnvPrime;
  key ^= liveAudioRevision_;
  key *= kFnvPrime;
  return key;
}

void EditorContext::SetViewerTarget(ViewerTarget target) {
  if (viewerTarget_ == target) return;
  viewerTarget_ = target;
  RaiseEvent(EditorEvent::SourceViewerChanged);
  RaiseEvent(EditorEvent::ProgramViewerChanged);
}

void EditorContext::StopSourcePlayback() {
  if (!sourcePlaying_) return;
  sourcePlaying_ = false;
  RaiseEvent(EditorEvent::SourceViewerChanged);
}

void EditorContext::SetPlayhead(std::int64_t ticks) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return;
  if (stopPlaybackWhenSeeking_ && programPlaying_) {
    programPlaying_ = false;
    RaiseEvent(EditorEvent::ProgramViewerChanged);
  }
  SetViewerTarget(ViewerTarget::Program);
  const std::int64_t target = FloorToActiveFrame(std::max<std::int64_t>(ticks, 0));
  bool leftTrim = false;
  if (trimMonitor_.active && trimMonitor_.cut != target) {
    trimMonitor_ = TrimMonitorState();
    leftTrim = true;
  }
  if (target != (*sequence)->playhead) {
    project_.MutableSequence(project_->activeSequenceId)->Detach().playhead =
        std::max<std::int64_t>(target, 0);
    ++revisions_.playheadChanges;
    RaiseEvent(EditorEvent::ProgramViewerChanged);
  } else if (leftTrim) {
    RaiseEvent(EditorEvent::ProgramViewerChanged);
  }
}

void EditorContext::SetPlayheadQuietly(std::int64_t ticks) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return;
  const std::int64_t duration = std::max<std::int64_t>(sequence->Duration(), 0);
  const std::int64_t target = FloorToActiveFrame(std::clamp<std::int64_t>(ticks, 0, duration));
  project_.MutableSequence(project_->activeSequenceId)->Detach().playhead = target;
}

void EditorContext::SetProgramPlaying(bool on) {
  if (on && MediaWorkHeldByExport()) {
    SetStatus(u"Playback is unavailable while the export runs");
    return;
  }
  if (on && ActiveSequenceDuration() <= 0) {
    SetStatus(u"Sequence is empty");
    return;
  }
  if (on == programPlaying_) return;
  const bool sourceWasPlaying = on && sourcePlaying_;
  if (sourceWasPlaying) sourcePlaying_ = false;
  programPlaying_ = on;
  if (on) SetViewerTarget(ViewerTarget::Program);
  RaiseEvent(EditorEvent::ProgramViewerChanged);
  if (sourceWasPlaying) RaiseEvent(EditorEvent::SourceViewerChanged);
}

void EditorContext::SetProgramPlaybackRate(double rate) {
  const double clamped = std::clamp(rate, -kMaxRate, kMaxRate);
  if (clamped == programRate_) return;
  programRate_ = clamped;
  RaiseEvent(EditorEvent::ProgramViewerChanged);
}

void EditorContext::SetSourcePlaybackRate(double rate) {
  const double clamped = std::clamp(rate, -kMaxRate, kMaxRate);
  if (clamped == sourceRate_) return;
  sourceRate_ = clamped;
  RaiseEvent(EditorEvent::SourceViewerChanged);
}

void EditorContext::Shuttle(double rate) {
  SetProgramPlaybackRate(rate);
  SetProgramPlaying(true);
  // Replaces a refusal posted a moment before: the rate is what the user chose.
  SetStatus(ShuttleLabel(programRate_));
}

void EditorContext::ProgramShuttleForward() {
  const bool forward = programPlaying_ && programRate_ > 0;
  Shuttle(forward ? std::min(programRate_ * 2, kMaxRate) : 1.0);
}

void EditorContext::ProgramShuttleReverse() {
  const bool backward = programPlaying_ && programRate_ < 0;
  Shuttle(backward ? std::max(programRate_ * 2, -kMaxRate) : -1.0);
}

void EditorContext::ProgramSlowForward() {
  Shuttle(0.25);
}

void EditorContext::ProgramSlowReverse() {
  Shuttle(-0.25);
}

void EditorContext::StopProgramShuttle() {
  if (programPlaying_) {
    programPlaying_ = false;
    RaiseEvent(EditorEvent::ProgramViewerChanged);
  }
  SetProgramPlaybackRate(1.0);
}

std::u16string EditorContext::ShuttleLabel(double rate) {
  if (rate == 1.0) return u"Play";
  if (rate == -1.0) return u"Play Reverse";
  // %g: the shortest of fixed and exponent forms with six significant digits, locale-free.
  std::array<char, 48> text{};
  const auto written = std::to_chars(text.data(), text.data() + text.size() - 1, std::fabs(rate),
                                     std::chars_format::general, 6);
  const std::string amount(text.data(), written.ptr);
  return u"Shuttle " + std::u16string(rate < 0 ? u"Reverse" : u"Forward") + u" " +
         crl::platform::WidenText(amount) + u"x";
}

void EditorContext::StepProgramFrames(std::int64_t frames) {
  if (frames == 0) return;
  const std::int64_t frame = FrameOrDefault(ActiveSequence());
  const std::int64_t duration = ActiveSequenceDuration();
  const std::int64_t from = std::min(duration, Playhead());
  std::int64_t target = 0;
  if (frames > 0) {
    target = (duration - from) / frame < frames ? duration : from + frames * frame;
  } else {
    target = -frames > from / frame ? 0 : from + frames * frame;
  }
  SetPlayhead(target);
}

void EditorContext::GoToEditPoint(bool forward) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return;
  const std::int64_t playhead = (*sequence)->playhead;
  std::optional<std::int64_t> point = sequence->AdjacentEditPoint(playhead, forward, true);
  if (!point && !forward && playhead > 0) point = 0;
  if (point) SetPlayhead(*point);
}

void EditorContext::PlayFromWorkArea() {
  const project::Sequence* sequence = ActiveSequence();
  if (MediaWorkHeldByExport() || sequence == nullptr || sequence->Duration() <= 0) {
    SetProgramPlaying(true);
    return;
  }
  const bool workArea = (*sequence)->workAreaIn < (*sequence)->workAreaOut;
  const std::int64_t start = workArea ? FloorToActiveFrame((*sequence)->workAreaIn) : 0;
  SetProgramPlaybackRate(1.0);
  SetPlayhead(start);
  SetProgramPlaying(true);
  if (programPlaying_) SetStatus(workArea ? u"Playing from work area" : u"Playing from start");
}

bool EditorContext::PlayInToOut() {
  if (ActiveSequenceDuration() <= 0) {
    SetStatus(u"Sequence is empty");
    return false;
  }
  const TickRange range = ProgramPlaybackRange();
  if (range.start >= range.end) {
    SetStatus(u"Nothing to play");
    return false;
  }
  SetPlayhead(range.start);
  SetProgramPlaying(true);
  SetStatus(u"Play In to Out");
  return true;
}

bool EditorContext::MarkProgramIn(std::int64_t ticks) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  return ExecuteCommand(project::commands::SetSequenceMark(
             (*sequence)->id, project::commands::SequenceMarkEdit::MarkIn, ticks)) ==
         crl::kCommandApplied;
}

bool EditorContext::MarkProgramOut(std::int64_t ticks) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  return ExecuteCommand(project::commands::SetSequenceMark(
             (*sequence)->id, project::commands::SequenceMarkEdit::MarkOut, ticks)) ==
         crl::kCommandApplied;
}

bool EditorContext::MarkProgramOutAtPlayhead() {
  // One frame past the playhead, so the frame under it lies inside the marked range.
  return MarkProgramOut(Playhead() + FrameOrDefault(ActiveSequence()));
}

void EditorContext::SetProgramLoopPlayback(bool on) {
  if (on && programEndMode_ != 2) {
    programEndMode_ = 2;
  } else if (!on && programEndMode_ == 2) {
    programEndMode_ = 0;
  } else {
    return;
  }
  RaiseEvent(EditorEvent::ProgramViewerChanged);
}

void EditorContext::SetProgramEndMode(std::int32_t mode) {
  if (mode < 0 || mode > 2) mode = 0;
  if (mode == programEndMode_) return;
  programEndMode_ = mode;
  RaiseEvent(EditorEvent::ProgramViewerChanged);
}

void EditorContext::SetSkipSilence(bool on) {
  if (on == skipSilence_) return;
  skipSilence_ = on;
  RaiseEvent(EditorEvent::ProgramViewerChanged);
}

std::int64_t EditorContext::WrapIntoRange(TickRange range, std::int64_t ticks) {
  const std::int64_t length = range.end - range.start;
  if (length <= 0) return range.start;
  std::int64_t offset = (ticks - range.start) % length;
  if (offset < 0) offset += length;
  return range.start + offset;
}

std::int64_t EditorContext::WrapIntoRangeBackward(TickRange range, std::int64_t ticks) {
  const std::int64_t length = range.end - range.start;
  if (length <= 0) return range.start;
  return range.end - (range.start - ticks) % length;
}

bool EditorContext::SetSequencePreviewDivisor(std::int32_t divisor) {
  if (divisor != 0 && !IsAllowedDivisor(divisor)) return false;
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  if ((*sequence)->settings.previewDivisor != divisor) {
    project_.MutableSequence(project_->activeSequenceId)->Detach().settings.previewDivisor =
        divisor;
    RaiseEvent(EditorEvent::ProgramViewerChanged);
  }
  return true;
}

bool EditorContext::SetSequencePausedDivisor(std::int32_t divisor) {
  if (divisor != 0 && !IsAllowedDivisor(divisor)) return false;
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  if ((*sequence)->settings.pausedDivisor != divisor) {
    project_.MutableSequence(project_->activeSequenceId)->Detach().settings.pausedDivisor =
        divisor;
    RaiseEvent(EditorEvent::ProgramViewerChanged);
  }
  return true;
}

bool EditorContext::SetDefaultPlaybackDivisor(std::int32_t divisor) {
  if (!IsAllowedDivisor(divisor)) return false;
  divisorPending_ = false;
  if (divisor != defaultPlaybackDivisor_) {
    defaultPlaybackDivisor_ = divisor;
    RaiseEvent(EditorEvent::ProgramViewerChanged);
  }
  return true;
}

bool EditorContext::SetDefaultPausedDivisor(std::int32_t divisor) {
  if (!IsAllowedDivisor(divisor)) return false;
  if (divisor != defaultPausedDivisor_) {
    defaultPausedDivisor_ = divisor;
    RaiseEvent(EditorEvent::ProgramViewerChanged);
  }
  return true;
}

bool EditorContext::RequestProgramPlaybackResolutionDivisor(std::int32_t divisor) {
  if (divisor != 0 && !IsAllowedDivisor(divisor)) return false;
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) {
    if (divisor == 0) return false;
    return SetDefaultPlaybackDivisor(divisor);
  }
  const std::int32_t stored = (*sequence)->settings.previewDivisor;
  const std::int32_t current = IsAllowedDivisor(stored) ? stored : defaultPlaybackDivisor_;
  const std::int32_t effective = divisor != 0 ? divisor : defaultPlaybackDivisor_;
  if (stored == divisor) {
    divisorPending_ = false;
    RaiseEvent(EditorEvent::ProgramViewerChanged);
    return true;
  }
  const auto reduced = [](std::int32_t size, std::int32_t by) {
    return std::max(size / std::max(by, 1), 1);
  };
  const std::int32_t width = (*sequence)->settings.width;
  const std::int32_t height = (*sequence)->settings.height;
  const bool sameSize = reduced(width, current) == reduced(width, effective) &&
                        reduced(height, current) == reduced(height, effective);
  if (sameSize || !renderedPlaybackPreviews_ || !divisorConfirm_) {
    return SetSequencePreviewDivisor(divisor);
  }
  pendingDivisor_ = effective;
  divisorPending_ = true;
  RaiseEvent(EditorEvent::ProgramViewerChanged);
  divisorConfirm_([this, divisor](bool confirmed) {
    divisorPending_ = false;
    if (confirmed) {
      SetSequencePreviewDivisor(divisor);
    } else {
      RaiseEvent(EditorEvent::ProgramViewerChanged);
    }
  });
  return true;
}

void EditorContext::FlushPendingAudioPreview() {
  if (!pendingAudioPreview_.pending || audioEngine_ == nullptr) return;
  pendingAudioPreview_.pending = false;
  audioEngine_->PublishLiveClipOverride(pendingAudioPreview_.clipId, pendingAudioPreview_.gain,
                                        pendingAudioPreview_.pan, pendingAudioPreview_.fadeIn,
                                        pendingAudioPreview_.fadeOut);
}

project::ChangedRanges EditorContext::WholeSequencePlaybackScope(std::uint64_t sequenceId) {
  return project::ChangedRanges::WholeSequence(sequenceId);
}

}  // namespace rhv::app
