#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rhv::app {

// One clip's Auto Balance measurement, as it is written into its colour grade.
struct AutoBalanceEntry {
  std::uint64_t clipId = 0;
  std::u16string name;
  double temperature = 0.0;
  double tint = 0.0;
  double exposure = 0.0;
  double contrast = 0.0;
};

// What the current or last Auto Balance run came to. Successes wait in `pending` until the
// queue is idle, so that all clips of a run are written in one undo step or not at all.
struct AutoBalanceRunState {
  bool finished = false;
  // A result of another project or a canceled one: the run writes nothing.
  bool stale = false;
  bool nothingChanged = false;
  std::int32_t applied = 0;
  std::int32_t failures = 0;
  std::u16string firstFailure;
  std::vector<AutoBalanceEntry> pending;
  std::vector<AutoBalanceEntry> appliedEntries;
  std::u16string lastStatus;
  std::uint64_t sequenceId = 0;
  // The playhead when the run started on the active sequence, else 0: where keys are set.
  std::int64_t time = 0;
};

// A stabilize analysis the user stopped; it lapses when the item's file changes.
struct StoppedStabilizeAnalysis {
  std::uint64_t mediaId = 0;
  std::u16string path;
};

}  // namespace rhv::app
