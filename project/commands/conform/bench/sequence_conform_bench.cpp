#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/time/rational.h"
#include "project/commands/conform/sequence_conform.h"
#include "project/commands/edits.h"
#include "project/commands/undo_stack.h"
#include "project/model/project.h"

namespace rhv::project::commands {
namespace {

constexpr int kTracks = 10;
constexpr int kClipsPerTrack = 1000;  // 10,000 clips in all

// Ten video tracks of 1,000 touching one-second clips at 24 fps, each picture linked to a sound
// clip on its own audio track, and a marker on every tenth clip's start.
struct ConformProject {
  Project project;
  std::uint64_t sequenceId = 0;

  ConformProject() {
    MediaItem item;
    item.path = u"/footage/a.mov";
    item.duration = crl::kTicksPerSecond * 100000;
    item.videoStreams = 1;
    item.audioStreams = 1;
    const std::uint64_t media = project.AddMedia(item, 0).id;
    sequenceId =
        project.AddSequence(u"S", {24, 1}, 1920, 1080, 48000, SequenceKind::Timeline, 0)->id;
    Sequence& sequence = *project.MutableSequence(sequenceId);
    while (static_cast<int>(sequence->videoTracks.size()) < kTracks / 2)
      sequence.AddVideoTrack(project.NextId(), u"V");
    while (static_cast<int>(sequence->audioTracks.size()) < kTracks / 2)
      sequence.AddAudioTrack(project.NextId(), u"A");
    std::vector<Marker>& markers = sequence.MutableMarkers();
    for (TrackKind kind : {TrackKind::Video, TrackKind::Audio}) {
      for (Track& track : sequence.MutableTracksOfKind(kind)) {
        for (int c = 0; c < kClipsPerTrack; ++c) {
          Clip clip;
          clip.id = project.NextId();
          clip.kind = kind == TrackKind::Audio ? ClipKind::Audio : ClipKind::Video;
          clip.sourceId = media;
          clip.sourceOut = crl::kTicksPerSecond + crl::kTicksPerSecond / 24;
          clip.timelineStart = (crl::kTicksPerSecond + crl::kTicksPerSecond / 24) * c;
          clip.linkGroupId = 1000000 + static_cast<std::uint64_t>(c);
          clip.UpdateTimelineDuration({24, 1});
          track.AppendClip(clip);
          if (kind == TrackKind::Video && c % 10 == 0) {
            Marker marker;
            marker.id = project.NextId();
            marker.time = clip.timelineStart;
            markers.push_back(marker);
          }
        }
        track.RebuildClipIndex();
      }
    }
    std::sort(markers.begin(), markers.end(),
              [](const Marker& a, const Marker& b) { return a.time < b.time; });
  }
};

// Conforming the whole sequence to 25 fps inside one settings edit, then its undo.
void BM_ConformToFrameRateAndUndo(benchmark::State& state) {
  ConformProject edited;
  UndoStack stack(200);
  for (auto _ : state) {
    auto edit = std::make_unique<command_detail::ProjectEdit>(
        u"Change Sequence Settings",
        [id = edited.sequenceId](Project& project) {
          Sequence& sequence = *project.MutableSequence(id);
          sequence.Detach().settings.frameRate = {25, 1};
          ConformToFrameRate(sequence);
          return command_detail::EditResult::Applied;
        },
        true);
    if (stack.Push(edited.project, std::make_unique<UndoStack::TrackedCommand>(
                                       std::move(edit), stack)) != crl::kCommandApplied) {
      state.SkipWithError("conform refused");
      break;
    }
    stack.Undo(edited.project);
  }
}
BENCHMARK(BM_ConformToFrameRateAndUndo)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rhv::project::commands

BENCHMARK_MAIN();
