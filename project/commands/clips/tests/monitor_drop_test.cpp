#include "project/commands/clips/monitor_drop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::FrameSpan;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;

// V1: the fixture's clip 0-100 (picture only) and `linked` 200-260 of the interview, linked to
// `partner` on A1 at 200-260. A1 also holds `sound` 120-180. A still image waits in the project.
struct DropProject : TimelineProject {
  std::uint64_t linked = 0;
  std::uint64_t partner = 0;
  std::uint64_t stillId = 0;

  DropProject() {
    linked = Place(videoTrackId, ClipKind::Video, 200, 60);
    partner = Place(audioTrackId, ClipKind::Audio, 200, 60);
    Place(audioTrackId, ClipKind::Audio, 120, 60);
    Modify(linked, [](Clip& clip) { clip.linkGroupId = 950; });
    Modify(partner, [](Clip& clip) { clip.linkGroupId = 950; });
    project.AdoptId(950);
    MediaItem still;
    still.path = u"/photos/still.png";
    still.duration = Frames(10);
    still.videoStreams = 1;
    still.stillImage = true;
    stillId = project.AddMedia(still, 0).id;
    project.SetModified(false);
  }
};

// 20 frames of the interview (picture and sound) dropped at the frame.
ProgramDropRequest Twenty(const DropProject& d, std::int64_t frame) {
  ProgramDropRequest request;
  request.mediaIds = {d.avMediaId};
  request.sourceIn = 0;
  request.sourceOut = Frames(20);
  request.time = Frames(frame);
  return request;
}

std::unique_ptr<crl::Command<Project>> Drop(const DropProject& d, ProgramDropRequest request,
                                            ProgramDropMode mode) {
  return ProgramMonitorDrop(d.sequenceId, std::move(request), mode);
}

const auto kV1 = [](const auto& d) { return d.Spans(d.videoTrackId); };

const EditCase<DropProject> kMonitorDropCases[] = {
    {"insert before the clip under the playhead",
     [](auto& d) { return Drop(d, Twenty(d, 50), ProgramDropMode::InsertBefore); },
     Applies{kV1, std::vector<Span>{FrameSpan(0, 20), FrameSpan(20, 100), FrameSpan(220, 60)}}},
    {"insert before with nothing under the playhead inserts there",
     [](auto& d) { return Drop(d, Twenty(d, 110), ProgramDropMode::InsertBefore); },
     Applies{kV1, std::vector<Span>{FrameSpan(0, 100), FrameSpan(110, 20), FrameSpan(220, 60)}}},
    {"insert after the sound clip under the playhead when the picture track has a gap there",
     [](auto& d) { return Drop(d, Twenty(d, 150), ProgramDropMode::InsertAfter); },
     Applies{kV1, std::vector<Span>{FrameSpan(0, 100), FrameSpan(180, 20), FrameSpan(220, 60)}}},
    {"overlay on a new track where the picture track is busy",
     [](auto& d) {
       ProgramDropRequest request = Twenty(d, 50);
       request.videoOnly = true;
       return Drop(d, request, ProgramDropMode::Overlay);
     },
     Applies{[](const auto& d) {
               return std::pair{d.NameAt(TrackKind::Video, 1), d.SpansAt(TrackKind::Video, 1)};
             },
             std::pair{std::u16string(u"V2"), std::vector<Span>{FrameSpan(50, 20)}}}},
    {"replace a selected clip and its linked sound, keeping their place",
     [](auto& d) {
       ProgramDropRequest request = Twenty(d, 0);
       request.selectedClipIds = {d.linked};
       return Drop(d, request, ProgramDropMode::Replace);
     },
     Applies{[](const auto& d) {
               const Clip& video = d.ClipAt(d.videoTrackId, 1);
               const Clip& audio = d.LastClipOf(d.audioTrackId);
               return std::tuple{d.SpanOf(video.id), d.SpanOf(audio.id),
                                 video.id != d.linked && audio.id != d.partner,
                                 video.linkGroupId == audio.linkGroupId};
             },
             std::tuple{FrameSpan(200, 60), FrameSpan(200, 60), true, true}}},
    {"replace with too little source after the in point",
     [](auto& d) {
       ProgramDropRequest request;
       request.mediaIds = {d.mediaId};
       request.sourceIn = Frames(950);
       request.selectedClipIds = {d.clipId};
       return Drop(d, request, ProgramDropMode::Replace);
     },
     Refuses{}},
    {"replace with a still ignores its length",
     [](auto& d) {
       ProgramDropRequest request;
       request.mediaIds = {d.stillId};
       request.selectedClipIds = {d.clipId};
       return Drop(d, request, ProgramDropMode::Replace);
     },
     Applies{[](const auto& d) {
               const Clip& clip = d.ClipAt(d.videoTrackId, 0);
               return std::pair{clip.sourceId == d.stillId, d.SpanOf(clip.id)};
             },
             std::pair{true, FrameSpan(0, 100)}}},
    {"sound only from media without sound",
     [](auto& d) {
       ProgramDropRequest request;
       request.mediaIds = {d.mediaId};
       request.audioOnly = true;
       return Drop(d, request, ProgramDropMode::Overwrite);
     },
     Refuses{}},
    {"no targeted picture track places only the sound",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.targeted = false; });
       return Drop(d, Twenty(d, 100), ProgramDropMode::Overwrite);
     },
     Applies{[](const auto& d) {
               return std::pair{d.Spans(d.videoTrackId).size(), d.Spans(d.audioTrackId)};
             },
             std::pair{std::size_t{2}, std::vector<Span>{FrameSpan(100, 20), FrameSpan(120, 60),
                                                         FrameSpan(200, 60)}}}},
};

TEST(MonitorDropTest, Edits) {
  CheckEdits(kMonitorDropCases);
}

TEST(MonitorDropTest, CommandsAndLabels) {
  EXPECT_EQ(ProgramMonitorDrop(1, {}, ProgramDropMode::Insert), nullptr);
  ProgramDropRequest both;
  both.mediaIds = {1};
  both.videoOnly = both.audioOnly = true;
  EXPECT_EQ(ProgramMonitorDrop(1, both, ProgramDropMode::Insert), nullptr);
  ProgramDropRequest one;
  one.mediaIds = {1};
  EXPECT_EQ(ProgramMonitorDrop(1, one, ProgramDropMode::InsertAfter)->Label(), u"Insert After");
  EXPECT_EQ(ProgramMonitorDrop(1, one, static_cast<ProgramDropMode>(42))->Label(), u"Overwrite");
}

}  // namespace
}  // namespace rhv::project::commands
