#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "project/commands/trim/slip_slide.h"
#include "project/commands/trim/trim_clips.h"
#include "project/commands/undo_stack.h"
#include "project/testing/clip_grid_project.h"

namespace rhv::project::commands {
namespace {

using testing::ClipGridProject;
using Grid = ClipGridProject;

// The two sizes compared, as the project edit benchmarks have them: a small project, and one
// with ten times the sequences and the clips on each track and five times the tracks. The edits
// below change one clip (and its neighbours), so their cost should hardly depend on the size.
ClipGridProject& GridOfSize(std::int64_t size) {
  static ClipGridProject small(5, 4, 50);
  static ClipGridProject large(50, 20, 500);
  return size == 0 ? small : large;
}

// Pushes the edit and undoes it, as a user trying an edit and taking it back does.
template <typename MakeEdit>
void EditAndUndo(benchmark::State& state, MakeEdit make) {
  ClipGridProject& grid = GridOfSize(state.range(0));
  UndoStack stack(200);
  for (auto _ : state) {
    if (stack.Push(grid.project, std::make_unique<UndoStack::TrackedCommand>(make(grid), stack)) !=
        crl::kCommandApplied) {
      state.SkipWithError("edit refused");
      break;
    }
    stack.Undo(grid.project);
  }
}

void BM_PlainTrimOfOneClip(benchmark::State& state) {
  EditAndUndo(state, [](const Grid& grid) {
    return TrimClip(grid.sequenceId, grid.clipId, TrimEdge::Tail,
                    grid.TimelineEndOf(grid.clipId) - Grid::kFrame, false);
  });
}
BENCHMARK(BM_PlainTrimOfOneClip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The last clip of its track a frame longer: a ripple that moves no other clip, so that what is
// measured is the edit itself (the cost of what a ripple moves is measured on its own).
void BM_RippleTrimOfOneClip(benchmark::State& state) {
  EditAndUndo(state, [](const Grid& grid) {
    return TrimClip(grid.sequenceId, grid.lastClipId, TrimEdge::Tail,
                    grid.TimelineEndOf(grid.lastClipId) + Grid::kFrame, true);
  });
}
BENCHMARK(BM_RippleTrimOfOneClip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SlipOfOneClip(benchmark::State& state) {
  EditAndUndo(state, [](const Grid& grid) {
    return SlipClipsByTimelineTicks(grid.sequenceId, {grid.clipId}, -Grid::kFrame);
  });
}
BENCHMARK(BM_SlipOfOneClip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SlideOfOneClip(benchmark::State& state) {
  EditAndUndo(state, [](const Grid& grid) {
    return SlideClips(grid.sequenceId, {grid.clipId}, Grid::kFrame);
  });
}
BENCHMARK(BM_SlideOfOneClip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rhv::project::commands
