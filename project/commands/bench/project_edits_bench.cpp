#include <benchmark/benchmark.h>

#include <memory>

#include "project/model/project.h"
#include "project/commands/edits.h"
#include "project/commands/undo_stack.h"

namespace rhv::project {
namespace {

constexpr std::int64_t kFrame = 254016000000 / 25;

// 50 sequences of 20 video tracks holding 500 one-second clips each.
struct BigProject {
  Project project;
  std::uint64_t sequenceId = 0;
  std::uint64_t clipId = 0;

  BigProject() {
    MediaItem item;
    item.path = u"/footage/a.mov";
    item.duration = kFrame * 25 * 1000;
    item.videoStreams = 1;
    const std::uint64_t media = project.AddMedia(item, 0).id;
    for (int s = 0; s < 50; ++s) {
      const std::uint64_t id =
          project.AddSequence(u"S", {25, 1}, 1920, 1080, 48000, SequenceKind::Timeline, 0)->id;
      Sequence& sequence = *project.MutableSequence(id);
      while (sequence->videoTracks.size() < 20)
        sequence.AddVideoTrack(project.NextId(), u"V");
      for (Track& track : sequence.MutableTracksOfKind(TrackKind::Video)) {
        for (int c = 0; c < 500; ++c) {
          Clip clip;
          clip.id = project.NextId();
          clip.sourceId = media;
          clip.sourceOut = kFrame * 25;
          clip.timelineStart = kFrame * 25 * c;
          clip.timelineDuration = kFrame * 25;
          track.AppendClip(clip);
        }
        track.RebuildClipIndex();
      }
      sequenceId = id;
    }
    clipId = (*(*project.FindSequence(sequenceId))->videoTracks[10]->clips)[250]->id;
  }
};

BigProject& Shared() {
  static BigProject big;
  return big;
}

void BM_Snapshot(benchmark::State& state) {
  BigProject& big = Shared();
  for (auto _ : state) {
    Project copy = big.project;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_Snapshot);

void BM_SingleClipEditAndUndo(benchmark::State& state) {
  BigProject& big = Shared();
  UndoStack stack(200);
  const std::uint64_t clipId = big.clipId;
  bool enabled = false;
  for (auto _ : state) {
    auto edit = std::make_unique<command_detail::SequenceEdit>(
        u"Enable", big.sequenceId,
        [clipId, enabled](Project&, Sequence& sequence) {
          sequence.MutableClip(clipId)->enabled = enabled;
          return command_detail::EditResult::Applied;
        },
        true);
    enabled = !enabled;
    if (stack.Push(big.project,
                   std::make_unique<UndoStack::TrackedCommand>(std::move(edit), stack)) != 0) {
      state.SkipWithError("edit refused");
      break;
    }
    stack.Undo(big.project);
  }
}
BENCHMARK(BM_SingleClipEditAndUndo)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rhv::project

BENCHMARK_MAIN();
