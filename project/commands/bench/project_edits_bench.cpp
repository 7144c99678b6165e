#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "project/commands/edits.h"
#include "project/commands/undo_stack.h"
#include "project/model/project.h"
#include "project/testing/clip_grid_project.h"

namespace rhv::project {
namespace {

using testing::ClipGridProject;

// The two sizes compared: a small project, and one with ten times the sequences and the clips
// on each track and five times the tracks.
ClipGridProject& Shared(std::int64_t size) {
  static ClipGridProject small(5, 4, 50);
  static ClipGridProject large(50, 20, 500);
  return size == 0 ? small : large;
}

void BM_Snapshot(benchmark::State& state) {
  ClipGridProject& edited = Shared(state.range(0));
  for (auto _ : state) {
    Project copy = edited.project;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_Snapshot)->Arg(0)->Arg(1);

// One undoable edit of one clip, then its undo, as a user toggling a clip does.
void BM_SingleClipEditAndUndo(benchmark::State& state) {
  ClipGridProject& edited = Shared(state.range(0));
  UndoStack stack(200);
  const std::uint64_t clipId = edited.clipId;
  bool enabled = false;
  for (auto _ : state) {
    auto edit = std::make_unique<command_detail::SequenceEdit>(
        u"Enable", edited.sequenceId,
        [clipId, enabled](Project&, Sequence& sequence) {
          sequence.MutableClip(clipId)->enabled = enabled;
          return command_detail::EditResult::Applied;
        },
        true);
    enabled = !enabled;
    if (stack.Push(edited.project,
                   std::make_unique<UndoStack::TrackedCommand>(std::move(edit), stack)) != 0) {
      state.SkipWithError("edit refused");
      break;
    }
    stack.Undo(edited.project);
  }
}
BENCHMARK(BM_SingleClipEditAndUndo)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The console report, plus a last line that sets the two sizes of the edit side by side.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions the mean stands for the runs.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
      times_[run.run_name.str()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
  }

  void PrintRatio() const {
    const auto small = times_.find("BM_SingleClipEditAndUndo/0");
    const auto large = times_.find("BM_SingleClipEditAndUndo/1");
    if (small == times_.end() || large == times_.end()) return;
    const auto [smallReal, smallCpu] = small->second;
    const auto [largeReal, largeCpu] = large->second;
    if (smallReal <= 0 || smallCpu <= 0) return;
    std::printf(
        "single-clip edit and undo, 5x4x50 against 50x20x500: real %.2f us and %.2f us, ratio "
        "%.2f; CPU %.2f us and %.2f us, ratio %.2f\n",
        smallReal, largeReal, largeReal / smallReal, smallCpu, largeCpu, largeCpu / smallCpu);
  }

 private:
  std::map<std::string, std::pair<double, double>> times_;  // real and CPU time
};

}  // namespace
}  // namespace rhv::project

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  rhv::project::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
