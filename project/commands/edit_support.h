#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "project/model/project.h"
#include "project/commands/edits.h"

// Helpers shared by the edit commands of this folder; not part of the public interface.
namespace rhv::project::command_detail {

// Installs a snapshot as the live project. The id counter keeps the larger of the two values,
// so ids handed out by an undone edit are never issued again; the file bookkeeping (path, disk
// fingerprint, and the name unless the edit itself renamed the project) stays that of the live
// project, since it describes the file on disk rather than the document's history.
void InstallSnapshot(Project& live, const Project& target, const Project& other);

// Undo and redo of a whole-project edit: InstallSnapshot plus the carried view and media state.
void SwapProject(Project& live, const Project& target, const Project& other);

// Puts back the project as it was before a failed first run, keeping the larger id counter.
void RestoreProject(Project& live, const Project& before);

// Whether every clip with a source names one that exists and no sequence contains itself,
// misses a nested sequence or nests deeper than allowed, as far as a sequence edit from
// `before` to `after` of sequence `sequenceId` can have changed it.
bool SequenceEditKeepsProjectSound(const Project& before, const Project& after,
                                   std::uint64_t sequenceId, const SequenceSnapshot& snapshot);

// The project-level source and nesting checks over the whole project.
bool ProjectSourcesAndNestingSound(const Project& project);

// The track with the id in the list, looked for at the index first: track lists rarely change
// order between two states of a sequence, so the search is the exception. Null when absent.
inline const Track* FindTrackNear(const std::vector<Track>& list, std::size_t index,
                                  std::uint64_t id) {
  if (index < list.size() && list[index]->id == id) return &list[index];
  for (const Track& track : list) {
    if (track->id == id) return &track;
  }
  return nullptr;
}

// The active track of a kind: 0 video, 1 transcript, 2 audio, as the edits walk them.
inline std::uint64_t& ActiveOf(SequenceActiveTracks& active, std::size_t kind) {
  return kind == 0 ? active.video : kind == 1 ? active.transcript : active.audio;
}
inline std::uint64_t ActiveOf(const SequenceActiveTracks& active, std::size_t kind) {
  return ActiveOf(const_cast<SequenceActiveTracks&>(active), kind);
}

}  // namespace rhv::project::command_detail
