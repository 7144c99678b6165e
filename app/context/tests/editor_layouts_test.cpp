#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::app {
namespace {

using project::ClipKind;
using project::commands::FrameLayout;
using project::commands::OverlayLayout;

// V1 (the lowest video track): `lowClip`, a clip of a 1920 x 1080 file. V2: a title and a clip
// of a file whose size the probe has not told yet. A1: a sound clip.
struct LayoutFixture {
  EditorContext context{nullptr};
  std::uint64_t sequenceId = 0;
  std::uint64_t lowTrack = 0;
  std::uint64_t lowClip = 0;
  std::uint64_t title = 0;
  std::uint64_t unsized = 0;
  std::uint64_t sound = 0;

  LayoutFixture() {
    project::testing::TimelineProject document;
    sequenceId = document.sequenceId;
    lowTrack = document.videoTrackId;
    lowClip = document.clipId;
    project::MediaItem* media = document.project.MutableMedia(document.mediaId);
    media->width = 1920;
    media->height = 1080;
    const std::uint64_t upper = document.AddTrack(project::TrackKind::Video);
    title = document.Place(upper, ClipKind::Title, 0, 50);
    unsized = document.Place(upper, ClipKind::Video, 60, 20);
    sound = document.Place(document.audioTrackId, ClipKind::Audio, 0, 50);
    document.project.SetModified(false);
    context.ReplaceProject(document.project);
  }
  void KeyScale(std::uint64_t id) {
    project::Clip* clip = context.MutableProject().MutableSequence(sequenceId)->MutableClip(id);
    clip->motion.scale = project::Curve(
        100.0, project::CowArray<project::CurveKey>({{0, 100.0}, {1000, 50.0}}));
  }
};

TEST(EditorLayoutsTest, PlacementsSayWhatTheyDidAndWhatTheyOverwrote) {
  using Act = std::function<bool(LayoutFixture&)>;
  struct Case {
    const char* name;
    Act act;
    bool applied;
    std::u16string status;
  };
  const std::u16string pickPicture = u"Select a picture clip first";
  const std::u16string unknown =
      u"This clip's picture size is not known yet. Wait for the probe, or relink the media.";
  const std::vector<Case> cases = {
      {"only sound",
       [](auto& f) { return f.context.ApplyClipLayout(FrameLayout::FitToFrame, {f.sound}); }, false,
       pickPicture},
      {"nothing selected",
       [](auto& f) { return f.context.PlaceClipsAsOverlay(OverlayLayout::FillFrame, {}); }, false,
       pickPicture},
      {"a clip still being probed",
       [](auto& f) {
         return f.context.ApplyClipLayout(FrameLayout::CoverFrame, {f.title, f.unsized});
       },
       false, unknown},
      {"fit to frame, the selection",
       [](auto& f) {
         f.context.SetSelection({f.lowClip, f.sound});
         return f.context.ApplyClipLayout(FrameLayout::FitToFrame, {});
       },
       true, u"Fit to Frame."},
      {"keyframed scale",
       [](auto& f) {
         f.KeyScale(f.title);
         return f.context.ApplyClipLayout(FrameLayout::CenterVertically, {f.title});
       },
       true,
       u"Center Vertically. Keyframes on the values this layout writes were replaced with these "
       u"constants."},
      {"a corner on the lowest track",
       [](auto& f) {
         return f.context.PlaceClipsAsOverlay(OverlayLayout::CornerLowerRight, {f.lowClip});
       },
       true,
       u"Placed as Corner Lower Right. Nothing is below this clip. Press Alt+Up to move it over "
       u"the footage."},
      {"fill frame on the lowest track",
       [](auto& f) { return f.context.PlaceClipsAsOverlay(OverlayLayout::FillFrame, {f.lowClip}); },
       true, u"Filled the frame."},
      {"a keyframed title above",
       [](auto& f) {
         f.KeyScale(f.title);
         return f.context.PlaceClipsAsOverlay(OverlayLayout::SplitLeft, {f.title, f.sound}, 40.0,
                                              2.0);
       },
       true,
       u"Placed as Split Left. Keyframes on Position, Scale, and Crop were replaced with these "
       u"values."},
      {"a locked track",
       [](auto& f) {
         f.context.MutableProject().MutableSequence(f.sequenceId)->MutableTrack(f.lowTrack)->Detach().locked =
             true;
         return f.context.PlaceClipsAsOverlay(OverlayLayout::CornerUpperLeft, {f.lowClip});
       },
       false, u"Unlock the track to place this clip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutFixture f;
    const project::Clip before = *f.context.Project().FindSequence(f.sequenceId)->FindClip(f.lowClip);
    EXPECT_EQ(c.act(f), c.applied);
    EXPECT_EQ(f.context.Status(), c.status);
    EXPECT_EQ(f.context.History().Count(), c.applied ? 1U : 0U);
    if (!c.applied) {
      const project::Clip& after = *f.context.Project().FindSequence(f.sequenceId)->FindClip(f.lowClip);
      EXPECT_EQ(after.motion.scale, before.motion.scale);
      EXPECT_EQ(after.motion.positionX, before.motion.positionX);
    }
  }
}

TEST(EditorLayoutsTest, APlacementIsUndoneAsOneStep) {
  LayoutFixture f;
  const project::Clip before = *f.context.Project().FindSequence(f.sequenceId)->FindClip(f.lowClip);
  ASSERT_TRUE(f.context.PlaceClipsAsOverlay(OverlayLayout::CornerUpperRight, {f.lowClip}));
  const project::Clip& placed = *f.context.Project().FindSequence(f.sequenceId)->FindClip(f.lowClip);
  EXPECT_NE(placed.motion.scale, before.motion.scale);
  ASSERT_TRUE(f.context.Undo());
  const project::Clip& undone = *f.context.Project().FindSequence(f.sequenceId)->FindClip(f.lowClip);
  EXPECT_EQ(undone.motion.scale, before.motion.scale);
  EXPECT_EQ(undone.motion.positionX, before.motion.positionX);
}

}  // namespace
}  // namespace rhv::app
