#include <algorithm>
#include <array>
#include <utility>

#include "project/commands/edit_support.h"

namespace rhv::project::command_detail {

void InstallSnapshot(Project& live, const Project& target, const Project& other) {
  const Project current = live;
  live = target;
  live.Detach();
  live.AdoptId(std::max(target->lastIssuedId, current->lastIssuedId));
  // A Save As after the edit wrote another file; going back in the history must not send the
  // next Save to the file the project came from.
  if (live->filePath != current->filePath) live.SetPath(current->filePath);
  if (!(live->diskFingerprint == current->diskFingerprint)) {
    live.SetDiskFingerprint(current->diskFingerprint);
  }
  if (target->name == other->name && current->name != target->name) {
    live.SetName(current->name);
  }
}

void SwapProject(Project& live, const Project& target, const Project& other) {
  const Project current = live;
  InstallSnapshot(live, target, other);
  CarrySequenceViewState(live, other, current);
  CarryMediaState(live, other, current);
}

void RestoreProject(Project& live, const Project& before) {
  const std::uint64_t issued = live->lastIssuedId;
  live = before;
  // Ids a refused mutator took are not handed out again either.
  if (issued > live->lastIssuedId) live.AdoptId(issued);
}

}  // namespace rhv::project::command_detail
