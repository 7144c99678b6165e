#include "speech/planners/sequence_transcript.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/time/saturating_ticks.h"
#include "project/commands/transcript_lines/line_range_surgery.h"
#include "project/sequences/effective_transcript_rules.h"
#include "project/transcripts/transcript_lines.h"
#include "project/tracks/track_ticks.h"

namespace rhv::project {
namespace {


using crl::ticks::SaturatingAdd;
using commands::LineRange;

std::uint64_t AudioClipIdAt(const Sequence& sequence, std::int64_t tick) {
  const Clip* clip = AudioClipAt(sequence, tick);
  return clip == nullptr ? 0 : clip->id;
}

// The gap and unrecognized entries of [a, b).
void AddStretchEntries(const Sequence& sequence, const SequenceTranscriptOptions& options,
                       commands::AudioEnvelopeSource* levels,
                       const std::vector<LineRange>& coverage, std::int64_t minGap,
                       std::int64_t a, std::int64_t b, std::vector<SequenceTranscriptEntry>& out) {
  if (b - a < minGap) return;
  const auto uncovered = [&](std::int64_t from, std::int64_t to) {
    if (to - from < minGap || from >= to) return;
    SequenceTranscriptEntry entry;
    entry.kind = SequenceTranscriptKind::Unrecognized;
    entry.start = from;
    entry.end = to;
    entry.audioClipId = AudioClipIdAt(sequence, from);
    out.push_back(std::move(entry));
  };
  std::int64_t cursor = a;
  for (const LineRange& range : coverage) {
    if (range.end <= a || range.start >= b) continue;
    uncovered(cursor, std::max(cursor, range.start));
    const std::int64_t from = std::max(range.start, a);
    const std::int64_t to = std::min(range.end, b);
    if (from < to) {
      SequenceTranscriptEntry entry;
      entry.kind = SequenceTranscriptKind::Gap;
      entry.start = from;
      entry.end = to;
      entry.audioClipId = AudioClipIdAt(sequence, from);
      entry.quiet = IsQuietStretch(sequence, options, levels, from, to);
      out.push_back(std::move(entry));
    }
    cursor = std::max(cursor, range.end);
  }
  uncovered(cursor, b);
}

}  // namespace

const Clip* AudioClipAt(const Sequence& sequence, std::int64_t tick) {
  for (const Track& track : sequence->audioTracks) {
    for (const ClipHandle& clip : *track->clips) {
      if (clip->timelineStart <= tick && tick < ClipEnd(*clip)) return clip.get();
    }
  }
  return nullptr;
}

bool IsSingleSourceLayout(const Sequence& sequence) {
  const auto firstWithClips = [](const std::vector<Track>& tracks, int& count) -> const Track* {
    const Track* first = nullptr;
    for (const Track& track : tracks) {
      if (track->clips->empty()) continue;
      ++count;
      if (first == nullptr) first = &track;
    }
    return first;
  };
  int videos = 0;
  int audios = 0;
  int transcripts = 0;
  const Track* video = firstWithClips(sequence->videoTracks, videos);
  const Track* audio = firstWithClips(sequence->audioTracks, audios);
  firstWithClips(sequence->transcriptTracks, transcripts);
  if (videos > 1 || audios > 1 || transcripts > 1 || video == nullptr || audio == nullptr) return false;
  std::uint64_t media = 0;
  for (const Track* track : {video, audio}) {
    for (const ClipHandle& clip : *(*track)->clips) {
      if (clip->kind == ClipKind::Title || clip->sourceId == 0) return false;
      if (media == 0) media = clip->sourceId;
      if (clip->sourceId != media) return false;
    }
  }
  return true;
}

bool IsQuietStretch(const Sequence& sequence, const SequenceTranscriptOptions& options,
                    commands::AudioEnvelopeSource* levels, std::int64_t a, std::int64_t b) {
  if (levels == nullptr) return false;
  const Clip* clip = AudioClipAt(sequence, a);
  if (clip == nullptr || clip->sourceId == 0) return false;
  const auto track = levels->LevelEnvelope(clip->sourceId, clip->streamIndex);
  if (track == nullptr || !track->IsValid() || track->channels == 0 || track->peak.empty()) return false;
  const double perFrame = track->SecondsPerFrame();
  if (!(perFrame > 0.0)) return false;
  const auto frameOf = [&](std::int64_t tick) {
    const double seconds = static_cast<double>(clip->SourceTimeAt(tick)) /
                           static_cast<double>(crl::kTicksPerSecond);
    const double frame = std::trunc(seconds / perFrame);
    return frame < 0.0 ? 0.0 : frame;
  };
  const double first = frameOf(a);
  if (first >= static_cast<double>(track->peak.size())) return false;
  const double last = std::min(frameOf(std::max(a, b - 1)), static_cast<double>(track->peak.size() - 1));
  const double threshold =
      -90.0 + 90.0 * std::clamp(static_cast<double>(track->loudRms), 0.0, 1.0) -
      std::max(0.0, static_cast<double>(options.quietMarginDb));
  const auto lo = static_cast<std::size_t>(std::min(first, last));
  const auto hi = static_cast<std::size_t>(std::max(first, last));
  for (std::size_t f = lo; f <= hi; ++f) {
    std::uint8_t loudest = 0;
    for (std::uint32_t c = 0; c < track->channels; ++c)
      loudest = std::max(loudest, track->rms[f * track->channels + c]);
    if (loudest != 0 && -90.0 + 90.0 * (static_cast<double>(loudest) / 255.0) >= threshold) return false;
  }
  return true;
}

SequenceTranscript CollectSequenceTranscriptLines(const Sequence& sequence,
                                                  const SequenceTranscriptOptions& options,
                                                  commands::AudioEnvelopeSource* levels) {
  SequenceTranscript result;
  result.duration = sequence.Duration();
  result.complete = IsSingleSourceLayout(sequence);
  if (!result.complete) {
    const auto firstWithClips = [](const std::vector<Track>& tracks) -> const Track* {
      for (const Track& track : tracks) {
        if (!track->clips->empty()) return &track;
      }
      return nullptr;
    };
    const Track* shownVideo = firstWithClips(sequence->videoTracks);
    const Track* shownAudio = firstWithClips(sequence->audioTracks);
    for (const Track* track : sequence.Tracks()) {
      if ((*track)->kind == TrackKind::Transcript || track == shownVideo || track == shownAudio) continue;
      result.clipsNotShown += (*track)->clips->size();
    }
  }
  std::vector<const Clip*> clips;
  for (const Track& track : sequence->transcriptTracks) {
    for (const ClipHandle& clip : *track->clips) clips.push_back(clip.get());
  }
  std::sort(clips.begin(), clips.end(), [](const Clip* a, const Clip* b) {
    return a->timelineStart != b->timelineStart ? a->timelineStart < b->timelineStart : a->id < b->id;
  });
  std::vector<LineRange> coverage;
  if (std::any_of(clips.begin(), clips.end(), [](const Clip* c) { return !c->transcript.words.empty(); })) {
    for (const Clip* clip : clips) coverage.push_back({clip->timelineStart, ClipEnd(*clip)});
    coverage = commands::MergeTimeRanges(std::move(coverage));
  }
  const double gapSeconds = std::max(0.0, options.minimumGap) * static_cast<double>(crl::kTicksPerSecond);
  const auto minGap = static_cast<std::int64_t>(std::min(std::round(gapSeconds), 9.2e18));

  std::vector<SequenceTranscriptEntry> speech;
  for (const Clip* clip : clips) {
    const TranscriptLayout layout =
        BuildTranscriptLines(clip->transcript, EffectiveTranscriptRules(sequence, clip->transcript));
    for (const TranscriptLine& line : layout.lines) {
      if (line.wordBegin >= line.wordEnd) continue;
      const std::int64_t from = std::max(line.start, clip->sourceIn);
      const std::int64_t to = std::min(line.end, clip->sourceOut);
      if (from >= to) continue;
      std::int64_t start = clip->TimelineTimeOfSource(from);
      std::int64_t end = clip->TimelineTimeOfSource(to);
      if (start > end) std::swap(start, end);
      start = std::clamp(start, clip->timelineStart, ClipEnd(*clip));
      end = std::clamp(end, clip->timelineStart, ClipEnd(*clip));
      if (start >= end) continue;
      SequenceTranscriptEntry entry;
      entry.kind = SequenceTranscriptKind::Speech;
      entry.start = start;
      entry.end = end;
      entry.text = JoinTranscriptWords(layout.words, line);
      entry.transcriptClipId = clip->id;
      entry.audioClipId = AudioClipIdAt(sequence, start);
      entry.wordBegin = line.wordBegin;
      entry.wordEnd = line.wordEnd;
      for (std::uint64_t w = line.wordBegin; w < std::min<std::uint64_t>(line.wordEnd, layout.words.size()); ++w)
        entry.approximate = entry.approximate || layout.words[w].timeInterpolated;
      speech.push_back(std::move(entry));
    }
  }
  std::stable_sort(speech.begin(), speech.end(),
                   [](const auto& a, const auto& b) { return a.start < b.start; });
  // Each line starts no earlier than every line before it ends; measured against the latest end
  // so far, not just the line before, since that one may have been emptied by the same rule.
  std::int64_t latestEnd = std::numeric_limits<std::int64_t>::min();
  for (SequenceTranscriptEntry& entry : speech) {
    if (entry.start < latestEnd) entry.start = latestEnd;
    latestEnd = std::max(latestEnd, entry.end);
  }
  std::erase_if(speech, [](const SequenceTranscriptEntry& e) { return e.start >= e.end; });
  std::int64_t cursor = 0;
  for (SequenceTranscriptEntry& entry : speech) {
    AddStretchEntries(sequence, options, levels, coverage, minGap, cursor, entry.start, result.entries);
    cursor = entry.end;
    result.entries.push_back(std::move(entry));
  }
  AddStretchEntries(sequence, options, levels, coverage, minGap, cursor, result.duration, result.entries);
  std::stable_sort(result.entries.begin(), result.entries.end(),
                   [](const auto& a, const auto& b) { return a.start < b.start; });
  for (const SequenceTranscriptEntry& entry : result.entries) {
    switch (entry.kind) {
      case SequenceTranscriptKind::Speech:
        ++result.speechCount;
        break;
      case SequenceTranscriptKind::Gap:
        ++result.gapCount;
        if (entry.quiet) result.quietGapTotal = SaturatingAdd(result.quietGapTotal, entry.end - entry.start);
        break;
      case SequenceTranscriptKind::Unrecognized:
        ++result.unrecognizedCount;
        break;
    }
  }
  return result;
}

std::vector<TranscriptGroup> SortedTranscriptGroups(const Sequence& sequence) {
  std::vector<TranscriptGroup> groups;
  for (const TranscriptGroup& group : *sequence->transcriptGroups) {
    if (group.start < group.end) groups.push_back(group);
  }
  std::stable_sort(groups.begin(), groups.end(), [](const TranscriptGroup& a, const TranscriptGroup& b) {
    return a.start != b.start ? a.start < b.start : a.end > b.end;
  });
  return groups;
}

std::vector<TranscriptOutlineRow> BuildTranscriptOutline(const SequenceTranscript& transcript,
                                                         const Sequence& sequence,
                                                         bool honourCollapsed) {
  const std::vector<TranscriptGroup> groups = SortedTranscriptGroups(sequence);
  const std::vector<SequenceTranscriptEntry>& entries = transcript.entries;
  std::vector<TranscriptOutlineRow> rows;
  struct Open {
    std::int64_t end;
    bool hidden;
  };
  std::vector<Open> stack;
  const auto closeBefore = [&stack](std::int64_t start) {
    while (!stack.empty() && stack.back().end <= start) stack.pop_back();
  };
  const auto hiddenNow = [&stack] {
    return std::any_of(stack.begin(), stack.end(), [](const Open& o) { return o.hidden; });
  };
  std::size_t e = 0;
  std::size_t g = 0;
  while (e < entries.size() || g < groups.size()) {
    const bool takeGroup = g < groups.size() && (e >= entries.size() || entries[e].start >= groups[g].start);
    if (takeGroup) {
      const TranscriptGroup& group = groups[g++];
      closeBefore(group.start);
      const bool hidden = hiddenNow();
      if (!hidden) {
        TranscriptOutlineRow row;
        row.kind = 1;
        row.depth = static_cast<std::int32_t>(stack.size());
        row.groupId = group.id;
        row.name = group.name;
        row.color = group.color;
        row.collapsed = group.collapsed;
        row.start = group.start;
        row.end = group.end;
        for (const SequenceTranscriptEntry& entry : entries) {
          if (entry.start >= group.start && entry.end <= group.end) ++row.entryCount;
        }
        for (const TranscriptGroup& other : groups) {
          const bool same = other.start == group.start && other.end == group.end;
          if (&other != &group && !same && other.start >= group.start && other.end <= group.end)
            ++row.nestedGroupCount;
        }
        rows.push_back(std::move(row));
      }
      stack.push_back({group.end, hidden || (honourCollapsed && group.collapsed)});
      continue;
    }
    const SequenceTranscriptEntry& entry = entries[e];
    const std::uint64_t index = e++;
    closeBefore(entry.start);
    if (hiddenNow()) continue;
    TranscriptOutlineRow row;
    row.kind = 0;
    row.depth = static_cast<std::int32_t>(stack.size());
    row.entryIndex = index;
    row.start = entry.start;
    row.end = entry.end;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<TranscriptOutlineRow> BuildVisibleTranscriptOutline(const SequenceTranscript& transcript,
                                                                const Sequence& sequence) {
  return BuildTranscriptOutline(transcript, sequence, true);
}

std::vector<LineRange> TranscriptEntryRanges(const SequenceTranscript& transcript,
                                             const std::vector<std::uint64_t>& indices) {
  std::vector<LineRange> ranges;
  for (const std::uint64_t index : indices) {
    if (index < transcript.entries.size())
      ranges.push_back({transcript.entries[index].start, transcript.entries[index].end});
  }
  return commands::MergeTimeRanges(std::move(ranges));
}

std::string_view TranscriptEntryKindName(SequenceTranscriptKind kind) {
  switch (kind) {
    case SequenceTranscriptKind::Gap:
      return "gap";
    case SequenceTranscriptKind::Unrecognized:
      return "unrecognized";
    default:
      return "speech";
  }
}

}  // namespace rhv::project
