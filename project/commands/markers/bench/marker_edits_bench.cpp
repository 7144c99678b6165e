#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "project/commands/markers/marker_edits.h"
#include "project/commands/undo_stack.h"
#include "project/model/project.h"

namespace rhv::project::commands {
namespace {

constexpr std::int64_t kFrame = 254016000000 / 25;
constexpr int kMarkers = 10000;

// One sequence with 10,000 named editorial markers, one every other frame.
struct MarkerProject {
  Project project;
  std::uint64_t sequenceId = 0;
  std::uint64_t middle = 0;

  MarkerProject() {
    sequenceId =
        project.AddSequence(u"S", {25, 1}, 1920, 1080, 48000, SequenceKind::Timeline, 0)->id;
    std::vector<Marker>& markers = project.MutableSequence(sequenceId)->MutableMarkers();
    for (int i = 0; i < kMarkers; ++i) {
      Marker marker;
      marker.id = project.NextId();
      marker.time = kFrame * 2 * i;
      marker.name = u"Marker " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
      markers.push_back(std::move(marker));
      if (i == kMarkers / 2) middle = markers.back().id;
    }
  }
};

void Run(benchmark::State& state, MarkerProject& edited,
         const std::function<std::unique_ptr<crl::Command<Project>>()>& make) {
  UndoStack stack(200);
  for (auto _ : state) {
    if (stack.Push(edited.project, std::make_unique<UndoStack::TrackedCommand>(make(), stack)) !=
        crl::kCommandApplied) {
      state.SkipWithError("edit refused");
      break;
    }
    stack.Undo(edited.project);
  }
}

// Moving the middle marker to the far end of the list, then its undo.
void BM_MoveMarkerAndUndo(benchmark::State& state) {
  MarkerProject edited;
  Run(state, edited,
      [&] { return MoveMarker(edited.sequenceId, edited.middle, kFrame * (2 * kMarkers + 1)); });
}
BENCHMARK(BM_MoveMarkerAndUndo)->Unit(benchmark::kMicrosecond);

// Adding one marker between two others, then its undo.
void BM_AddMarkerAndUndo(benchmark::State& state) {
  MarkerProject edited;
  Marker marker;
  marker.time = kFrame * (kMarkers + 1);
  Run(state, edited, [&] { return AddMarker(edited.sequenceId, marker); });
}
BENCHMARK(BM_AddMarkerAndUndo)->Unit(benchmark::kMicrosecond);

// Renaming the middle marker, then its undo.
void BM_SetMarkerDetailsAndUndo(benchmark::State& state) {
  MarkerProject edited;
  Run(state, edited, [&] {
    return SetMarkerDetails(edited.sequenceId, edited.middle, u"Renamed", u"", 1, std::nullopt);
  });
}
BENCHMARK(BM_SetMarkerDetailsAndUndo)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rhv::project::commands

BENCHMARK_MAIN();
