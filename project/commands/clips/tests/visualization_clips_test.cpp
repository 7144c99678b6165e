#include "project/commands/clips/visualization_clips.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::CheckEdits;
using testing::EditCase;
using testing::FrameSpan;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;
using testing::WithHistory;

// V1: the fixture's picture clip 0-100. A1: `music` 0-100 and `song` 200-300 of the interview,
// grouped together (group 960). A2: `overlap` 50-150.
struct VisualProject : TimelineProject {
  std::uint64_t music = 0;
  std::uint64_t song = 0;
  std::uint64_t overlap = 0;

  VisualProject() {
    music = Place(audioTrackId, ClipKind::Audio, 0, 100);
    song = Place(audioTrackId, ClipKind::Audio, 200, 100);
    overlap = Place(AddTrack(TrackKind::Audio), ClipKind::Audio, 50, 100);
    Modify(music, [](Clip& clip) { clip.groupId = 960; });
    Modify(song, [](Clip& clip) { clip.groupId = 960; });
    project.AdoptId(960);
  }

  std::vector<std::vector<Span>> Above() const {
    std::vector<std::vector<Span>> rows;
    for (std::size_t i = 1; i < Seq()->videoTracks.size(); ++i)
      rows.push_back(SpansAt(TrackKind::Video, i));
    return rows;
  }
};

using Rows = std::vector<std::vector<Span>>;
const auto kAbove = [](const auto& d) { return d.Above(); };

VisualizationPlacement OnNewTracks() {
  VisualizationPlacement placement;
  placement.onNewTrack = true;
  placement.style = 2;
  return placement;
}

const EditCase<VisualProject> kVisualizationClipsCases[] = {
    {"clips apart share one new track",
     [](auto& d) {
       return AddVisualization(d.sequenceId, {d.music, d.song}, OnNewTracks());
     },
     Applies{kAbove, Rows{{FrameSpan(0, 100), FrameSpan(200, 100)}}}},
    {"overlapping clips get a new track each",
     [](auto& d) {
       return AddVisualization(d.sequenceId, {d.music, d.overlap}, OnNewTracks());
     },
     Applies{kAbove, Rows{{FrameSpan(0, 100)}, {FrameSpan(50, 100)}}}},
    {"a picture clip is passed over and the visualization goes above the picture",
     [](auto& d) {
       return AddVisualization(d.sequenceId, {d.clipId, d.music}, {});
     },
     Applies{kAbove, Rows{{FrameSpan(0, 100)}}}},
    {"an occupied destination refuses all",
     [](auto& d) {
       VisualizationPlacement placement;
       placement.trackId = d.videoTrackId;
       return AddVisualization(d.sequenceId, {d.song, d.music}, placement);
     },
     Refuses{}},
    {"an unlinked clip is linked to its visualization and keeps its group",
     [](auto& d) { return AddVisualization(d.sequenceId, {d.music}, OnNewTracks()); },
     Applies{[](const auto& d) {
               const Clip& audio = *d.FindClip(d.music);
               const std::uint64_t companion = LinkedVisualizationOf(d.Seq(), d.music);
               return std::tuple{
                   audio.groupId, companion != 0,
                   companion != 0 && d.FindClip(companion)->linkGroupId == audio.linkGroupId};
             },
             std::tuple{std::uint64_t{960}, true, true}}},
};

TEST(VisualizationClipsTest, Edits) {
  CheckEdits(kVisualizationClipsCases);
}

TEST(VisualizationClipsTest, AClipWithAVisualizationGetsNoSecond) {
  WithHistory<VisualProject> d;
  ASSERT_EQ(d.Execute(AddVisualization(d.sequenceId, {d.music}, OnNewTracks())),
            crl::kCommandApplied);
  EXPECT_TRUE(HasLinkedVisualization(d.Seq(), d.music));
  EXPECT_FALSE(HasLinkedVisualization(d.Seq(), d.song));
  EXPECT_EQ(d.Execute(AddVisualization(d.sequenceId, {d.music}, OnNewTracks())),
            crl::kCommandRefused);
  // One that reads another stream of the same file is not its companion.
  const std::uint64_t companion = LinkedVisualizationOf(d.Seq(), d.music);
  d.Modify(companion, [](Clip& clip) { clip.streamIndex = 1; });
  EXPECT_FALSE(HasLinkedVisualization(d.Seq(), d.music));
}

TEST(VisualizationClipsTest, Commands) {
  EXPECT_EQ(AddVisualization(0, {1}, {}), nullptr);
  EXPECT_EQ(AddVisualization(1, {}, {}), nullptr);
  EXPECT_EQ(AddVisualization(1, {2}, {})->Label(), u"Add Music Visualization");
}

}  // namespace
}  // namespace rhv::project::commands
