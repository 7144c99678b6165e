#include "project/commands/timeline/story_reorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::FrameSpan;
using testing::kFrame;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;

using Spans = std::vector<Span>;

// An Easy Sequence. V1, the cards: the fixture's clip `a` 0-100, `b` 100-150, `c` 150-200.
// A1: `soundA` 0-100 linked to `a`, `soundB` 100-150 linked to `b`.
struct StoryProject : TimelineProject {
  std::uint64_t b = 0;
  std::uint64_t c = 0;
  std::uint64_t soundA = 0;
  std::uint64_t soundB = 0;

  StoryProject() {
    project.MutableSequence(sequenceId)->Detach().kind = SequenceKind::Easy;
    b = Place(videoTrackId, ClipKind::Video, 100, 50, avMediaId, 200);
    c = Place(videoTrackId, ClipKind::Video, 150, 50, avMediaId, 400);
    soundA = Place(audioTrackId, ClipKind::Audio, 0, 100);
    soundB = Place(audioTrackId, ClipKind::Audio, 100, 50, avMediaId, 200);
    for (const auto& [id, link] : {std::pair{clipId, 900}, std::pair{soundA, 900},
                                   std::pair{b, 901}, std::pair{soundB, 901}}) {
      Modify(id,
             [link = link](Clip& clip) { clip.linkGroupId = static_cast<std::uint64_t>(link); });
    }
    project.AdoptId(901);
  }
};

const auto kBoth = [](const auto& d) {
  return std::tuple{d.ClipIds(d.videoTrackId), d.Spans(d.videoTrackId), d.ClipIds(d.audioTrackId),
                    d.Spans(d.audioTrackId)};
};

using Ids = std::vector<std::uint64_t>;

const EditCase<StoryProject> kCases[] = {
    {"the first card after the last: the others close up and it lands at their end",
     [](auto& d) { return ReorderStoryClip(d.sequenceId, d.clipId, 0); },
     Applies{kBoth,
             [] {
               StoryProject d;
               return std::tuple{Ids{d.b, d.c, d.clipId},
                                 Spans{FrameSpan(0, 50), FrameSpan(50, 50), FrameSpan(100, 100)},
                                 Ids{d.soundB, d.soundA},
                                 Spans{FrameSpan(0, 50), FrameSpan(100, 100)}};
             }()}},
    {"the last card before the first",
     [](auto& d) { return ReorderStoryClip(d.sequenceId, d.c, d.clipId); },
     Applies{[](const auto& d) {
               return std::pair{d.ClipIds(d.videoTrackId), d.Spans(d.videoTrackId)};
             },
             [] {
               StoryProject d;
               return std::pair{Ids{d.c, d.clipId, d.b},
                                Spans{FrameSpan(0, 50), FrameSpan(50, 100), FrameSpan(150, 50)}};
             }()}},
    {"a card before the card that already follows it",
     [](auto& d) { return ReorderStoryClip(d.sequenceId, d.b, d.c); }, ChangesNothing{}},
    {"a card whose linked sound starts a frame later",
     [](auto& d) {
       d.Modify(d.soundB, [](Clip& clip) {
         clip.timelineStart += kFrame;
         clip.timelineDuration -= kFrame;
         clip.sourceIn += kFrame;
       });
       return ReorderStoryClip(d.sequenceId, d.b, 0);
     },
     Refuses{}},
    {"a card whose linked sound is on a locked track",
     [](auto& d) {
       d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; });
       return ReorderStoryClip(d.sequenceId, d.b, 0);
     },
     Refuses{}},
    {"a sequence that is not an Easy Sequence",
     [](auto& d) {
       d.project.MutableSequence(d.sequenceId)->Detach().kind = SequenceKind::Timeline;
       d.project.SetModified(false);
       return ReorderStoryClip(d.sequenceId, d.b, 0);
     },
     Refuses{}},
    {"a card placed before a clip of another track",
     [](auto& d) { return ReorderStoryClip(d.sequenceId, d.c, d.soundA); }, Refuses{}},
};

TEST(ReorderStoryClipTest, Reorders) {
  CheckEdits(kCases);
}

TEST(ReorderStoryClipTest, NoCommandForNoCardOrItself) {
  EXPECT_EQ(ReorderStoryClip(1, 0, 5), nullptr);
  EXPECT_EQ(ReorderStoryClip(1, 5, 5), nullptr);
  EXPECT_EQ(ReorderStoryClip(1, 5, 0)->Label(), u"Reorder Clip");
}

}  // namespace
}  // namespace rhv::project::commands
