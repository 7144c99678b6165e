#include <array>
#include <unordered_set>
#include <vector>

#include "project/commands/edit_support.h"

namespace rhv::project::command_detail {
namespace {

// A clip's source must exist: media for video clips, media or another sequence for audio
// clips, another sequence for nested clips. Clips of other kinds are not tested here.
bool SourceExists(const Project& project, std::uint64_t ownSequenceId, const Clip& clip) {
  if (clip.sourceId == 0) return true;
  const std::int32_t kind = static_cast<std::int32_t>(clip.kind);
  const bool video = kind < 1 || kind > 11;
  if (video) return project.FindMedia(clip.sourceId) != nullptr;
  if (clip.kind == ClipKind::Audio) {
    if (project.FindMedia(clip.sourceId) != nullptr) return true;
    return clip.sourceId != ownSequenceId && project.FindSequence(clip.sourceId) != nullptr;
  }
  if (clip.kind == ClipKind::Nested) {
    return clip.sourceId != ownSequenceId && project.FindSequence(clip.sourceId) != nullptr;
  }
  return true;
}

// The sequence a clip nests, or 0.
std::uint64_t NestedChild(const Project& project, const Clip& clip) {
  if (clip.sourceId == 0) return 0;
  if (clip.kind == ClipKind::Nested) return clip.sourceId;
  if (clip.kind == ClipKind::Audio && project.FindSequence(clip.sourceId) != nullptr) {
    return clip.sourceId;
  }
  return 0;
}

const Track* FindTrackIn(const std::vector<Track>& list, std::size_t index, std::uint64_t id) {
  if (index < list.size() && list[index]->id == id) return &list[index];
  for (const Track& track : list) {
    if (track->id == id) return &track;
  }
  return nullptr;
}

// Only the edited sequence changed, and of it only the clips that are no longer the records
// the snapshot holds: the others were sound before and stay sound, so only the changed clips are
// read, and the nesting search runs only when they nest a sequence that the changed tracks did
// not nest before.
bool EditedSequenceSound(const Project& before, const Project& after, const Sequence& sequence,
                         const SequenceSnapshot& snapshot) {
  const std::array<const std::vector<Track>*, 3> now = {
      &sequence->videoTracks, &sequence->transcriptTracks, &sequence->audioTracks};
  const std::array<const std::vector<Track>*, 3> then = {
      &snapshot.videoTracks, &snapshot.transcriptTracks, &snapshot.audioTracks};
  std::unordered_set<std::uint64_t> childrenAfter;
  std::vector<const Track*> changedBefore;
  for (std::size_t kind = 0; kind < 3; ++kind) {
    for (std::size_t i = 0; i < now[kind]->size(); ++i) {
      const Track& track = (*now[kind])[i];
      const Track* old = FindTrackIn(*then[kind], i, track->id);
      if (old != nullptr && (*old)->clips == track->clips) continue;
      const ClipList& clips = *track->clips;
      const ClipListChange change =
          old != nullptr ? CompareClipLists(*(*old)->clips, clips) : ClipListChange{};
      for (std::size_t c = change.prefix; c < clips.size() - change.suffix; ++c) {
        if (!SourceExists(after, sequence->id, *clips[c])) return false;
        if (const std::uint64_t child = NestedChild(after, *clips[c])) childrenAfter.insert(child);
      }
      if (old != nullptr) changedBefore.push_back(old);
    }
  }
  if (childrenAfter.empty()) return true;
  std::unordered_set<std::uint64_t> childrenBefore;
  for (const Track* old : changedBefore) {
    for (const ClipHandle& clip : *(*old)->clips) {
      if (const std::uint64_t child = NestedChild(before, *clip)) childrenBefore.insert(child);
    }
  }
  for (const std::uint64_t child : childrenAfter) {
    if (!childrenBefore.contains(child)) return after.NestingIsValid(0, 0);
  }
  return true;
}

}  // namespace

bool ProjectSourcesAndNestingSound(const Project& project) {
  for (const Sequence& sequence : project.sequences()) {
    for (const Track* track : sequence.Tracks()) {
      for (const ClipHandle& clip : *(*track)->clips) {
        if (!SourceExists(project, sequence->id, *clip)) return false;
      }
    }
  }
  return project.NestingIsValid(0, 0);
}

bool SequenceEditKeepsProjectSound(const Project& before, const Project& after,
                                   std::uint64_t sequenceId, const SequenceSnapshot& snapshot) {
  // A mutator may touch more than its sequence; then everything is checked.
  bool onlyThisSequence =
      &before.media() == &after.media() && before.sequences().size() == after.sequences().size();
  const Sequence* edited = nullptr;
  for (std::size_t i = 0; onlyThisSequence && i < after.sequences().size(); ++i) {
    const Sequence& now = after.sequences()[i];
    const Sequence& then = before.sequences()[i];
    if (now->id == sequenceId && then->id == sequenceId) {
      edited = &now;
    } else if (!now.SharesDataWith(then)) {
      onlyThisSequence = false;
    }
  }
  if (!onlyThisSequence || edited == nullptr) return ProjectSourcesAndNestingSound(after);
  return EditedSequenceSound(before, after, *edited, snapshot);
}

}  // namespace rhv::project::command_detail
