#include <cstddef>
#include <unordered_map>

#include "project/sequences/sequence.h"
#include "project/sequences/sequence_track_order.h"

namespace rhv::project {

using sequence_detail::TrackGroups;

std::vector<std::uint64_t> Sequence::ClipsGroupedWith(std::uint64_t clipId) const {
  const Clip* clip = FindClip(clipId);
  if (!clip) return {};
  std::vector<std::uint64_t> grouped{clipId};
  const std::uint64_t link = clip->linkGroupId;
  const std::uint64_t group = clip->groupId;
  if (link == 0 && group == 0) return grouped;
  // One step only: a clip linked to a group member of this clip, but sharing neither id with
  // it, moves on its own.
  for (const Track* track : Tracks()) {
    for (const ClipHandle& other : *(*track)->clips) {
      if (other->id == clipId) continue;
      if ((link != 0 && other->linkGroupId == link) || (group != 0 && other->groupId == group)) {
        grouped.push_back(other->id);
      }
    }
  }
  return grouped;
}

void Sequence::PruneClipGroups() {
  std::unordered_map<std::uint64_t, std::size_t> groupCounts;
  std::unordered_map<std::uint64_t, std::size_t> linkCounts;
  for (const auto* group : TrackGroups(*data_)) {
    for (const Track& track : *group) {
      for (const ClipHandle& clip : *track->clips) {
        if (clip->groupId != 0) ++groupCounts[clip->groupId];
        if (clip->linkGroupId != 0) ++linkCounts[clip->linkGroupId];
      }
    }
  }
  // The record becomes private whether or not a clip changes, so that callers comparing
  // records see the same thing either way.
  Data& data = Detach();
  if (groupCounts.empty() && linkCounts.empty()) return;
  const auto lone = [](const std::unordered_map<std::uint64_t, std::size_t>& counts,
                       std::uint64_t id) { return id != 0 && counts.at(id) < 2; };

  std::vector<std::size_t> positions;
  for (auto* group : TrackGroups(data)) {
    for (Track& track : *group) {
      positions.clear();
      const ClipList& clips = *track->clips;
      for (std::size_t i = 0; i < clips.size(); ++i) {
        if (lone(groupCounts, clips[i]->groupId) || lone(linkCounts, clips[i]->linkGroupId)) {
          positions.push_back(i);
        }
      }
      // Only these clips are copied; the rest of the track stays shared with any snapshot.
      for (const std::size_t position : positions) {
        Clip& clip = track.MutableClipAt(position);
        if (lone(groupCounts, clip.groupId)) clip.groupId = 0;
        if (lone(linkCounts, clip.linkGroupId)) clip.linkGroupId = 0;
      }
    }
  }
}

}  // namespace rhv::project
