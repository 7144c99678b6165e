#include "project/commands/trim/trim_clips.h"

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

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

// V1: the fixture's clip (frames 0-100 of its file), `b` 100-150 showing frames 200-250 of the
// interview, `c` 300-350. A1: `sound` 0-100, linked to the fixture's clip, and `music` 150-250.
// V2: sync-locked, `title` 120-140. A2: locked and sync-locked, `locked` 120-200.
struct TrimProject : TimelineProject {
  std::uint64_t b = 0;
  std::uint64_t c = 0;
  std::uint64_t sound = 0;
  std::uint64_t music = 0;
  std::uint64_t v2 = 0;
  std::uint64_t a2 = 0;

  TrimProject() {
    b = Place(videoTrackId, ClipKind::Video, 100, 50, avMediaId, 200);
    c = Place(videoTrackId, ClipKind::Video, 300, 50);
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100, avMediaId);
    music = Place(audioTrackId, ClipKind::Audio, 150, 100);
    Modify(clipId, [](Clip& clip) { clip.linkGroupId = 900; });
    Modify(sound, [](Clip& clip) { clip.linkGroupId = 900; });
    project.AdoptId(900);
    v2 = AddTrack(TrackKind::Video);
    Place(v2, ClipKind::Title, 120, 20, 0);
    a2 = AddTrack(TrackKind::Audio);
    Place(a2, ClipKind::Audio, 120, 80);
    SetTrack(a2, [](Track::Data& t) { t.locked = true; });
  }
};

std::unique_ptr<crl::Command<Project>> Trim(const TrimProject& d, std::uint64_t clip, TrimEdge edge,
                                            std::int64_t position, bool ripple) {
  return TrimClip(d.sequenceId, clip, edge, position, ripple);
}

const auto kAll = [](const auto& d) {
  return std::tuple{d.Spans(d.videoTrackId), d.Spans(d.audioTrackId), d.Spans(d.v2), d.Spans(d.a2)};
};

const EditCase<TrimProject> kPlainTrims[] = {
    {"a tail trimmed shorter keeps the clip's start and source in point",
     [](auto& d) { return Trim(d, d.c, TrimEdge::Tail, Frames(330), false); },
     Applies{[](const auto& d) {
               return std::tuple{d.SpanOf(d.c), d.SourceOf(d.c)};
             },
             std::tuple{FrameSpan(300, 30), std::pair{Frames(0), Frames(30)}}}},
    {"a head trimmed later moves the source in point with it",
     [](auto& d) { return Trim(d, d.b, TrimEdge::Head, Frames(110), false); },
     Applies{[](const auto& d) {
               return std::tuple{d.SpanOf(d.b), d.SourceOf(d.b)};
             },
             std::tuple{FrameSpan(110, 40), std::pair{Frames(210), Frames(250)}}}},
    {"a head trimmed earlier into the source's head",
     [](auto& d) { return Trim(d, d.c, TrimEdge::Head, Frames(290), false); }, Refuses{}},
    {"a position halfway between frames goes to the later frame",
     [](auto& d) { return Trim(d, d.c, TrimEdge::Tail, Frames(330) + kFrame / 2, false); },
     Applies{[](const auto& d) { return d.SpanOf(d.c); }, FrameSpan(300, 31)}},
    {"a tail past the next clip's start",
     [](auto& d) { return Trim(d, d.b, TrimEdge::Tail, Frames(310), false); }, Refuses{}},
    {"a picture clip shorter than a frame",
     [](auto& d) { return Trim(d, d.c, TrimEdge::Tail, Frames(300) + 1, false); }, Refuses{}},
    {"a sound clip down to one tick",
     [](auto& d) {
       // Positions snap to frames; a sound clip starting one tick before a frame can end on it.
       d.Modify(d.music, [](Clip& clip) { clip.timelineStart -= 1; });
       return Trim(d, d.music, TrimEdge::Tail, Frames(150), false);
     },
     Applies{[](const auto& d) { return d.SpanOf(d.music); }, Span{Frames(150) - 1, 1}}},
    {"a tail beyond the end of the source",
     [](auto& d) { return Trim(d, d.b, TrimEdge::Tail, Frames(910), true); }, Refuses{}},
    {"a trim to the edge it is at",
     [](auto& d) {
       return TrimClips(
           d.sequenceId,
           {{d.c, TrimEdge::Tail, Frames(350) + 3}, {d.b, TrimEdge::Head, Frames(100)}}, false);
     },
     ChangesNothing{}},
    {"the same clip named twice",
     [](auto& d) {
       return TrimClips(d.sequenceId,
                        {{d.c, TrimEdge::Tail, Frames(340)}, {d.c, TrimEdge::Head, Frames(310)}},
                        false);
     },
     Refuses{}},
    {"a clip on a locked track",
     [](auto& d) {
       return Trim(d, (*d.TrackById(d.a2)->clips)[0]->id, TrimEdge::Tail, Frames(190), false);
     },
     Refuses{}},
    {"a position at the top of the tick range",
     [](auto& d) { return Trim(d, d.c, TrimEdge::Tail, kMax, false); }, Refuses{}},
    {"a head position at the bottom of the tick range",
     [](auto& d) { return Trim(d, d.c, TrimEdge::Head, kMin, true); }, Refuses{}},
};

TEST(TrimClipsTest, PlainTrims) {
  CheckEdits(kPlainTrims);
}

const EditCase<TrimProject> kRippleTrims[] = {
    {"a tail rippled past the next clip pushes it and the sync-locked tracks",
     [](auto& d) { return Trim(d, d.b, TrimEdge::Tail, Frames(170), true); },
     Applies{kAll, std::tuple{Spans{FrameSpan(0, 100), FrameSpan(100, 70), FrameSpan(320, 50)},
                              Spans{FrameSpan(0, 100), FrameSpan(170, 100)},
                              Spans{FrameSpan(120, 20)}, Spans{FrameSpan(120, 80)}}}},
    {"a head rippled later keeps the clip's start and pulls what follows",
     [](auto& d) { return Trim(d, d.b, TrimEdge::Head, Frames(120), true); },
     Applies{[](const auto& d) {
               return std::tuple{d.Spans(d.videoTrackId), d.SourceOf(d.b), d.Spans(d.audioTrackId),
                                 d.Spans(d.a2)};
             },
             std::tuple{Spans{FrameSpan(0, 100), FrameSpan(100, 30), FrameSpan(280, 50)},
                        std::pair{Frames(220), Frames(250)},
                        Spans{FrameSpan(0, 100), FrameSpan(130, 100)}, Spans{FrameSpan(120, 80)}}}},
    {"linked picture and sound trimmed alike ripple once",
     [](auto& d) {
       return TrimClips(d.sequenceId,
                        {{d.clipId, TrimEdge::Tail, Frames(80)}, {d.sound, TrimEdge::Tail, Frames(80)}},
                        true);
     },
     Applies{kAll, std::tuple{Spans{FrameSpan(0, 80), FrameSpan(80, 50), FrameSpan(280, 50)},
                              Spans{FrameSpan(0, 80), FrameSpan(130, 100)},
                              Spans{FrameSpan(100, 20)}, Spans{FrameSpan(120, 80)}}}},
    {"two boundaries of one track: what follows both moves by the sum",
     [](auto& d) {
       return TrimClips(d.sequenceId,
                        {{d.clipId, TrimEdge::Tail, Frames(90)}, {d.b, TrimEdge::Tail, Frames(160)}},
                        true);
     },
     Applies{[](const auto& d) { return d.Spans(d.videoTrackId); },
             Spans{FrameSpan(0, 90), FrameSpan(90, 60), FrameSpan(300, 50)}}},
    {"a left ripple that runs into an earlier clip of a sync-locked track",
     [](auto& d) {
       d.Place(d.v2, ClipKind::Video, 100, 20);
       return Trim(d, d.clipId, TrimEdge::Tail, Frames(10), true);
     },
     Refuses{}},
    {"an unbounded title rippled to the end of the tick range pushes nothing out of it",
     [](auto& d) {
       const std::uint64_t title = (*d.TrackById(d.v2)->clips)[0]->id;
       d.Place(d.v2, ClipKind::Video, 200, 10);
       return Trim(d, title, TrimEdge::Tail, kMax - Frames(5), true);
     },
     Refuses{}},
    {"a ripple that cannot push a sync-locked track's last clip further moves no track",
     [](auto& d) {
       d.Place(d.v2, ClipKind::Title, kMax / kFrame - 15, 10, 0);
       return Trim(d, d.b, TrimEdge::Tail, Frames(170), true);
     },
     Refuses{}},
};

TEST(TrimClipsTest, RippleTrims) {
  CheckEdits(kRippleTrims);
}

TEST(TrimClipsTest, NoCommandForNoTrims) {
  TrimProject d;
  EXPECT_EQ(TrimClips(d.sequenceId, {}, true), nullptr);
  EXPECT_EQ(Trim(d, d.c, TrimEdge::Tail, 0, true)->Label(), u"Ripple Trim");
  EXPECT_EQ(Trim(d, d.c, TrimEdge::Tail, 0, false)->Label(), u"Trim");
}

}  // namespace
}  // namespace rhv::project::commands
