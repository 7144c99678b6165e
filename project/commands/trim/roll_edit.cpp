#include "project/commands/trim/roll_edit.h"

#include <set>
#include <vector>

#include "platform/time/tick_math.h"
#include "project/commands/edits.h"
#include "project/commands/trim/trim_clips.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

struct RollCut {
  std::uint64_t trackId = 0;
  std::int64_t cut = 0;
  std::uint64_t outgoingId = 0;
  std::uint64_t incomingId = 0;
};

struct RollPlan {
  RollCheck check;
  std::int64_t newCut = 0;  // snapped
  std::vector<RollCut> cuts;
};

RollCheck Refusal(RollRefusal code, std::uint64_t trackId = 0) {
  return {false, static_cast<std::int32_t>(code), trackId};
}

// Adds the track's cut after proving both clips can reach the new cut within their source.
std::optional<RollCheck> AddRollCut(const Project& project, const Track& track, std::int64_t cut,
                                    std::int64_t newCut, const ClipEdge& edge, bool linked,
                                    crl::Rational rate, std::set<std::uint64_t>& taken,
                                    std::vector<RollCut>& cuts) {
  const std::uint64_t id = track->id;
  if (taken.count(id) != 0) return std::nullopt;
  const Clip* outgoing = track.FindClip(edge.endingClipId);
  const Clip* incoming = track.FindClip(edge.startingClipId);
  if (outgoing == nullptr || incoming == nullptr) {
    return Refusal(linked ? RollRefusal::LinkedCutMisaligned : RollRefusal::NoRollingCut, id);
  }
  if (!TrimmedClip(project, *outgoing, TrimEdge::Tail, newCut, rate)) {
    return Refusal(
        linked ? RollRefusal::LinkedOutgoingHandleExhausted : RollRefusal::OutgoingHandleExhausted,
        id);
  }
  if (!TrimmedClip(project, *incoming, TrimEdge::Head, newCut, rate)) {
    return Refusal(
        linked ? RollRefusal::LinkedIncomingHandleExhausted : RollRefusal::IncomingHandleExhausted,
        id);
  }
  taken.insert(id);
  cuts.push_back({id, cut, outgoing->id, incoming->id});
  return std::nullopt;
}

bool HoldsLinkGroup(const Track& track, std::uint64_t a, std::uint64_t b) {
  for (const ClipHandle& clip : *track->clips) {
    if (clip->linkGroupId == a || clip->linkGroupId == b) return true;
  }
  return false;
}

RollPlan PlanRoll(const Project& project, const Sequence& sequence, std::uint64_t trackId,
                  std::int64_t cut, std::int64_t newCut) {
  RollPlan plan;
  const crl::Rational rate = sequence->settings.frameRate;
  plan.newCut = crl::SnapToFrame(newCut, rate);
  if (plan.newCut < 0 || plan.newCut == cut) {
    plan.check = Refusal(RollRefusal::InvalidTarget);
    return plan;
  }
  std::set<std::uint64_t> taken;
  const auto fail = [&plan](const RollCheck& check) {
    plan.check = check;
    plan.cuts.clear();
    return plan;
  };
  for (const Track* track : sequence.Tracks()) {
    const bool named = trackId != 0 && (*track)->id == trackId;
    if (!named && (trackId != 0 || !(*track)->targeted)) continue;
    if ((*track)->locked) {
      if (named) return fail(Refusal(RollRefusal::TrackLocked, trackId));
      continue;
    }
    const std::optional<ClipEdge> edge = track->NearestClipEdge(cut, 0);
    if (!edge || edge->endingClipId == 0 || edge->startingClipId == 0) continue;
    if (auto refusal =
            AddRollCut(project, *track, cut, plan.newCut, *edge, false, rate, taken, plan.cuts)) {
      return fail(*refusal);
    }
  }
  if (plan.cuts.empty()) return fail(Refusal(RollRefusal::NoRollingCut));

  const std::size_t primaries = plan.cuts.size();
  for (std::size_t i = 0; i < primaries; ++i) {
    const RollCut primary = plan.cuts[i];
    const Track& primaryTrack = *sequence.FindTrack(primary.trackId);
    const std::uint64_t outLink = primaryTrack.FindClip(primary.outgoingId)->linkGroupId;
    const std::uint64_t inLink = primaryTrack.FindClip(primary.incomingId)->linkGroupId;
    if (outLink == 0 || inLink == 0) continue;
    for (const Track* track : sequence.Tracks()) {
      if (!(*track)->syncLocked || taken.count((*track)->id) != 0) continue;
      if (!HoldsLinkGroup(*track, outLink, inLink)) continue;
      const std::uint64_t id = (*track)->id;
      if ((*track)->locked) return fail(Refusal(RollRefusal::LinkedTrackLocked, id));
      const std::optional<ClipEdge> edge = track->NearestClipEdge(cut, 0);
      const Clip* outgoing = edge ? track->FindClip(edge->endingClipId) : nullptr;
      const Clip* incoming = edge ? track->FindClip(edge->startingClipId) : nullptr;
      if (outgoing == nullptr || incoming == nullptr || outgoing->linkGroupId != outLink ||
          incoming->linkGroupId != inLink) {
        return fail(Refusal(RollRefusal::LinkedCutMisaligned, id));
      }
      if (auto refusal =
              AddRollCut(project, *track, cut, plan.newCut, *edge, true, rate, taken, plan.cuts)) {
        return fail(*refusal);
      }
    }
  }
  plan.check = {true, 0, 0};
  return plan;
}

EditResult Roll(const Project& project, Sequence& sequence, std::uint64_t trackId, std::int64_t cut,
                std::int64_t newCut) {
  const RollPlan plan = PlanRoll(project, sequence, trackId, cut, newCut);
  if (!plan.check.ok) return EditResult::Refused;
  const crl::Rational rate = sequence->settings.frameRate;
  for (const RollCut& roll : plan.cuts) {
    Track* track = sequence.MutableTrack(roll.trackId);
    if (track == nullptr) return EditResult::Refused;
    // The shrinking side goes first, so the other clip never runs into it.
    const bool earlier = plan.newCut < roll.cut;
    const bool done = earlier ? track->TrimClipEnd(roll.outgoingId, plan.newCut, rate) &&
                                    track->TrimClipStart(roll.incomingId, plan.newCut, rate)
                              : track->TrimClipStart(roll.incomingId, plan.newCut, rate) &&
                                    track->TrimClipEnd(roll.outgoingId, plan.newCut, rate);
    if (!done) return EditResult::Refused;
  }
  return EditResult::Applied;
}

}  // namespace

RollCheck CheckRollEdit(const Project& project, const Sequence& sequence, std::uint64_t trackId,
                        std::int64_t cut, std::int64_t newCut) {
  return PlanRoll(project, sequence, trackId, cut, newCut).check;
}

std::string_view RollRefusalCode(std::int32_t code) {
  switch (static_cast<RollRefusal>(code)) {
    case RollRefusal::InvalidTarget:
      return "invalid_roll_target";
    case RollRefusal::NoRollingCut:
      return "no_rolling_cut";
    case RollRefusal::TrackLocked:
      return "roll_track_locked";
    case RollRefusal::OutgoingHandleExhausted:
      return "outgoing_handle_exhausted";
    case RollRefusal::IncomingHandleExhausted:
      return "incoming_handle_exhausted";
    case RollRefusal::LinkedTrackLocked:
      return "linked_track_locked";
    case RollRefusal::LinkedCutMisaligned:
      return "linked_cut_misaligned";
    case RollRefusal::LinkedOutgoingHandleExhausted:
      return "linked_outgoing_handle_exhausted";
    case RollRefusal::LinkedIncomingHandleExhausted:
      return "linked_incoming_handle_exhausted";
    default:
      return "roll_edit_rejected";
  }
}

std::u16string_view RollRefusalText(std::int32_t code) {
  switch (static_cast<RollRefusal>(code)) {
    case RollRefusal::None:
      return u"";
    case RollRefusal::InvalidTarget:
      return u"The rolling edit must move to another valid frame";
    case RollRefusal::NoRollingCut:
      return u"There is no rolling cut at that exact time";
    case RollRefusal::TrackLocked:
      return u"The roll track is locked";
    case RollRefusal::OutgoingHandleExhausted:
      return u"The outgoing clip has no source handle for that roll";
    case RollRefusal::IncomingHandleExhausted:
      return u"The incoming clip has no source handle for that roll";
    case RollRefusal::LinkedTrackLocked:
      return u"Linked audio is on a locked track. Unlock it to roll this cut";
    case RollRefusal::LinkedCutMisaligned:
      return u"Linked audio does not share this cut. Restore sync before rolling";
    case RollRefusal::LinkedOutgoingHandleExhausted:
      return u"The linked audio outgoing clip has no source handle for that roll";
    case RollRefusal::LinkedIncomingHandleExhausted:
      return u"The linked audio incoming clip has no source handle for that roll";
    default:
      return u"The rolling edit was refused";
  }
}

std::unique_ptr<crl::Command<Project>> RollEdit(std::uint64_t sequenceId, std::uint64_t trackId,
                                                std::int64_t cut, std::int64_t newCut) {
  return std::make_unique<command_detail::SequenceEdit>(
      u"Roll", sequenceId,
      [trackId, cut, newCut](Project& project, Sequence& sequence) {
        return Roll(project, sequence, trackId, cut, newCut);
      },
      true);
}

}  // namespace rhv::project::commands
