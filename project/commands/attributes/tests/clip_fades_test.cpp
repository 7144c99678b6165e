#include "project/commands/attributes/clip_fades.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::Refuses;
using testing::TimelineProject;

// V1: the fixture's clip 0-100 with a 30-frame fade-out, an animated image `gif` 100-150 looping
// every 10 frames, and a still `still` 150-160. A2, locked: `locked`, an animated image too.
struct FadeProject : TimelineProject {
  std::uint64_t gif = 0;
  std::uint64_t still = 0;
  std::uint64_t locked = 0;

  FadeProject() {
    Modify(clipId, [](Clip& clip) { clip.fadeOut = Frames(30); });
    gif = Place(videoTrackId, ClipKind::Video, 100, 50);
    Modify(gif, [](Clip& clip) { clip.animatedImage.cycleDuration = Frames(10); });
    still = Place(videoTrackId, ClipKind::Video, 150, 10);
    const std::uint64_t a2 = AddTrack(TrackKind::Video);
    locked = Place(a2, ClipKind::Video, 0, 50);
    Modify(locked, [](Clip& clip) { clip.animatedImage.cycleDuration = Frames(10); });
    SetTrack(a2, [](Track::Data& t) { t.locked = true; });
  }

  std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t> Fades() const {
    const Clip& clip = *FindClip(clipId);
    return {clip.fadeIn, clip.fadeOut, clip.fadeInOffset, clip.fadeOutBeyond};
  }
  std::pair<std::int32_t, bool> Loop(std::uint64_t id) const {
    return {FindClip(id)->animatedImage.playCount, FindClip(id)->animatedImage.pingPong};
  }
};

const auto kClipFadesFades = [](const auto& d) { return d.Fades(); };
using Fades = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>;

const EditCase<FadeProject> kClipFadesCases[] = {
    {"a fade-in limited by what the fade-out leaves",
     [](auto& d) { return SetClipFade(d.sequenceId, d.clipId, true, Frames(80)); },
     Applies{kClipFadesFades, Fades{Frames(70), Frames(30), 0, 0}}},
    {"a fade-out within the clip",
     [](auto& d) { return SetClipFade(d.sequenceId, d.clipId, false, Frames(10)); },
     Applies{kClipFadesFades, Fades{0, Frames(10), 0, 0}}},
    {"a negative length removes the fade",
     [](auto& d) { return SetClipFade(d.sequenceId, d.clipId, false, -5); },
     Applies{kClipFadesFades, Fades{0, 0, 0, 0}}},
    {"a fade set to its present length",
     [](auto& d) { return SetClipFade(d.sequenceId, d.clipId, false, Frames(30)); },
     ChangesNothing{}},
    {"a fade set to its present length drops the part beyond the clip",
     [](auto& d) {
       d.Modify(d.clipId, [](Clip& clip) { clip.fadeOutBeyond = Frames(5); });
       return SetClipFade(d.sequenceId, d.clipId, false, Frames(30));
     },
     Applies{kClipFadesFades, Fades{0, Frames(30), 0, 0}}},
    {"a clip on a locked track",
     [](auto& d) { return SetClipFade(d.sequenceId, d.locked, true, Frames(3)); }, Refuses{}},
    {"a clip that is not there",
     [](auto& d) { return SetClipFade(d.sequenceId, 9999, true, Frames(3)); }, Refuses{}},
    {"an animated image plays a thousand times, back and forth",
     [](auto& d) {
       return SetAnimatedImagePlayback(d.sequenceId, {d.gif, d.gif}, 1000, true);
     },
     Applies{[](const auto& d) { return d.Loop(d.gif); }, std::pair{1000, true}}},
    {"only stills and locked clips named",
     [](auto& d) {
       return SetAnimatedImagePlayback(d.sequenceId, {d.still, d.locked}, 3, true);
     },
     ChangesNothing{}},
    {"an animated image already looping so",
     [](auto& d) { return SetAnimatedImagePlayback(d.sequenceId, {d.gif}, 0, false); },
     ChangesNothing{}},
};

TEST(ClipFadesTest, FadesAndPlayback) {
  CheckEdits(kClipFadesCases);
}

TEST(ClipFadesTest, CommandsAndLabels) {
  EXPECT_EQ(SetAnimatedImagePlayback(1, {2}, 1001, false), nullptr);
  EXPECT_EQ(SetAnimatedImagePlayback(1, {2}, -1, false), nullptr);
  EXPECT_EQ(SetAnimatedImagePlayback(1, {}, 1, false), nullptr);
  EXPECT_EQ(SetAnimatedImagePlayback(1, {2}, 1000, false)->Label(), u"Set GIF Playback");
  EXPECT_EQ(SetClipFade(1, 2, true, 0)->Label(), u"Fade In");
  EXPECT_EQ(SetClipFade(1, 2, false, 0)->Label(), u"Fade Out");
}

}  // namespace
}  // namespace rhv::project::commands
