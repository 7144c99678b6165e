#include "project/commands/caption_clips/transcript_titles.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "catalog/caption_styles/caption_layout.h"
#include "catalog/caption_styles/caption_style_presets.h"
#include "platform/time/tick_math.h"
#include "project/captions/caption_style_resolution.h"
#include "project/commands/clips/track_helpers.h"
#include "project/sequences/effective_transcript_rules.h"
#include "project/transcripts/transcript_lines.h"

namespace rhv::project::commands::caption_detail {

namespace {

struct PlannedTitle {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::u16string text;
  const TranscriptCueStyleOverride* override = nullptr;
};

const TranscriptCueStyleOverride* FindOverride(const Transcript& transcript,
                                               std::int64_t sourceStart) {
  const auto& overrides = transcript.cueStyleOverrides;
  const auto found = std::lower_bound(
      overrides.begin(), overrides.end(), sourceStart,
      [](const TranscriptCueStyleOverride& o, std::int64_t tick) { return o.sourceStart < tick; });
  return found != overrides.end() && found->sourceStart == sourceStart ? &*found : nullptr;
}

TitleText TitleFor(const PlannedTitle& planned, const TitleText& titleTemplate,
                   const SequenceSettings& settings) {
  const TranscriptCueStyleOverride* override = planned.override;
  if (override != nullptr && override->preset != 0) {
    return MakeCaptionTitleText(ApplyCueStyleOverride(DefaultCaptionStyle(), override),
                                planned.text, settings.width, settings.height);
  }
  TitleText title = titleTemplate;
  title.text = planned.text;
  if (override == nullptr) return title;
  if (override->hasBold) title.bold = override->bold;
  if (override->hasItalic) title.italic = override->italic;
  if (override->align == 1) title.align = TextAlign::Left;
  if (override->align == 2) title.align = TextAlign::Center;
  if (override->align == 3) title.align = TextAlign::Right;
  return title;
}

}  // namespace

std::optional<std::int64_t> CeilToFrame(std::int64_t tick, crl::Rational rate) {
  if (crl::FrameDuration(rate) <= 0) return std::nullopt;
  const std::int64_t index = crl::FrameIndexAt(tick, rate);
  const std::int64_t start = crl::FrameStartTicks(index, rate);
  if (start >= tick) return start;
  if (index == std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  const std::int64_t next = crl::FrameStartTicks(index + 1, rate);
  // A saturated boundary is no boundary at all.
  if (next == std::numeric_limits<std::int64_t>::max() || next < tick) return std::nullopt;
  return next;
}

void HideCaptionsShowing(Sequence& sequence, std::uint64_t transcriptClipId) {
  if (!sequence->captions.enabled) return;
  const Track* shown = FindActiveTranscriptTrack(sequence);
  if (shown == nullptr || shown->FindClip(transcriptClipId) == nullptr) return;
  sequence.Detach().captions.enabled = false;
}

bool MakeTitlesFromTranscriptRange(Project& project, Sequence& sequence,
                                   std::uint64_t transcriptClipId, std::uint64_t destinationTrackId,
                                   const TitleText& titleTemplate, std::int64_t windowStart,
                                   std::int64_t windowEnd, bool enabled) {
  const Clip* found = sequence.FindClip(transcriptClipId);
  if (found == nullptr || found->kind != ClipKind::Transcript) return false;
  const Clip transcriptClip = *found;
  const SequenceSettings settings = sequence->settings;
  const crl::Rational rate = settings.frameRate;

  const TranscriptRules rules = EffectiveTranscriptRules(sequence, transcriptClip.transcript);
  const TranscriptLayout layout = BuildTranscriptLines(transcriptClip.transcript, rules);
  if (layout.lines.empty()) return false;

  std::vector<PlannedTitle> planned;
  for (const TranscriptLine& line : layout.lines) {
    auto [start, end] = transcriptClip.TimelineRangeOfSource(line.start, line.end);
    start = std::max(start, windowStart);
    end = std::min(end, windowEnd);
    if (start >= end) continue;
    const std::optional<std::int64_t> snappedStart = CeilToFrame(start, rate);
    std::optional<std::int64_t> snappedEnd = CeilToFrame(end, rate);
    if (!snappedStart || !snappedEnd) return false;
    if (*snappedEnd <= *snappedStart) {
      snappedEnd = CeilToFrame(*snappedStart + 1, rate);
      if (!snappedEnd) return false;
    }
    start = std::max(*snappedStart, windowStart);
    end = std::min(*snappedEnd, windowEnd);
    if (start >= end) continue;
    planned.push_back({start, end,
                       JoinTranscriptLines(JoinTranscriptWords(layout.words, line), rules),
                       FindOverride(transcriptClip.transcript, line.start)});
  }
  if (planned.empty()) return false;

  Track* track = sequence.MutableTrack(destinationTrackId);
  const bool existing = track != nullptr;
  if (existing) {
    if ((*track)->kind != TrackKind::Video || (*track)->locked) return false;
    // Titles overwrite earlier titles only; anything else under a line stays the user's.
    for (const PlannedTitle& title : planned) {
      const auto [first, last] = track->ClipRangeBetween(title.start, title.end);
      for (std::int32_t i = first; i < last; ++i) {
        if ((*(*track)->clips)[static_cast<std::size_t>(i)]->kind != ClipKind::Title) return false;
      }
    }
  } else {
    track = AppendTrack(project, sequence, TrackKind::Video);
    if (track == nullptr) return false;
  }

  for (const PlannedTitle& title : planned) {
    Clip clip;
    clip.id = project.NextId();
    clip.kind = ClipKind::Title;
    clip.title = TitleFor(title, titleTemplate, settings);
    clip.name = title.text.empty() ? u"Title" : title.text;
    clip.timelineStart = title.start;
    clip.timelineDuration = title.end - title.start;
    clip.sourceIn = 0;
    clip.sourceOut = clip.timelineDuration;
    clip.enabled = enabled;
    if (existing) {
      track->PlaceClipOverwriting(std::move(clip), project.NextId(), rate);
    } else if (!track->InsertClip(std::move(clip))) {
      return false;
    }
  }
  if (enabled) HideCaptionsShowing(sequence, transcriptClipId);
  return true;
}

}  // namespace rhv::project::commands::caption_detail
