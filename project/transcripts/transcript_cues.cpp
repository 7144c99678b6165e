#include "project/transcripts/transcript_cues.h"

#include <algorithm>
#include <limits>
#include <set>

#include "platform/time/saturating_ticks.h"
#include "platform/time/tick_math.h"
#include "project/sequences/effective_transcript_rules.h"

namespace rhv::project {
namespace {

constexpr double kReadingTolerance = 1e-9;

// The frame boundary at or after the tick, or nothing beyond the 64-bit range.
std::optional<std::int64_t> BoundaryAtOrAfter(std::int64_t tick, std::int64_t frame,
                                              crl::Rational rate) {
  std::int64_t index = tick / frame;
  if (tick % frame != 0 && tick < 0) --index;  // floor
  std::int64_t start = crl::FrameStartTicks(index, rate);
  // Frame starts come from the exact rate, so the rounded length may put the floor one off.
  for (int step = 0; step < 3 && start < tick; ++step)
    start = crl::FrameStartTicks(++index, rate);
  if (start < tick) return std::nullopt;
  return start;
}

// The rules Make Titles lays a clip's lines out under.
TranscriptRules TitleRules(const Sequence& sequence, const Clip& clip) {
  return EffectiveTranscriptRules(sequence, clip.transcript);
}

// The frame-aligned sequence ranges of a clip's cues, empty ones left out.
std::vector<TickInterval> AlignedCueRanges(const Sequence& sequence, const Clip& clip) {
  std::vector<TickInterval> ranges;
  const crl::Rational rate = sequence->settings.frameRate;
  for (const TranscriptLine& line : BuildTranscriptCues(clip.transcript, TitleRules(sequence, clip))) {
    const auto [start, end] = clip.TimelineRangeOfSource(line.start, line.end);
    const TickInterval aligned = SnapRangeToFrames({start, end}, rate);
    if (aligned.start < aligned.end) ranges.push_back(aligned);
  }
  return ranges;
}

// The clips of the track that intersect the range, in track order.
std::vector<const Clip*> ClipsMeeting(const Track& track, const TickInterval& range) {
  std::vector<const Clip*> found;
  const auto [first, last] = track.ClipRangeBetween(range.start, range.end);
  for (std::int32_t i = std::max(first, 0); i < last; ++i) {
    const Clip& clip = *(*track->clips)[static_cast<std::size_t>(i)];
    const std::int64_t clipEnd = crl::ticks::SaturatingAdd(clip.timelineStart, clip.timelineDuration);
    if (clip.timelineStart < range.end && range.start < clipEnd) found.push_back(&clip);
  }
  return found;
}

const Track* TitleDestination(const Sequence& sequence, std::uint64_t trackId,
                              const Clip& transcriptClip) {
  if (trackId == 0 || transcriptClip.kind != ClipKind::Transcript) return nullptr;
  return sequence.FindTrack(trackId);
}

}  // namespace

TranscriptLayout BuildDefaultTranscriptLines(const Transcript& transcript) {
  return BuildTranscriptLines(transcript, DefaultTranscriptRulesForWords(transcript.words));
}

std::vector<TranscriptLine> BuildTranscriptCues(const Transcript& transcript,
                                                const TranscriptRules& rules) {
  return BuildTranscriptLines(transcript, rules).lines;
}

std::vector<TranscriptLine> BuildDefaultTranscriptCues(const Transcript& transcript) {
  return BuildDefaultTranscriptLines(transcript).lines;
}

std::u16string TranscriptLineText(const Transcript& transcript, const TranscriptLine& line) {
  return JoinTranscriptWords(NormalizeTranscriptWords(transcript.words), line);
}

bool ExceedsReadingSpeed(std::int64_t chars, std::int64_t duration, const TranscriptRules& rules) {
  if (chars == 0) return false;
  if (duration < 1) return true;
  const double seconds = static_cast<double>(duration) / static_cast<double>(crl::kTicksPerSecond);
  return static_cast<double>(chars) / seconds > rules.charsPerSecond + kReadingTolerance;
}

bool TranscriptLineReadsTooFast(const std::vector<TranscriptWord>& words,
                                const TranscriptLine& line, const TranscriptRules& rules) {
  if (line.wordBegin >= line.wordEnd || line.wordBegin >= words.size()) return false;
  const std::int64_t chars = TranscriptCharacterCount(JoinTranscriptWords(words, line));
  return ExceedsReadingSpeed(chars, crl::ticks::SaturatingSub(line.end, line.start), rules);
}

std::pair<std::size_t, std::size_t> TranscriptLinesInRange(const std::vector<TranscriptLine>& lines,
                                                           std::int64_t a, std::int64_t b) {
  if (lines.empty() || a >= b) return {0, 0};
  const auto first = std::partition_point(lines.begin(), lines.end(),
                                          [a](const TranscriptLine& line) { return line.end <= a; });
  const auto last = std::partition_point(lines.begin(), lines.end(),
                                         [b](const TranscriptLine& line) { return line.start < b; });
  const auto firstIndex = static_cast<std::size_t>(first - lines.begin());
  const auto lastIndex = static_cast<std::size_t>(last - lines.begin());
  return {firstIndex, std::max(firstIndex, lastIndex)};
}

exporting::CaptionTrack BuildSequenceCaptionCues(const Sequence& sequence,
                                                 std::optional<std::uint64_t> trackId,
                                                 const std::optional<TranscriptRules>& rules) {
  exporting::CaptionTrack cues;
  const Track* track = trackId ? sequence.FindTrack(*trackId) : FindActiveTranscriptTrack(sequence);
  if (track == nullptr || (*track)->kind != TrackKind::Transcript || !(*track)->enabled) return cues;
  for (const ClipHandle& handle : *(*track)->clips) {
    const Clip& clip = *handle;
    if (clip.kind != ClipKind::Transcript || !clip.enabled) continue;
    const TranscriptRules clipRules =
        rules ? *rules : EffectiveTranscriptRules(sequence, clip.transcript);
    const TranscriptLayout layout = BuildTranscriptLines(clip.transcript, clipRules);
    const std::int64_t clipEnd =
        crl::ticks::SaturatingAdd(clip.timelineStart, clip.timelineDuration);
    for (const TranscriptLine& line : layout.lines) {
      auto [start, end] = clip.TimelineRangeOfSource(line.start, line.end);
      start = std::max(start, clip.timelineStart);
      end = std::min(end, clipEnd);
      std::u16string text = JoinTranscriptLines(JoinTranscriptWords(layout.words, line), clipRules);
      if (start < end && !text.empty()) cues.cues.push_back({start, end, std::move(text)});
    }
  }
  std::stable_sort(cues.cues.begin(), cues.cues.end(),
                   [](const exporting::CaptionCue& a, const exporting::CaptionCue& b) {
                     return a.start != b.start ? a.start < b.start : a.end < b.end;
                   });
  return cues;
}

std::uint64_t CountCuesOverFootage(const Sequence& sequence, std::uint64_t trackId,
                                   const Clip& transcriptClip) {
  const Track* track = TitleDestination(sequence, trackId, transcriptClip);
  if (track == nullptr) return 0;
  std::uint64_t count = 0;
  for (const TickInterval& range : AlignedCueRanges(sequence, transcriptClip)) {
    const std::vector<const Clip*> under = ClipsMeeting(*track, range);
    if (std::any_of(under.begin(), under.end(),
                    [](const Clip* clip) { return clip->kind != ClipKind::Title; })) {
      ++count;
    }
  }
  return count;
}

std::uint64_t CountTitlesUnderCues(const Sequence& sequence, std::uint64_t trackId,
                                   const Clip& transcriptClip) {
  const Track* track = TitleDestination(sequence, trackId, transcriptClip);
  if (track == nullptr) return 0;
  std::set<std::uint64_t> titles;
  for (const TickInterval& range : AlignedCueRanges(sequence, transcriptClip)) {
    for (const Clip* clip : ClipsMeeting(*track, range)) {
      if (clip->kind == ClipKind::Title) titles.insert(clip->id);
    }
  }
  return titles.size();
}

TickInterval SnapRangeToFrames(TickInterval range, crl::Rational rate) {
  const std::int64_t frame = crl::FrameDuration(rate);
  if (range.start >= range.end || frame <= 0 || !crl::IsUsableRate(rate)) return {0, 0};
  const std::int64_t lastFrame = std::numeric_limits<std::int64_t>::max() / frame;
  if (crl::FrameStartTicks(lastFrame, rate) < range.end) return {0, 0};
  const std::optional<std::int64_t> start = BoundaryAtOrAfter(range.start, frame, rate);
  const std::optional<std::int64_t> end = BoundaryAtOrAfter(range.end, frame, rate);
  if (!start || !end) return {0, 0};
  if (*start < *end) return {*start, *end};
  if (*start > std::numeric_limits<std::int64_t>::max() - frame) return {0, 0};
  return {*start, *start + frame};
}

}  // namespace rhv::project
