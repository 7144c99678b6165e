#include "project/commands/trim/slip_slide.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <tuple>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"
#include "platform/testing/int64_range.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::FrameSpan;
using testing::kFrame;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;

using Spans = std::vector<Span>;
using Source = std::pair<std::int64_t, std::int64_t>;

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

// V1 (frames of the 1000-frame interview): the fixture's clip 0-100 (frames 0-100 of its own
// file), `b` 100-150 (200-250), `c` 150-200 (10-60), a gap, `d` 300-350 (500-550). V2: `title`
// 0-50, a source without a length. A2, locked: `locked` 0-50.
struct SlipProject : TimelineProject {
  std::uint64_t b = 0;
  std::uint64_t c = 0;
  std::uint64_t d = 0;
  std::uint64_t title = 0;
  std::uint64_t locked = 0;

  SlipProject() {
    b = Place(videoTrackId, ClipKind::Video, 100, 50, avMediaId, 200);
    c = Place(videoTrackId, ClipKind::Video, 150, 50, avMediaId, 10);
    d = Place(videoTrackId, ClipKind::Video, 300, 50, avMediaId, 500);
    const std::uint64_t v2 = AddTrack(TrackKind::Video);
    title = Place(v2, ClipKind::Title, 0, 50, 0, 100);
    const std::uint64_t a2 = AddTrack(TrackKind::Audio);
    locked = Place(a2, ClipKind::Audio, 0, 50);
    SetTrack(a2, [](Track::Data& t) { t.locked = true; });
  }
};

Source Src(std::int64_t inFrame, std::int64_t outFrame) {
  return {Frames(inFrame), Frames(outFrame)};
}

const auto kSourcesBC = [](const auto& d) { return std::tuple{d.SourceOf(d.b), d.SourceOf(d.c)}; };

const EditCase<SlipProject> kSlips[] = {
    {"two clips slip by what the one with the shorter head handle allows",
     [](auto& d) {
       return SlipClipsByTimelineTicks(d.sequenceId, {d.b, d.c}, Frames(20));
     },
     Applies{kSourcesBC, std::tuple{Src(190, 240), Src(0, 50)}}},
    {"the picture dragged left shows later material",
     [](auto& d) { return SlipClipsByTimelineTicks(d.sequenceId, {d.b}, -Frames(1)); },
     Applies{[](const auto& d) {
               return std::tuple{d.SourceOf(d.b), d.SpanOf(d.b)};
             },
             std::tuple{Src(201, 251), FrameSpan(100, 50)}}},
    {"a reversed clip dragged right shows later material",
     [](auto& d) {
       d.Modify(d.b, [](Clip& clip) { clip.speed.reverse = true; });
       return SlipClipsByTimelineTicks(d.sequenceId, {d.b}, Frames(1));
     },
     Applies{[](const auto& d) { return d.SourceOf(d.b); }, Src(201, 251)}},
    {"a cycling animated image slips as a forward clip",
     [](auto& d) {
       d.Modify(d.b, [](Clip& clip) {
         clip.speed.reverse = true;
         clip.animatedImage.cycleDuration = Frames(10);
       });
       return SlipClipsByTimelineTicks(d.sequenceId, {d.b}, Frames(1));
     },
     Applies{[](const auto& d) { return d.SourceOf(d.b); }, Src(199, 249)}},
    {"at double speed one timeline frame is two source frames",
     [](auto& d) {
       d.Modify(d.b, [](Clip& clip) {
         clip.speed.rate = {2, 1};
         clip.UpdateTimelineDuration(testing::kFps25);
       });
       return SlipClipsByTimelineTicks(d.sequenceId, {d.b}, Frames(1));
     },
     Applies{[](const auto& d) { return d.SourceOf(d.b); }, Src(198, 248)}},
    {"a source slip of a title to the right has no end of source",
     [](auto& d) { return SlipClipsBySourceTicks(d.sequenceId, {d.title}, Frames(5000)); },
     Applies{[](const auto& d) { return d.SourceOf(d.title); }, Src(5100, 5150)}},
    {"a source slip to the left stops at the source's start",
     [](auto& d) { return SlipClipsBySourceTicks(d.sequenceId, {d.title}, -Frames(500)); },
     Applies{[](const auto& d) { return d.SourceOf(d.title); }, Src(0, 50)}},
    {"a source slip to the right stops at the end of the file",
     [](auto& d) { return SlipClipsBySourceTicks(d.sequenceId, {d.d}, Frames(900)); },
     Applies{[](const auto& d) { return d.SourceOf(d.d); }, Src(950, 1000)}},
    {"no source to spare in that direction",
     [](auto& d) { return SlipClipsByTimelineTicks(d.sequenceId, {d.clipId}, Frames(3)); },
     Refuses{}},
    {"a clip on a locked track",
     [](auto& d) {
       return SlipClipsByTimelineTicks(d.sequenceId, {d.b, d.locked}, -Frames(3));
     },
     Refuses{}},
    {"a clip that is not there",
     [](auto& d) {
       return SlipClipsBySourceTicks(d.sequenceId, {d.b, 7777}, Frames(3));
     },
     Refuses{}},
    // The title's tail handle is unknown: the offset is not limited, and the source points
    // would leave the tick range.
    {"a title dragged left by the whole tick range",
     [](auto& d) { return SlipClipsByTimelineTicks(d.sequenceId, {d.title}, kMin); }, Refuses{}},
    {"a title slipped in its source by the whole tick range",
     [](auto& d) { return SlipClipsBySourceTicks(d.sequenceId, {d.title}, kMax); }, Refuses{}},
};

TEST(SlipClipsTest, Slips) {
  CheckEdits(kSlips);
}

const auto kV1 = [](const auto& d) {
  return std::tuple{d.Spans(d.videoTrackId), d.SourceOf(d.b), d.SourceOf(d.c)};
};

const EditCase<SlipProject> kSlides[] = {
    {"the touching clips absorb a slide to the right",
     [](auto& d) { return SlideClips(d.sequenceId, {d.b}, Frames(10)); },
     Applies{kV1, std::tuple{Spans{FrameSpan(0, 110), FrameSpan(110, 50), FrameSpan(160, 40),
                                   FrameSpan(300, 50)},
                             Src(200, 250), Src(20, 60)}}},
    {"a slide to the left, snapped to the nearest frame",
     [](auto& d) { return SlideClips(d.sequenceId, {d.b}, -Frames(5) - kFrame / 3); },
     Applies{kV1, std::tuple{Spans{FrameSpan(0, 95), FrameSpan(95, 50), FrameSpan(145, 55),
                                   FrameSpan(300, 50)},
                             Src(200, 250), Src(5, 60)}}},
    {"two touching clips slid together adjust only the outer neighbours",
     [](auto& d) { return SlideClips(d.sequenceId, {d.c, d.b}, -Frames(5)); },
     Applies{kV1, std::tuple{Spans{FrameSpan(0, 95), FrameSpan(95, 50), FrameSpan(145, 50),
                                   FrameSpan(300, 50)},
                             Src(200, 250), Src(10, 60)}}},
    {"a clip slid into a gap leaves the clip past the gap alone",
     [](auto& d) { return SlideClips(d.sequenceId, {d.d}, -Frames(50)); },
     Applies{[](const auto& d) { return d.Spans(d.videoTrackId); },
             Spans{FrameSpan(0, 100), FrameSpan(100, 50), FrameSpan(150, 50), FrameSpan(250, 50)}}},
    {"a slide that snaps back to where every clip is",
     [](auto& d) { return SlideClips(d.sequenceId, {d.b}, kFrame / 3); }, ChangesNothing{}},
    {"a clip slid past the start of a clip it does not touch",
     [](auto& d) { return SlideClips(d.sequenceId, {d.c}, Frames(120)); }, Refuses{}},
    {"the previous clip would keep less than a frame",
     [](auto& d) { return SlideClips(d.sequenceId, {d.b}, -Frames(100)); }, Refuses{}},
    {"the next clip has no source before its head",
     [](auto& d) { return SlideClips(d.sequenceId, {d.b}, -Frames(11)); }, Refuses{}},
    {"a slide below zero", [](auto& d) { return SlideClips(d.sequenceId, {d.title}, -Frames(1)); },
     Refuses{}},
    {"a clip on a locked track",
     [](auto& d) { return SlideClips(d.sequenceId, {d.locked}, Frames(1)); }, Refuses{}},
    {"a slide to the top of the tick range",
     [](auto& d) { return SlideClips(d.sequenceId, {d.d}, kMax); }, Refuses{}},
};

TEST(SlideClipsTest, Slides) {
  CheckEdits(kSlides);
}

TEST(SlipClipsTest, NoCommandForNoClipsOrNoOffset) {
  EXPECT_EQ(SlipClipsByTimelineTicks(1, {}, 5), nullptr);
  EXPECT_EQ(SlipClipsBySourceTicks(1, {2}, 0), nullptr);
  EXPECT_EQ(SlideClips(1, {}, 5), nullptr);
  EXPECT_EQ(SlideClips(1, {2}, 0), nullptr);
  EXPECT_EQ(SlipClipsBySourceTicks(1, {2}, 1)->Label(), u"Slip");
  EXPECT_EQ(SlideClips(1, {2}, 1)->Label(), u"Slide");
}

}  // namespace
}  // namespace rhv::project::commands
