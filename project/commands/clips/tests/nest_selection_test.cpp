#include "project/commands/clips/nest_selection.h"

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
using testing::Frames;
using testing::FrameSpan;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;

// V1: the fixture's clip 0-100 and `b` 100-150. V2 empty. V3: `c` 120-180, linked to `sound` on
// A1 at 120-180.
struct NestSelectionNestProject : TimelineProject {
  std::uint64_t b = 0;
  std::uint64_t c = 0;
  std::uint64_t sound = 0;

  NestSelectionNestProject() {
    b = Place(videoTrackId, ClipKind::Video, 100, 50);
    AddTrack(TrackKind::Video);
    c = Place(AddTrack(TrackKind::Video), ClipKind::Video, 120, 60);
    sound = Place(audioTrackId, ClipKind::Audio, 120, 60);
    Modify(c, [](Clip& clip) { clip.linkGroupId = 950; });
    Modify(sound, [](Clip& clip) { clip.linkGroupId = 950; });
    project.AdoptId(950);
  }

  // The newest sequence's video rows and audio rows.
  std::pair<std::vector<std::vector<Span>>, std::vector<std::vector<Span>>> Nested() const {
    const Sequence& nested = project.sequences().back();
    std::pair<std::vector<std::vector<Span>>, std::vector<std::vector<Span>>> rows;
    if (nested->id == sequenceId) return rows;
    for (const Track& track : nested->videoTracks) {
      rows.first.emplace_back();
      for (const ClipHandle& clip : *track->clips)
        rows.first.back().push_back({clip->timelineStart, clip->timelineDuration});
    }
    for (const Track& track : nested->audioTracks) {
      rows.second.emplace_back();
      for (const ClipHandle& clip : *track->clips)
        rows.second.back().push_back({clip->timelineStart, clip->timelineDuration});
    }
    return rows;
  }
};

using Rows = std::vector<std::vector<Span>>;

const EditCase<NestSelectionNestProject> kNestSelectionCases[] = {
    {"clips of V1 and V3 keep their rows and offsets; one nested clip and its sound replace them",
     [](auto& d) { return CreateNestedSequence(d.sequenceId, {d.b, d.c, d.sound}, u" Nest "); },
     Applies{[](const auto& d) {
               const Clip& host = d.ClipAt(d.videoTrackId, 1);
               const Clip& audio = d.ClipAt(d.audioTrackId, 0);
               return std::tuple{d.Nested(), d.Spans(d.videoTrackId), host.kind, host.name,
                                 d.SpanOf(audio.id), host.linkGroupId == audio.linkGroupId};
             },
             std::tuple{std::pair{Rows{{FrameSpan(0, 50)}, {}, {FrameSpan(20, 60)}},
                                  Rows{{FrameSpan(20, 60)}}},
                        std::vector<Span>{FrameSpan(0, 100), FrameSpan(100, 80)}, ClipKind::Nested,
                        std::u16string(u"Nest"), FrameSpan(100, 80), true}}},
    {"a linked pair nested together loses its link inside",
     [](auto& d) { return CreateNestedSequence(d.sequenceId, {d.c, d.sound}, u"Pair"); },
     Applies{[](const auto& d) {
               const Sequence& nested = d.project.sequences().back();
               std::vector<std::uint64_t> links;
               for (const Track* track : nested.Tracks())
                 for (const ClipHandle& clip : *(*track)->clips)
                   links.push_back(clip->linkGroupId);
               return links;
             },
             std::vector<std::uint64_t>{0, 0}}},
    {"a clip on a locked track",
     [](auto& d) {
       d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; });
       return CreateNestedSequence(d.sequenceId, {d.b, d.sound}, u"Nest");
     },
     Refuses{}},
    {"a clip that is not there",
     [](auto& d) { return CreateNestedSequence(d.sequenceId, {d.b, 4242}, u"Nest"); }, Refuses{}},
};

TEST(NestSelectionTest, Edits) {
  CheckEdits(kNestSelectionCases);
}

TEST(NestSelectionTest, Commands) {
  EXPECT_EQ(CreateNestedSequence(1, {2}, u"   "), nullptr);
  EXPECT_EQ(CreateNestedSequence(0, {2}, u"Nest"), nullptr);
  EXPECT_EQ(CreateNestedSequence(1, {}, u"Nest"), nullptr);
  EXPECT_EQ(CreateNestedSequence(1, {2, 0}, u"Nest"), nullptr);
  EXPECT_EQ(CreateNestedSequence(1, {2, 2}, u"Nest"), nullptr);
  EXPECT_EQ(CreateNestedSequence(1, {2}, u"Nest")->Label(), u"Nest Clips");
}

}  // namespace
}  // namespace rhv::project::commands
