#include "project/commands/marks/sequence_marks.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/time/tick_math.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::commands {

using command_detail::EditResult;

namespace {

std::unique_ptr<crl::Command<Project>> Edit(std::u16string label, std::uint64_t sequenceId,
                                            command_detail::SequenceEdit::Mutator mutator) {
  return std::make_unique<command_detail::SequenceEdit>(std::move(label), sequenceId,
                                                        std::move(mutator), false);
}

std::int64_t FloorMark(const Sequence& sequence, std::int64_t time) {
  return std::max<std::int64_t>(FrameFloor(time, sequence->settings.frameRate), 0);
}

std::u16string MarkLabel(SequenceMarkEdit edit) {
  switch (edit) {
    case SequenceMarkEdit::MarkIn:
      return u"Mark In";
    case SequenceMarkEdit::MarkOut:
      return u"Mark Out";
    case SequenceMarkEdit::ClearIn:
      return u"Clear In";
    case SequenceMarkEdit::ClearOut:
      return u"Clear Out";
    default:
      return u"Clear In and Out";
  }
}

EditResult StoreRange(Sequence& sequence, std::int64_t in, std::int64_t out) {
  if (sequence->inPoint == in && sequence->outPoint == out) return EditResult::NothingToChange;
  Sequence::Data& data = sequence.Detach();
  data.inPoint = in;
  data.outPoint = out;
  return EditResult::Applied;
}

struct Range {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// The tracks MarkClip looks at, in the order it looks: the picture tracks from the top down,
// then the sound tracks from the first on; only targeted, unlocked ones.
std::vector<const Track*> MarkingTracks(const Sequence& sequence) {
  std::vector<const Track*> tracks;
  const auto take = [&tracks](const Track& track) {
    if (track->targeted && !track->locked) tracks.push_back(&track);
  };
  const std::vector<Track>& video = sequence.TracksOfKind(TrackKind::Video);
  for (auto it = video.rbegin(); it != video.rend(); ++it)
    take(*it);
  for (const Track& track : sequence.TracksOfKind(TrackKind::Audio))
    take(track);
  return tracks;
}

std::optional<Range> GapAround(const Track& track, std::int64_t at, std::int64_t duration) {
  const auto& clips = *track->clips;
  if (clips.empty()) return std::nullopt;
  std::int64_t start = 0;
  std::int64_t end = duration;
  bool later = false;
  for (const auto& clip : clips) {
    const std::int64_t clipEnd = clip->timelineStart + clip->timelineDuration;
    if (clipEnd <= at) start = std::max(start, clipEnd);
    if (clip->timelineStart > at && !later) {
      end = std::min(clip->timelineStart, duration);
      later = true;
    }
  }
  if (start <= at && at < end) return Range{start, end};
  return std::nullopt;
}

}  // namespace

void SetInPoint(Sequence& sequence, std::int64_t time) {
  const std::int64_t in = time == kUnsetTick ? kUnsetTick : FloorMark(sequence, time);
  Sequence::Data& data = sequence.Detach();
  data.inPoint = in;
  if (in != kUnsetTick && data.outPoint != kUnsetTick && in >= data.outPoint) {
    data.outPoint = kUnsetTick;
  }
}

void SetOutPoint(Sequence& sequence, std::int64_t time) {
  const std::int64_t out = time == kUnsetTick ? kUnsetTick : FloorMark(sequence, time);
  Sequence::Data& data = sequence.Detach();
  data.outPoint = out;
  if (out != kUnsetTick && data.inPoint != kUnsetTick && data.inPoint >= out) {
    data.inPoint = kUnsetTick;
  }
}

std::unique_ptr<crl::Command<Project>> SetSequenceMark(std::uint64_t sequenceId,
                                                       SequenceMarkEdit edit, std::int64_t time) {
  return Edit(MarkLabel(edit), sequenceId, [edit, time](Project&, Sequence& sequence) {
    const std::int64_t in = sequence->inPoint;
    const std::int64_t out = sequence->outPoint;
    switch (edit) {
      case SequenceMarkEdit::MarkIn:
        SetInPoint(sequence, time);
        break;
      case SequenceMarkEdit::MarkOut:
        SetOutPoint(sequence, time);
        break;
      case SequenceMarkEdit::ClearIn:
        SetInPoint(sequence, kUnsetTick);
        break;
      case SequenceMarkEdit::ClearOut:
        SetOutPoint(sequence, kUnsetTick);
        break;
      case SequenceMarkEdit::ClearInAndOut:
        SetInPoint(sequence, kUnsetTick);
        SetOutPoint(sequence, kUnsetTick);
        break;
      default:
        break;
    }
    return sequence->inPoint == in && sequence->outPoint == out ? EditResult::NothingToChange
                                                                : EditResult::Applied;
  });
}

std::unique_ptr<crl::Command<Project>> SetSequenceInOut(std::uint64_t sequenceId,
                                                        std::int64_t inTime, std::int64_t outTime) {
  return Edit(u"Move In and Out", sequenceId, [inTime, outTime](Project&, Sequence& sequence) {
    const std::int64_t in = FloorMark(sequence, inTime);
    const std::int64_t out = FloorMark(sequence, outTime);
    if (in >= out) return EditResult::Refused;
    return StoreRange(sequence, in, out);
  });
}

std::unique_ptr<crl::Command<Project>> MarkClip(std::uint64_t sequenceId, std::int64_t time) {
  return Edit(u"Mark Clip", sequenceId, [time](Project&, Sequence& sequence) {
    const std::int64_t at = FloorMark(sequence, time);
    const std::vector<const Track*> tracks = MarkingTracks(sequence);
    std::optional<Range> range;
    for (const Track* track : tracks) {
      if (const Clip* clip = track->ClipAtTime(at)) {
        range = Range{clip->timelineStart, clip->timelineStart + clip->timelineDuration};
        break;
      }
    }
    if (!range) {
      const std::int64_t duration = sequence.Duration();
      for (const Track* track : tracks) {
        range = GapAround(*track, at, duration);
        if (range) break;
      }
    }
    if (!range || range->start >= range->end) return EditResult::Refused;
    return StoreRange(sequence, range->start, range->end);
  });
}

std::unique_ptr<crl::Command<Project>> SetWorkArea(std::uint64_t sequenceId, std::int64_t inTime,
                                                   std::int64_t outTime) {
  return Edit(u"Set Work Area", sequenceId, [inTime, outTime](Project&, Sequence& sequence) {
    const crl::Rational rate = sequence->settings.frameRate;
    const std::int64_t a = std::max<std::int64_t>(crl::SnapToFrame(inTime, rate), 0);
    const std::int64_t b = std::max(crl::SnapToFrame(outTime, rate), a);
    if (sequence->workAreaIn == a && sequence->workAreaOut == b) {
      return EditResult::NothingToChange;
    }
    Sequence::Data& data = sequence.Detach();
    data.workAreaIn = a;
    data.workAreaOut = b;
    return EditResult::Applied;
  });
}

}  // namespace rhv::project::commands
