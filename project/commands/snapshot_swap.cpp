#include <algorithm>
#include <array>
#include <utility>

#include "project/commands/edit_support.h"

namespace rhv::project::command_detail {

void InstallSnapshot(Project& live, const Project& target, const Project& other) {
  const Project current = live;
  live = target;
  live.Detach();
  live.AdoptId(std::max(target.data().lastIssuedId, current.data().lastIssuedId));
  // A Save As after the edit wrote another file; going back in the history must not send the
  // next Save to the file the project came from.
  if (live.data().filePath != current.data().filePath) live.SetPath(current.data().filePath);
  if (!(live.data().diskFingerprint == current.data().diskFingerprint)) {
    live.SetDiskFingerprint(current.data().diskFingerprint);
  }
  if (target.data().name == other.data().name && current.data().name != target.data().name) {
    live.SetName(current.data().name);
  }
}

void SwapProject(Project& live, const Project& target, const Project& other) {
  const Project current = live;
  InstallSnapshot(live, target, other);
  CarrySequenceViewState(live, other, current);
  CarryMediaState(live, other, current);
}

void RestoreProject(Project& live, const Project& before) {
  const std::uint64_t issued = live.data().lastIssuedId;
  live = before;
  // Ids a refused mutator took are not handed out again either.
  if (issued > live.data().lastIssuedId) live.AdoptId(issued);
}

}  // namespace rhv::project::command_detail
