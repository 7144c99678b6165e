#include "project/commands/timeline/add_edit.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/transcripts/transcript_document.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

class PlanBuilder {
 public:
  PlanBuilder(const Sequence& sequence, std::int64_t time) : sequence_(sequence) {
    plan_.cut = FrameFloor(time, sequence->settings.frameRate);
  }

  static bool Holds(const Clip& clip, std::int64_t cut) {
    return clip.timelineStart < cut && cut - clip.timelineStart < clip.timelineDuration;
  }

  // Adds the clip when it holds the cut strictly inside; true when it does.
  bool Add(const Clip& clip, const Track& track) {
    if (!Holds(clip, plan_.cut)) return false;
    if (!seen_.insert(clip.id).second) return true;
    plan_.targets.push_back({clip.id, track->id, clip.linkGroupId});
    if (clip.linkGroupId != 0) links_.insert(clip.linkGroupId);
    return true;
  }

  // The partners of the clips found so far, on every track: a partner on a locked track is
  // noted, as cutting one side of a link would break it.
  void FollowLinks() {
    if (links_.empty()) return;
    const std::set<std::uint64_t> groups = links_;
    for (const Track* track : sequence_.Tracks()) {
      const Clip* clip = track->ClipAtTime(plan_.cut);
      if (clip == nullptr || groups.count(clip->linkGroupId) == 0) continue;
      if (Holds(*clip, plan_.cut) && (*track)->locked) plan_.lockedLinkedTarget = true;
      Add(*clip, *track);
    }
  }

  AddEditPlan& Plan() { return plan_; }

 private:
  const Sequence& sequence_;
  AddEditPlan plan_;
  std::set<std::uint64_t> seen_;
  std::set<std::uint64_t> links_;
};

EditResult Apply(Project& project, Sequence& sequence, const AddEditPlan& plan) {
  if (plan.lockedLinkedTarget || plan.lockedNamedTarget || plan.targets.empty()) {
    return EditResult::Refused;
  }
  std::map<std::uint64_t, int> members;
  for (const AddEditTarget& target : plan.targets) {
    if (target.linkGroupId != 0) ++members[target.linkGroupId];
  }
  // The right pieces of a group cut together stay linked to each other, not to the left pieces.
  std::map<std::uint64_t, std::uint64_t> freshGroups;
  for (const auto& [group, count] : members) {
    if (count >= 2) freshGroups[group] = project.NextId();
  }
  const crl::Rational rate = sequence->settings.frameRate;
  for (const AddEditTarget& target : plan.targets) {
    Track* track = sequence.MutableTrack(target.trackId);
    if (track == nullptr) return EditResult::Refused;
    const std::uint64_t rightId = track->SplitClipAt(plan.cut, project.NextId(), rate);
    if (rightId == 0) return EditResult::Refused;
    std::uint64_t rightGroup = 0;
    if (const auto fresh = freshGroups.find(target.linkGroupId); fresh != freshGroups.end()) {
      rightGroup = fresh->second;
    }
    if (!SettleSplitPieces(project, *track, target.clipId, rightId, rightGroup)) {
      return EditResult::Refused;
    }
  }
  return EditResult::Applied;
}

}  // namespace

bool SettleSplitPieces(Project& project, Track& track, std::uint64_t leftId, std::uint64_t rightId,
                       std::uint64_t rightLinkGroupId) {
  const Clip* left = track.FindClip(leftId);
  const Clip* right = track.FindClip(rightId);
  if (left == nullptr || right == nullptr) return false;
  if (left->kind == ClipKind::Transcript && right->kind == ClipKind::Transcript) {
    // Divided on copies: making one piece private may move the other's record.
    Clip leftPiece = *left;
    Clip rightPiece = *right;
    SplitClipTranscript(leftPiece, rightPiece);
    track.MutableClip(leftId)->transcript = std::move(leftPiece.transcript);
    track.MutableClip(rightId)->transcript = std::move(rightPiece.transcript);
  }
  ReissueEffectIds(project, track, rightId);
  if (track.FindClip(rightId)->linkGroupId != rightLinkGroupId) {
    track.MutableClip(rightId)->linkGroupId = rightLinkGroupId;
  }
  return true;
}

AddEditPlan PlanAddEdit(const Sequence& sequence, std::int64_t time, std::uint64_t trackId,
                        bool allTracks, bool followLinks) {
  PlanBuilder builder(sequence, time);
  for (const Track* track : sequence.Tracks()) {
    if ((*track)->locked) continue;
    const bool chosen = allTracks || (trackId != 0 ? (*track)->id == trackId : (*track)->targeted);
    if (!chosen) continue;
    if (const Clip* clip = track->ClipAtTime(builder.Plan().cut)) builder.Add(*clip, *track);
  }
  if (followLinks) builder.FollowLinks();
  return std::move(builder.Plan());
}

AddEditPlan PlanAddEditOnClips(const Sequence& sequence, std::int64_t time,
                               const std::vector<std::uint64_t>& clipIds, bool followLinks) {
  PlanBuilder builder(sequence, time);
  for (std::uint64_t id : clipIds) {
    const Track* track = sequence.FindTrackOfClip(id);
    const Clip* clip = track == nullptr ? nullptr : track->FindClip(id);
    if (clip == nullptr) continue;
    if (PlanBuilder::Holds(*clip, builder.Plan().cut) && (*track)->locked) {
      builder.Plan().lockedNamedTarget = true;
    }
    builder.Add(*clip, *track);
  }
  if (followLinks) builder.FollowLinks();
  return std::move(builder.Plan());
}

std::unique_ptr<crl::Command<Project>> AddEdit(std::uint64_t sequenceId, std::int64_t time,
                                               std::uint64_t trackId, bool allTracks,
                                               bool followLinks) {
  return std::make_unique<command_detail::SequenceEdit>(
      u"Add Edit", sequenceId,
      [=](Project& project, Sequence& sequence) {
        return Apply(project, sequence,
                     PlanAddEdit(sequence, time, trackId, allTracks, followLinks));
      },
      true);
}

std::unique_ptr<crl::Command<Project>> AddEditOnClips(std::uint64_t sequenceId, std::int64_t time,
                                                      std::vector<std::uint64_t> clipIds,
                                                      bool followLinks) {
  if (clipIds.empty()) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      u"Add Edit", sequenceId,
      [=, ids = std::move(clipIds)](Project& project, Sequence& sequence) {
        return Apply(project, sequence, PlanAddEditOnClips(sequence, time, ids, followLinks));
      },
      true);
}

}  // namespace rhv::project::commands
