#include "project/commands/speed/clip_speed.h"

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

// V1: the fixture's clip 0-100 (frames 0-100 of its file) and `b` 150-200. A1: `sound` 0-100
// and `music` 120-220. V2, locked and sync-locked: `held` 150-160.
struct SpeedProject : TimelineProject {
  std::uint64_t b = 0;
  std::uint64_t sound = 0;
  std::uint64_t music = 0;
  std::uint64_t v2 = 0;
  std::uint64_t held = 0;

  SpeedProject() {
    b = Place(videoTrackId, ClipKind::Video, 150, 50);
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100);
    music = Place(audioTrackId, ClipKind::Audio, 120, 100);
    v2 = AddTrack(TrackKind::Video);
    held = Place(v2, ClipKind::Video, 150, 10);
    SetTrack(v2, [](Track::Data& t) { t.locked = true; });
  }

  Speed SpeedOf(std::uint64_t id) const { return FindClip(id)->speed; }
};

const auto kAll = [](const auto& d) {
  return std::tuple{d.Spans(d.videoTrackId), d.Spans(d.audioTrackId), d.Spans(d.v2)};
};
const Spans kSound{FrameSpan(0, 100), FrameSpan(120, 100)};
const Spans kHeld{FrameSpan(150, 10)};

Speed At(std::int64_t num, std::int64_t den, bool reverse = false, bool preservePitch = true) {
  return {{num, den}, reverse, preservePitch};
}

const EditCase<SpeedProject> kSpeeds[] = {
    {"double speed halves the clip and leaves a gap",
     [](auto& d) { return SetClipRate(d.sequenceId, {d.clipId}, {2, 1}, false); },
     Applies{kAll, std::tuple{Spans{FrameSpan(0, 50), FrameSpan(150, 50)}, kSound, kHeld}}},
    {"half speed without ripple runs into the next clip",
     [](auto& d) { return SetClipRate(d.sequenceId, {d.clipId}, {1, 2}, false); }, Refuses{}},
    {"half speed with ripple pushes what follows here and on sync-locked tracks",
     [](auto& d) { return SetClipRate(d.sequenceId, {d.clipId}, {1, 2}, true); },
     Applies{kAll, std::tuple{Spans{FrameSpan(0, 200), FrameSpan(250, 50)},
                              Spans{FrameSpan(0, 100), FrameSpan(220, 100)}, kHeld}}},
    {"a rate equal as a fraction",
     [](auto& d) { return SetClipRate(d.sequenceId, {d.clipId}, {4, 4}, true); },
     ChangesNothing{}},
    {"reverse keeps the length",
     [](auto& d) { return SetClipReverse(d.sequenceId, {d.clipId}, true, true); },
     Applies{[](const auto& d) { return std::tuple{d.SpeedOf(d.clipId), d.SpanOf(d.clipId)}; },
             std::tuple{At(1, 1, true), FrameSpan(0, 100)}}},
    {"the whole record, pitch handling included",
     [](auto& d) { return SetClipSpeed(d.sequenceId, {d.b}, At(1, 1, false, false), false); },
     Applies{[](const auto& d) { return d.SpeedOf(d.b); }, At(1, 1, false, false)}},
    {"a clip that is gone is passed over",
     [](auto& d) { return SetClipRate(d.sequenceId, {d.clipId, 9999}, {2, 1}, false); },
     Applies{[](const auto& d) { return d.SpanOf(d.clipId); }, FrameSpan(0, 50)}},
    {"a clip on a locked track refuses every clip",
     [](auto& d) { return SetClipRate(d.sequenceId, {d.clipId, d.held}, {2, 1}, false); },
     Refuses{}},
    {"two retimed clips of one track ending within a frame",
     [](auto& d) {
       const std::uint64_t blip = d.Place(d.audioTrackId, ClipKind::Audio, 100, 1);
       d.Modify(blip, [](Clip& clip) {
         clip.sourceOut = clip.sourceIn + 10;
         clip.timelineDuration = 10;
       });
       return SetClipRate(d.sequenceId, {d.sound, blip}, {1, 2}, true);
     },
     Refuses{}},
    {"keyframes stretch with the clip",
     [](auto& d) {
       d.Modify(d.clipId, [](Clip& clip) { clip.opacity.opacity.SetValueAt(Frames(40), 0.5); });
       return SetClipRate(d.sequenceId, {d.clipId}, {2, 1}, false);
     },
     Applies{[](const auto& d) { const auto& keys = d.FindClip(d.clipId)->opacity.opacity.keys;
               return keys.empty() ? -1 : keys[0].time;
             },
             Frames(20)}},
    {"a rate so slow the clip would leave the tick range",
     [](auto& d) { return SetClipRate(d.sequenceId, {d.clipId}, {1, kMax}, true); }, Refuses{}},
    // The ripple would have to push a sync-locked track's last clip out of the tick range.
    {"a slower rate whose ripple one track cannot follow",
     [](auto& d) {
       d.Place(d.AddTrack(TrackKind::Video), ClipKind::Title, kMax / kFrame - 15, 10, 0);
       return SetClipRate(d.sequenceId, {d.clipId}, {1, 2}, true);
     },
     Refuses{}},
    {"a slower speed whose ripple one track cannot follow",
     [](auto& d) {
       d.Place(d.AddTrack(TrackKind::Audio), ClipKind::Audio, kMax / kFrame - 15, 10);
       return SetClipSpeed(d.sequenceId, {d.b}, At(1, 2), true);
     },
     Refuses{}},
};

TEST(ClipSpeedTest, Speeds) {
  CheckEdits(kSpeeds);
}

const EditCase<SpeedProject> kStretches[] = {
    {"a tail stretched to half the length plays twice as fast from the same start",
     [](auto& d) {
       return RateStretchClips(d.sequenceId, {{d.clipId, TrimEdge::Tail, Frames(50)}});
     },
     Applies{[](const auto& d) {
               return std::tuple{d.SpanOf(d.clipId), d.SpeedOf(d.clipId)};
             },
             std::tuple{FrameSpan(0, 50), At(2, 1)}}},
    {"a head stretched by as much keeps the end",
     [](auto& d) {
       return RateStretchClips(d.sequenceId, {{d.clipId, TrimEdge::Head, Frames(50)}});
     },
     Applies{[](const auto& d) {
               return std::tuple{d.SpanOf(d.clipId), d.SpeedOf(d.clipId)};
             },
             std::tuple{FrameSpan(50, 50), At(2, 1)}}},
    {"a position that snaps to where the edge is",
     [](auto& d) {
       return RateStretchClips(d.sequenceId, {{d.b, TrimEdge::Tail, Frames(200) + kFrame / 3}});
     },
     ChangesNothing{}},
    {"less than a frame",
     [](auto& d) {
       return RateStretchClips(d.sequenceId, {{d.b, TrimEdge::Head, Frames(200) - kFrame / 3}});
     },
     Refuses{}},
    {"onto the following clip",
     [](auto& d) {
       return RateStretchClips(d.sequenceId, {{d.clipId, TrimEdge::Tail, Frames(160)}});
     },
     Refuses{}},
    {"a clip on a locked track",
     [](auto& d) {
       return RateStretchClips(d.sequenceId, {{d.held, TrimEdge::Tail, Frames(155)}});
     },
     Refuses{}},
    {"a head position at the bottom of the tick range",
     [](auto& d) {
       return RateStretchClips(d.sequenceId, {{d.b, TrimEdge::Head, kMin}});
     },
     Refuses{}},
    {"a tail position at the top of the tick range",
     [](auto& d) {
       return RateStretchClips(d.sequenceId, {{d.b, TrimEdge::Tail, kMax}});
     },
     Refuses{}},
};

TEST(ClipSpeedTest, TimeStretches) {
  CheckEdits(kStretches);
}

TEST(ClipSpeedTest, NoCommandForNoClipsOrAnUnusableRate) {
  EXPECT_EQ(SetClipRate(1, {}, {1, 1}, false), nullptr);
  EXPECT_EQ(SetClipRate(1, {2}, {1, 0}, false), nullptr);
  EXPECT_EQ(SetClipRate(1, {2}, {0, 1}, false), nullptr);
  EXPECT_EQ(SetClipRate(1, {2}, {-1, 1}, false), nullptr);
  EXPECT_EQ(SetClipSpeed(1, {2}, At(1, 0), false), nullptr);
  EXPECT_EQ(SetClipReverse(1, {}, true, false), nullptr);
  EXPECT_EQ(RateStretchClips(1, {}), nullptr);
  EXPECT_EQ(SetClipRate(1, {2}, {1, 1}, false)->Label(), u"Set Clip Speed");
  EXPECT_EQ(SetClipSpeed(1, {2}, At(1, 1), false)->Label(), u"Set Clip Speed");
  EXPECT_EQ(SetClipReverse(1, {2}, true, false)->Label(), u"Reverse");
  EXPECT_EQ(RateStretchClips(1, {{2, TrimEdge::Tail, 0}})->Label(), u"Time Stretch");
}

}  // namespace
}  // namespace rhv::project::commands
