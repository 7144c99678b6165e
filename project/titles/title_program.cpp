#include "project/titles/title_program.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "project/titles/title_math.h"
#include "project/titles/title_text_units.h"
#include "project/titles/title_timing.h"
#include "project/titles/title_unit_presets.h"

namespace rhv::project {

namespace {

using title_detail::WideTicks;

struct PreparedSegment {
  const TitleSegment* segment = nullptr;
  // The segment's window inside the animation's span.
  int64_t windowEnd = 0;
  // One turn per span of the group.
  TitleUnitTimes times;
};

struct PreparedGroup {
  const TitleUnitGroup* group = nullptr;
  std::vector<TitleTextUnit> spans;
  std::vector<PreparedSegment> segments;
};

PreparedSegment PrepareSegment(const TitleSegment& segment, size_t spanCount, int64_t begin,
                               int64_t end) {
  const int64_t windowBegin = std::clamp(segment.begin, begin, end);
  int64_t windowEnd = segment.end > segment.begin ? std::clamp(segment.end, windowBegin, end) : end;
  windowEnd = std::max(windowEnd, windowBegin);
  PreparedSegment prepared;
  prepared.segment = &segment;
  prepared.windowEnd = windowEnd;
  prepared.times =
      segment.timing == TitleTiming::Marks && !segment.marks.empty()
          ? MarkUnitTimes(spanCount, segment.motion, segment.marks, windowBegin, windowEnd)
          : StaggerUnitTimes(spanCount, segment.motion, windowBegin, windowEnd);
  return prepared;
}

// The treatment as a transform: a uniform scale, an opacity and, when enabled, a full tint.
TitleUnitTransform TreatmentTransform(const TitleTreatment& treatment) {
  TitleUnitTransform transform;
  transform.scaleX = treatment.scale;
  transform.scaleY = treatment.scale;
  transform.opacity = treatment.opacity;
  if (treatment.colorEnabled) {
    transform.colorMix = 1;
    transform.color = treatment.color;
  }
  return transform;
}

// Composes what the segment does to span index at t onto transform; false when it does not
// act then. A turn repeats every period (the span's own turn length unless the segment gives
// one) for as many turns as the window holds, or repeat of them.
bool ApplySegment(const PreparedSegment& prepared, size_t index, int64_t t,
                  TitleUnitTransform& transform) {
  const TitleSegment& segment = *prepared.segment;
  const auto [start, end] = prepared.times[index];
  const WideTicks period = segment.period > 0 ? WideTicks{segment.period} : WideTicks{end} - start;
  if (period < 1) {
    return false;
  }
  const WideTicks untilWindowEnd =
      prepared.windowEnd > start ? WideTicks{prepared.windowEnd} - start : 0;
  WideTicks turns = untilWindowEnd / period + 1;
  if (segment.repeat > 0) {
    turns = std::min(turns, WideTicks{segment.repeat});
  }
  const WideTicks actsUntil = std::min(WideTicks{prepared.windowEnd}, start + turns * period);
  if (!(t < actsUntil)) {
    return false;
  }
  const bool cycle = segment.shape == TitleSegmentShape::Cycle;
  double x = 0;
  if (t < start) {
    if (cycle || segment.motion.preState == TitlePreState::Neutral) {
      return false;
    }
  } else {
    const WideTicks phase = (WideTicks{t} - start) % period;
    x = static_cast<double>(phase) / static_cast<double>(period);
    if (cycle) {
      // Swings from neutral to the entrance state and back once a period.
      x = std::abs(2 * x - 1);
    }
  }
  const double y = EaseTitleProgress(segment.motion.ease, x);
  ComposeUnitTransform(transform, segment.motion.preset != TitleAnimationType::Still
                                      ? PresetUnitTransform(segment.motion.preset, y, index)
                                      : MotionUnitTransform(segment.motion, y));
  return true;
}

std::vector<TitleRun> MergeRuns(const std::vector<uint64_t>& cuts,
                                const std::vector<TitleUnitTransform>& pieces) {
  std::vector<TitleRun> runs;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!runs.empty() && runs.back().end == cuts[i] && runs.back().transform == pieces[i]) {
      runs.back().end = cuts[i + 1];
    } else {
      runs.push_back({cuts[i], cuts[i + 1], pieces[i]});
    }
  }
  return runs;
}

}  // namespace

std::vector<TitleTextUnit> TitleGroupSpans(std::u16string_view text, const TitleUnitGroup& group) {
  if (text.empty()) {
    return {};
  }
  if (!group.spans.empty()) {
    const uint64_t length = text.size();
    std::vector<TitleTextUnit> spans;
    for (const TitleTextUnit& span : group.spans) {
      const TitleTextUnit clipped{std::min(span.begin, length), std::min(span.end, length)};
      if (clipped.end > clipped.begin) {
        spans.push_back(clipped);
      }
    }
    return spans;
  }
  if (!group.match.empty()) {
    return FindTitleWordMatches(text, group.match);
  }
  return SplitTitleUnits(text, group.unit);
}

std::vector<TitleRun> EvaluateTitleProgram(std::u16string_view text,
                                           const TitleAnimation& animation, int64_t t,
                                           int64_t clipLength) {
  if (!animation.enabled || !animation.program || text.empty() ||
      !TitleProgramHasEffect(*animation.program)) {
    return {};
  }
  const auto [begin, end] = TitleAnimationRange(animation, clipLength);

  std::vector<uint64_t> cuts = {0, text.size()};
  std::vector<PreparedGroup> groups;
  for (const TitleUnitGroup& group : *animation.program) {
    if (!TitleUnitGroupIsActive(group)) {
      continue;
    }
    PreparedGroup prepared;
    prepared.group = &group;
    prepared.spans = TitleGroupSpans(text, group);
    if (prepared.spans.empty()) {
      continue;
    }
    for (const TitleTextUnit& span : prepared.spans) {
      cuts.push_back(span.begin);
      cuts.push_back(span.end);
    }
    for (const TitleSegment& segment : group.segments) {
      prepared.segments.push_back(PrepareSegment(segment, prepared.spans.size(), begin, end));
    }
    groups.push_back(std::move(prepared));
  }
  if (groups.empty()) {
    return {};
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  // Piece i runs from cuts[i] to cuts[i + 1].
  std::vector<TitleUnitTransform> pieces(cuts.size() - 1);

  for (const PreparedGroup& group : groups) {
    const bool treated = !TitleTreatmentIsNeutral(group.group->treatment);
    for (size_t h = 0; h < group.spans.size(); ++h) {
      const TitleTextUnit& span = group.spans[h];
      const size_t first = std::lower_bound(cuts.begin(), cuts.end(), span.begin) - cuts.begin();
      const size_t last = std::lower_bound(cuts.begin(), cuts.end(), span.end) - cuts.begin();
      if (last <= first) {
        continue;
      }
      TitleUnitTransform transform;
      bool contributed = false;
      if (treated) {
        ComposeUnitTransform(transform, TreatmentTransform(group.group->treatment));
        contributed = true;
      }
      for (const PreparedSegment& segment : group.segments) {
        contributed = ApplySegment(segment, h, t, transform) || contributed;
      }
      if (contributed) {
        for (size_t piece = first; piece < last; ++piece) {
          ComposeUnitTransform(pieces[piece], transform);
        }
      }
    }
  }

  const bool changed = std::any_of(pieces.begin(), pieces.end(), [](const auto& piece) {
    return !(piece == TitleUnitTransform{});
  });
  if (!changed) {
    return {};
  }
  return MergeRuns(cuts, pieces);
}

}  // namespace rhv::project
