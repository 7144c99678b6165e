#include "app/context/editor_segment_preview.h"

#include <algorithm>
#include <utility>

#include "app/context/editor_context.h"

namespace rhv::app {

namespace {

constexpr std::int64_t kSegmentPreviewLead = 254'016'000'000;   // one second
constexpr std::int64_t kSegmentPreviewTail = 12'700'800'000;    // 0.05 s

}  // namespace

std::int64_t TickRange::Wrap(std::int64_t ticks, double rate) const {
  if (start >= end) return start;
  if (rate < 0.0) return ticks <= start || ticks > end ? end : ticks;
  return ticks < start || ticks >= end ? start : ticks;
}

void EditorContext::PreviewSkippingSegments(std::vector<SkipSegment> segments) {
  StopSegmentPreview();
  if (segments.empty()) return;
  const project::Sequence* sequence = ActiveSequence();
  segmentPreview_.savedPlayhead = sequence != nullptr ? (*sequence)->playhead : 0;
  segmentPreview_.savedSequenceId = sequence != nullptr ? (*sequence)->id : 0;
  segmentPreview_.savedRevision = revisions_.edit;
  segmentPreview_.segments = std::move(segments);
  autoEditPreview_ = true;
  if (programRate_ != 1.0) {
    programRate_ = 1.0;
    RaiseEvent(EditorEvent::ProgramViewerChanged);
  }
  const std::int64_t first = segmentPreview_.segments.front().start;
  SetPlayhead(first > kSegmentPreviewLead ? first - kSegmentPreviewLead : 0);
  SetProgramPlaying(true);
}

void EditorContext::AdvanceSegmentPreview() {
  if (!autoEditPreview_) return;
  const project::Sequence* sequence = ActiveSequence();
  const std::vector<SkipSegment>& segments = segmentPreview_.segments;
  if (!programPlaying_ || sequence == nullptr || segments.empty() ||
      (*sequence)->id != segmentPreview_.savedSequenceId ||
      revisions_.edit != segmentPreview_.savedRevision) {
    StopSegmentPreview();
    return;
  }
  const std::int64_t playhead = (*sequence)->playhead;
  const std::int64_t duration = sequence->Duration();
  if (playhead >= segments.back().end + kSegmentPreviewLead ||
      playhead >= duration - kSegmentPreviewTail) {
    StopSegmentPreview();
    return;
  }
  const auto next = std::upper_bound(
      segments.begin(), segments.end(), playhead,
      [](std::int64_t time, const SkipSegment& segment) { return time < segment.end; });
  if (next == segments.end() || playhead < next->start) return;
  if (next->end >= duration) {
    StopSegmentPreview();
    return;
  }
  SetPlayhead(next->end);
  // A seek that stops playback must not end the preview it is part of.
  if (!programPlaying_) SetProgramPlaying(true);
}

void EditorContext::StopSegmentPreview() {
  if (!autoEditPreview_) return;
  autoEditPreview_ = false;
  if (programPlaying_) SetProgramPlaying(false);
  const project::Sequence* sequence = ActiveSequence();
  if (sequence != nullptr && (*sequence)->id == segmentPreview_.savedSequenceId) {
    SetPlayhead(segmentPreview_.savedPlayhead);
  }
  segmentPreview_.segments.clear();
}

}  // namespace rhv::app
