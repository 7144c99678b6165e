#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "project/commands/trim/trim_clips.h"
#include "project/commands/undo_stack.h"
#include "project/model/project.h"

namespace rhv::project::commands {
namespace {

constexpr std::int64_t kFrame = 254016000000 / 25;
constexpr int kTracks = 20;
constexpr int kClipsPerTrack = 500;  // 10,000 clips in all

// One sequence of 20 sync-locked video tracks, each a row of 500 touching one-second clips cut
// from the middle of a long file, so every clip has source to spare at both ends.
struct RippleProject {
  Project project;
  std::uint64_t sequenceId = 0;
  std::vector<std::uint64_t> editedRow;  // the clips of the middle track, in order

  RippleProject() {
    MediaItem item;
    item.path = u"/footage/a.mov";
    item.duration = kFrame * 25 * 100000;
    item.videoStreams = 1;
    const std::uint64_t media = project.AddMedia(item, 0).id;
    sequenceId =
        project.AddSequence(u"S", {25, 1}, 1920, 1080, 48000, SequenceKind::Timeline, 0)->id;
    Sequence& sequence = *project.MutableSequence(sequenceId);
    while (static_cast<int>(sequence->videoTracks.size()) < kTracks)
      sequence.AddVideoTrack(project.NextId(), u"V");
    int row = 0;
    for (Track& track : sequence.MutableTracksOfKind(TrackKind::Video)) {
      for (int c = 0; c < kClipsPerTrack; ++c) {
        Clip clip;
        clip.id = project.NextId();
        clip.sourceId = media;
        clip.sourceIn = kFrame * 25 * 1000;
        clip.sourceOut = clip.sourceIn + kFrame * 25;
        clip.timelineStart = kFrame * 25 * c;
        clip.timelineDuration = kFrame * 25;
        track.AppendClip(clip);
        if (row == kTracks / 2) editedRow.push_back(clip.id);
      }
      track.RebuildClipIndex();
      ++row;
    }
  }
};

RippleProject& Shared() {
  static RippleProject project;
  return project;
}

// A ripple trim of the tail of the clip at the given place in its row, one frame longer, with
// every track following, then its undo. The later the clip, the fewer clips move.
void BM_RippleTrimAndUndo(benchmark::State& state) {
  RippleProject& edited = Shared();
  UndoStack stack(200);
  const auto index = static_cast<std::size_t>(state.range(0));
  const std::uint64_t clipId = edited.editedRow[index];
  const std::int64_t end = kFrame * 25 * static_cast<std::int64_t>(index + 1);
  for (auto _ : state) {
    auto trim = TrimClip(edited.sequenceId, clipId, TrimEdge::Tail, end + kFrame, true);
    if (stack.Push(edited.project, std::make_unique<UndoStack::TrackedCommand>(
                                       std::move(trim), stack)) != crl::kCommandApplied) {
      state.SkipWithError("trim refused");
      break;
    }
    stack.Undo(edited.project);
  }
  state.counters["moved"] = static_cast<double>(kTracks * (kClipsPerTrack - 1 - index));
}
BENCHMARK(BM_RippleTrimAndUndo)
    ->Arg(kClipsPerTrack - 1)
    ->Arg(kClipsPerTrack * 9 / 10)
    ->Arg(kClipsPerTrack / 2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rhv::project::commands

BENCHMARK_MAIN();
