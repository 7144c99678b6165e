#include "project/commands/speed/clip_speed.h"

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <utility>

#include "platform/time/saturating_ticks.h"
#include "platform/time/tick_math.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/timeline/remove_clips.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;
using SpeedRule = std::function<Speed(const Clip&)>;

bool SameRate(crl::Rational a, crl::Rational b) {
  return crl::ticks::Int128{a.num} * b.den == crl::ticks::Int128{b.num} * a.den;
}

bool SameSpeed(const Speed& a, const Speed& b) {
  return SameRate(a.rate, b.rate) && a.reverse == b.reverse && a.preservePitch == b.preservePitch;
}

struct RippleGroup {
  std::int64_t point = 0;
  std::int64_t shift = 0;
  std::set<std::uint64_t> tracks;
  std::map<std::uint64_t, std::uint64_t> kept;
};

EditResult ChangeSpeed(Sequence& sequence, const std::vector<std::uint64_t>& ids, bool ripple,
                       const SpeedRule& rule) {
  const crl::Rational rate = sequence->settings.frameRate;
  const std::int64_t frame = FrameTolerance(rate);
  std::set<std::uint64_t> graphics;
  for (std::uint64_t id : ids) {
    const Clip* clip = sequence.FindClip(id);
    if (clip != nullptr && clip->kind == ClipKind::Graphic) graphics.insert(id);
  }
  std::set<std::uint64_t> seen;
  std::vector<RippleGroup> groups;
  bool changed = false;
  for (std::uint64_t id : ids) {
    if (!seen.insert(id).second) continue;
    const Track* holder = sequence.FindTrackOfClip(id);
    if (holder == nullptr) continue;
    if ((*holder)->locked) return EditResult::Refused;
    // A graphic's own sound follows the graphic it belongs to.
    if (graphics.count(holder->FindClip(id)->graphicHostId) != 0) continue;
    const std::uint64_t trackId = (*holder)->id;
    Track& track = *sequence.MutableTrack(trackId);
    Clip& clip = *track.MutableClip(id);
    const std::int64_t before = clip.timelineDuration;
    const Speed old = clip.speed;
    clip.speed = rule(clip);
    clip.UpdateTimelineDuration(rate);
    clip.RetimeAnimation(before);
    const std::int64_t after = clip.timelineDuration;
    const std::int64_t oldEnd = clip.timelineStart + before;
    const std::optional<std::int64_t> newEnd = CheckedAdd(clip.timelineStart, after);
    if (!newEnd) return EditResult::Refused;
    if (after != before) {
      const std::int64_t d = after - before;  // both lengths are positive: no overflow
      if (ripple) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const RippleGroup& g) {
          const std::int64_t apart = g.point > oldEnd ? g.point - oldEnd : oldEnd - g.point;
          return apart < frame;
        });
        if (group == groups.end()) {
          groups.push_back({oldEnd, d, {trackId}, {{trackId, id}}});
        } else {
          // Two retimed clips of one track at one point would move that point twice.
          if (!group->tracks.insert(trackId).second) return EditResult::Refused;
          group->kept[trackId] = id;
          group->shift = std::max(group->shift, d);
          group->point = std::min(group->point, oldEnd);
        }
      } else if (after > before) {
        const std::int32_t index = track.ClipIndexOf(id);
        const ClipList& clips = *track->clips;
        const auto next = static_cast<std::size_t>(index) + 1;
        if (next < clips.size() && clips[next]->timelineStart < *newEnd) {
          return EditResult::Refused;
        }
      }
    }
    changed = changed || !SameSpeed(old, clip.speed) || after != before;
  }
  if (ripple) {
    std::stable_sort(groups.begin(), groups.end(),
                     [](const RippleGroup& a, const RippleGroup& b) { return a.point > b.point; });
    for (const RippleGroup& group : groups) {
      if (!RippleShift(sequence, group.tracks, group.point, group.shift, group.kept))
        return EditResult::Refused;
    }
  }
  return changed ? EditResult::Applied : EditResult::NothingToChange;
}

std::unique_ptr<crl::Command<Project>> SpeedCommand(std::u16string label, std::uint64_t sequenceId,
                                                    std::vector<std::uint64_t> clipIds, bool ripple,
                                                    SpeedRule rule) {
  if (clipIds.empty()) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      std::move(label), sequenceId,
      [ids = std::move(clipIds), ripple, rule = std::move(rule)](Project&, Sequence& sequence) {
        return ChangeSpeed(sequence, ids, ripple, rule);
      },
      true);
}

bool UsableRate(crl::Rational rate) {
  return rate.den != 0 && rate.num > 0;
}

// The clip with the edge at the position and the rate that makes its source range fill it.
std::optional<Clip> Stretched(const Clip& clip, TrimEdge edge, std::int64_t position,
                              crl::Rational frameRate) {
  const std::int64_t snapped = crl::SnapToFrame(position, frameRate);
  const std::optional<std::int64_t> end = CheckedAdd(clip.timelineStart, clip.timelineDuration);
  if (!end) return std::nullopt;
  const std::optional<std::int64_t> length =
      edge == TrimEdge::Tail ? CheckedSub(snapped, clip.timelineStart) : CheckedSub(*end, snapped);
  const std::int64_t minimum = clip.kind == ClipKind::Audio ? 1 : FrameTolerance(frameRate);
  if (!length || *length < minimum) return std::nullopt;
  Clip copy = clip;
  const std::optional<std::int64_t> source = CheckedSub(clip.sourceOut, clip.sourceIn);
  if (source && *source > 0) {
    const std::int64_t divisor = std::gcd(*source, *length);
    copy.speed.rate = {*source / divisor, *length / divisor};
  }
  if (copy.speed.rate.num == 0 || copy.speed.rate.den == 0) return std::nullopt;
  copy.UpdateTimelineDuration(frameRate);
  copy.RetimeAnimation(clip.timelineDuration);
  if (edge == TrimEdge::Head) {
    // The end stays where it was.
    const std::optional<std::int64_t> start = CheckedSub(*end, copy.timelineDuration);
    if (!start || *start < 0) return std::nullopt;
    copy.timelineStart = *start;
  }
  return copy;
}

EditResult Stretch(Sequence& sequence, const std::vector<ClipTrim>& trims) {
  const crl::Rational rate = sequence->settings.frameRate;
  std::vector<std::pair<std::uint64_t, Clip>> kept;
  bool changed = false;
  for (const ClipTrim& trim : trims) {
    const Clip* clip = FindUnlockedClip(sequence, trim.clipId);
    if (clip == nullptr) return EditResult::Refused;
    std::optional<Clip> copy = Stretched(*clip, trim.edge, trim.position, rate);
    if (!copy) return EditResult::Refused;
    changed = changed || !SameSpeed(copy->speed, clip->speed) ||
              copy->timelineStart != clip->timelineStart ||
              copy->timelineDuration != clip->timelineDuration;
    kept.emplace_back((*sequence.FindTrackOfClip(trim.clipId))->id, std::move(*copy));
  }
  if (!changed) return EditResult::NothingToChange;
  return ReplaceClips(sequence, std::move(kept)) ? EditResult::Applied : EditResult::Refused;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> SetClipRate(std::uint64_t sequenceId,
                                                   std::vector<std::uint64_t> clipIds,
                                                   crl::Rational rate, bool ripple) {
  if (!UsableRate(rate)) return nullptr;
  return SpeedCommand(u"Set Clip Speed", sequenceId, std::move(clipIds), ripple,
                      [rate](const Clip& clip) {
                        Speed speed = clip.speed;
                        speed.rate = rate;
                        return speed;
                      });
}

std::unique_ptr<crl::Command<Project>> SetClipReverse(std::uint64_t sequenceId,
                                                      std::vector<std::uint64_t> clipIds,
                                                      bool reverse, bool ripple) {
  return SpeedCommand(u"Reverse", sequenceId, std::move(clipIds), ripple,
                      [reverse](const Clip& clip) {
                        Speed speed = clip.speed;
                        speed.reverse = reverse;
                        return speed;
                      });
}

std::unique_ptr<crl::Command<Project>> SetClipSpeed(std::uint64_t sequenceId,
                                                    std::vector<std::uint64_t> clipIds, Speed speed,
                                                    bool ripple) {
  if (!UsableRate(speed.rate)) return nullptr;
  return SpeedCommand(u"Set Clip Speed", sequenceId, std::move(clipIds), ripple,
                      [speed](const Clip&) { return speed; });
}

std::unique_ptr<crl::Command<Project>> RateStretchClips(std::uint64_t sequenceId,
                                                        std::vector<ClipTrim> trims) {
  if (trims.empty()) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      u"Time Stretch", sequenceId,
      [trims = std::move(trims)](Project&, Sequence& sequence) { return Stretch(sequence, trims); },
      true);
}

}  // namespace rhv::project::commands
