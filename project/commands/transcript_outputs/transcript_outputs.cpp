#include "project/commands/transcript_outputs/transcript_outputs.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/caption_styles/caption_layout.h"
#include "catalog/caption_styles/caption_style_presets.h"
#include "export/captions/caption_track.h"
#include "export/captions/subrip_file.h"
#include "platform/files/atomic_publish.h"
#include "platform/files/posix_file.h"
#include "platform/text/fail_with.h"
#include "platform/time/saturating_ticks.h"
#include "platform/time/tick_math.h"
#include "project/commands/clips/track_helpers.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/transcript_documents/transcript_document_edits.h"
#include "project/sequences/effective_transcript_rules.h"
#include "project/transcripts/transcript_lines.h"

namespace rhv::project::commands {

using crl::platform::FailWith;

using command_detail::EditResult;

namespace {

constexpr std::int64_t kTickMax = std::numeric_limits<std::int64_t>::max();

struct Span {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// Both ends rounded up to frame boundaries, so a title never starts before its words; a span
// that collapses keeps one frame.
std::optional<Span> SnapOutward(Span span, crl::Rational rate) {
  const std::optional<std::int64_t> start = CeilToFrame(span.start, rate);
  const std::optional<std::int64_t> end = CeilToFrame(span.end, rate);
  if (!start || !end) return std::nullopt;
  if (*end > *start) return Span{*start, *end};
  const std::optional<std::int64_t> oneFrame = CheckedAdd(*start, crl::FrameDuration(rate));
  if (!oneFrame || *oneFrame == kTickMax) return std::nullopt;
  return Span{*start, *oneFrame};
}

Span Within(Span span, std::optional<Span> window) {
  if (!window) return span;
  return {std::max(span.start, window->start), std::min(span.end, window->end)};
}

// The line's stretch of the timeline, through the clip's speed and direction.
Span TimelineSpanOf(const Clip& clip, const TranscriptLine& line) {
  const auto [start, end] = clip.TimelineRangeOfSource(line.start, line.end);
  return {start, end};
}

const TranscriptCueStyleOverride* FindCueStyleOverride(const Transcript& transcript,
                                                       std::int64_t sourceStart) {
  const auto& list = transcript.cueStyleOverrides;
  const auto found = std::lower_bound(
      list.begin(), list.end(), sourceStart,
      [](const TranscriptCueStyleOverride& o, std::int64_t t) { return o.sourceStart < t; });
  return found != list.end() && found->sourceStart == sourceStart ? &*found : nullptr;
}

TextAlign AlignOf(std::uint8_t align) {
  return align == 1 ? TextAlign::Left : align == 3 ? TextAlign::Right : TextAlign::Center;
}

void ApplyCueLook(TitleText& look, const TranscriptCueStyleOverride& cue) {
  if (cue.hasBold) look.bold = cue.bold;
  if (cue.hasItalic) look.italic = cue.italic;
  if (cue.align != 0) look.align = AlignOf(cue.align);
}

// The caption preset a cue names (1 broadcast … 5 minimal) with the cue's own look on top.
CaptionStyle CueCaptionStyle(const TranscriptCueStyleOverride& cue) {
  CaptionStyle style =
      cue.preset <= 1 ? DefaultCaptionStyle()
                      : MakeCaptionStylePreset(static_cast<CaptionStylePreset>(cue.preset - 1));
  ApplyCueLook(style.look, cue);
  return style;
}

std::u16string LineText(const TranscriptLayout& layout, const TranscriptLine& line,
                        const TranscriptRules& rules) {
  return JoinTranscriptLines(JoinTranscriptWords(layout.words, line), rules);
}

bool MakeTitles(Project& project, Sequence& sequence, std::uint64_t transcriptClipId,
                std::uint64_t destinationTrackId, const TitleText& titleTemplate,
                std::optional<Span> window, bool enabled) {
  const Clip* found = sequence.FindClip(transcriptClipId);
  if (found == nullptr || found->kind != ClipKind::Transcript) return false;
  const Clip transcriptClip = *found;
  const Transcript& transcript = transcriptClip.transcript;

  const Track* existing = sequence.FindTrack(destinationTrackId);
  if (existing != nullptr && ((*existing)->kind != TrackKind::Video || (*existing)->locked)) {
    return false;
  }
  const TranscriptRules rules = EffectiveTranscriptRules(sequence, transcript);
  const TranscriptLayout layout = BuildTranscriptLines(transcript, rules);
  if (layout.lines.empty()) return false;

  const crl::Rational rate = sequence->settings.frameRate;
  std::vector<std::pair<const TranscriptLine*, Span>> titled;
  for (const TranscriptLine& line : layout.lines) {
    Span span = Within(TimelineSpanOf(transcriptClip, line), window);
    if (span.start >= span.end) continue;
    const std::optional<Span> snapped = SnapOutward(span, rate);
    if (!snapped) return false;
    span = Within(*snapped, window);
    if (span.start < span.end) titled.emplace_back(&line, span);
  }
  if (titled.empty()) return false;

  if (existing != nullptr) {
    // Titles may replace titles; anything else under a line stays the user's.
    for (const auto& [line, span] : titled) {
      const auto [first, last] = existing->ClipRangeBetween(span.start, span.end);
      for (std::int32_t i = first; i < last; ++i) {
        if ((*(*existing)->clips)[static_cast<std::size_t>(i)]->kind != ClipKind::Title) {
          return false;
        }
      }
    }
  }

  Sequence work = sequence;
  Track* track = existing != nullptr ? work.MutableTrack(destinationTrackId)
                                     : AppendTrack(project, work, TrackKind::Video);
  if (track == nullptr) return false;
  for (const auto& [line, span] : titled) {
    Clip title;
    title.id = project.NextId();
    title.kind = ClipKind::Title;
    const std::u16string text = LineText(layout, *line, rules);
    const TranscriptCueStyleOverride* cue = FindCueStyleOverride(transcript, line->start);
    if (cue != nullptr && cue->preset != 0) {
      title.title = MakeCaptionTitleText(CueCaptionStyle(*cue), text, work->settings.width,
                                         work->settings.height);
    } else {
      title.title = titleTemplate;
      title.title.text = text;
      if (cue != nullptr) ApplyCueLook(title.title, *cue);
    }
    title.name = text.empty() ? std::u16string(u"Title") : text;
    title.timelineStart = span.start;
    title.timelineDuration = span.end - span.start;
    title.sourceIn = 0;
    title.sourceOut = title.timelineDuration;
    title.enabled = enabled;
    if (existing != nullptr) {
      // A title cut in two by this one must not share effect ids with its other piece.
      const std::uint64_t splitId = project.NextId();
      if (!track->PlaceClipOverwriting(std::move(title), splitId, rate)) return false;
      ReissueEffectIds(project, *track, splitId);
    } else if (!track->InsertClip(std::move(title))) {
      return false;
    }
  }

  const Track* active = FindActiveTranscriptTrack(work);
  if (enabled && work->captions.enabled && active != nullptr &&
      active->FindClip(transcriptClipId) != nullptr) {
    work.Detach().captions.enabled = false;
  }
  sequence = std::move(work);
  return true;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> MakeTitlesFromTranscript(std::uint64_t sequenceId,
                                                                std::uint64_t transcriptClipId,
                                                                std::uint64_t destinationTrackId,
                                                                TitleText titleTemplate) {
  return std::make_unique<command_detail::SequenceEdit>(
      u"Make Titles", sequenceId,
      [transcriptClipId, destinationTrackId, titleTemplate = std::move(titleTemplate)](
          Project& project, Sequence& sequence) {
        return MakeTitles(project, sequence, transcriptClipId, destinationTrackId, titleTemplate,
                          std::nullopt, true)
                   ? EditResult::Applied
                   : EditResult::Refused;
      },
      true);
}

bool MakeTitlesFromTranscriptRange(Project& project, Sequence& sequence,
                                   std::uint64_t transcriptClipId, std::uint64_t destinationTrackId,
                                   const TitleText& titleTemplate, std::int64_t windowStart,
                                   std::int64_t windowEnd, bool enabled) {
  return MakeTitles(project, sequence, transcriptClipId, destinationTrackId, titleTemplate,
                    Span{windowStart, windowEnd}, enabled);
}

bool WriteTranscriptFile(const Clip& clip, const std::filesystem::path& path, std::string* error,
                         const std::optional<TranscriptRules>& rules,
                         const std::shared_ptr<const std::atomic<bool>>& cancel,
                         const std::shared_ptr<std::atomic<std::int64_t>>& progress,
                         std::uint64_t* total) {
  if (clip.kind != ClipKind::Transcript) return FailWith(error, "The clip is not a transcript.");
  TranscriptRules inForce;
  if (rules) {
    inForce = *rules;
  } else {
    std::vector<std::u16string_view> texts;
    texts.reserve(clip.transcript.words.size());
    for (const TranscriptWord& word : clip.transcript.words)
      texts.push_back(word.text);
    inForce = DefaultTranscriptRulesForWords(texts);
  }
  const TranscriptLayout layout = BuildTranscriptLines(clip.transcript, inForce);
  if (total) *total = layout.lines.size();
  if (progress) progress->store(0);

  const std::int64_t clipEnd = ClipEnd(clip);
  exporting::CaptionTrack cues;
  for (const TranscriptLine& line : layout.lines) {
    if (cancel && cancel->load()) return FailWith(error, "Transcript export canceled.");
    const Span span = Within(TimelineSpanOf(clip, line), Span{clip.timelineStart, clipEnd});
    std::u16string text = LineText(layout, line, inForce);
    if (span.start < span.end && !text.empty()) {
      cues.cues.push_back({span.start, span.end, std::move(text)});
    }
    if (progress) progress->fetch_add(1);
  }
  std::stable_sort(cues.cues.begin(), cues.cues.end(),
                   [](const exporting::CaptionCue& a, const exporting::CaptionCue& b) {
                     return a.start != b.start ? a.start < b.start : a.end < b.end;
                   });

  // Cue times stay sequence times: the file describes the clip where it sits.
  const std::int64_t rangeEnd = std::max<std::int64_t>(clipEnd, 1);
  const std::string bytes =
      exporting::SubRipFileText(exporting::ClipCaptionTrack(cues, 0, rangeEnd));
  if (bytes.empty()) return FailWith(error, "No caption cues intersect the exported range.");
  if (!path.has_filename())
    return FailWith(error, exporting::SubRipInstallError(
                               static_cast<int>(crl::platform::PublishResult::InvalidTarget)));
  const crl::platform::PublishResult result =
      crl::platform::PublishFileAtomically(path, [&bytes](const std::filesystem::path& temporary) {
        crl::platform::UniqueFd file = crl::platform::CreateFileReplacingName(temporary);
        return file.valid() && crl::platform::WriteAll(file.get(), bytes) && file.Close();
      });
  const int code = static_cast<int>(result);
  if (code != 0) return FailWith(error, exporting::SubRipInstallError(code));
  return true;
}

}  // namespace rhv::project::commands
