#include "project/commands/layouts/frame_layouts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {

std::ostream& operator<<(std::ostream& out, const PictureSize& s) {
  return out << "{shown " << s.displayedWidth << "x" << s.displayedHeight << ", stored "
             << s.storedWidth << "x" << s.storedHeight << "}";
}

std::ostream& operator<<(std::ostream& out, const OverlayPlacement& p) {
  return out << "{at " << p.positionX << "," << p.positionY << " pivot " << p.pivotX << ","
             << p.pivotY << " scale " << p.scale << " crop " << p.cropLeft << "," << p.cropTop
             << "," << p.cropRight << "," << p.cropBottom << "}";
}

namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::Refuses;
using testing::TimelineProject;

using Ids = std::vector<std::uint64_t>;

// An 800 × 400 sequence. V1: `video` at 200-300, an 800 × 400 file shown with aspectFit, position
// X keyed at its frames 0 and 50 with a path key on each; `sound` on A1; V2, locked: `locked`.
// `mediaId` is the fixture's file, given a picture by the cases that need one.
struct LayoutProject : TimelineProject {
  std::uint64_t video = 0;
  std::uint64_t sound = 0;
  std::uint64_t locked = 0;
  std::uint64_t wideId = 0;

  LayoutProject() {
    project.MutableSequence(sequenceId)->Detach().settings.width = 800;
    project.MutableSequence(sequenceId)->Detach().settings.height = 400;
    MediaItem wide;
    wide.path = u"/footage/wide.mov";
    wide.duration = Frames(1000);
    wide.videoStreams = 1;
    wide.width = 800;
    wide.height = 400;
    wideId = project.AddMedia(wide, 0).id;
    video = Place(videoTrackId, ClipKind::Video, 200, 100, wideId);
    Modify(video, [](Clip& clip) {
      clip.motion.scaleMode = ScaleMode::AspectFit;
      clip.motion.positionX.SetKeyValue(0, 100, Interpolation::Linear);
      clip.motion.positionX.SetKeyValue(Frames(50), 300, Interpolation::Linear);
      clip.motion.EnsureSpatialKey(0);
      clip.motion.EnsureSpatialKey(Frames(50));
      clip.motion.positionSpatialAspect = 2.0;
      clip.motion.uniformScale = false;
      clip.crop.left = Curve(10);
    });
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100);
    const std::uint64_t lockedTrack = AddTrack(TrackKind::Video);
    locked = Place(lockedTrack, ClipKind::Video, 0, 100, wideId);
    SetTrack(lockedTrack, [](Track::Data& track) { track.locked = true; });
  }

  const Clip& Get(std::uint64_t id) const { return *FindClip(id); }
};

TEST(FrameLayoutsTest, TablesAndIds) {
  ASSERT_EQ(FrameLayouts().size(), 5u);
  ASSERT_EQ(OverlayLayouts().size(), 9u);
  for (std::size_t i = 0; i < FrameLayouts().size(); ++i) {
    const FrameLayout layout = FrameLayouts()[i];
    EXPECT_EQ(static_cast<std::size_t>(layout), i);
    FrameLayout parsed = FrameLayout::CenterVertically;
    EXPECT_TRUE(ParseFrameLayoutId(FrameLayoutId(layout), &parsed));
    EXPECT_EQ(parsed, layout);
    EXPECT_FALSE(FrameLayoutDescription(layout).empty());
  }
  for (std::size_t i = 0; i < OverlayLayouts().size(); ++i) {
    const OverlayLayout layout = OverlayLayouts()[i];
    EXPECT_EQ(static_cast<std::size_t>(layout), i);
    OverlayLayout parsed = OverlayLayout::FillFrame;
    EXPECT_TRUE(ParseOverlayLayoutId(OverlayLayoutId(layout), &parsed));
    EXPECT_EQ(parsed, layout);
    EXPECT_FALSE(OverlayLayoutDescription(layout).empty());
  }
  EXPECT_EQ(FrameLayoutName(FrameLayout::CoverFrame), u"Cover Frame");
  EXPECT_EQ(OverlayLayoutId(OverlayLayout::SplitBottom), "split_bottom");

  // Values outside the tables, and ids that differ only in letter case or length.
  EXPECT_EQ(FrameLayoutName(static_cast<FrameLayout>(5)), u"Layout in Frame");
  EXPECT_EQ(FrameLayoutId(static_cast<FrameLayout>(-1)), "");
  EXPECT_EQ(OverlayLayoutName(static_cast<OverlayLayout>(9)), u"Place as Overlay");
  EXPECT_EQ(OverlayLayoutDescription(static_cast<OverlayLayout>(9)), u"");
  FrameLayout untouched = FrameLayout::ActualSize;
  EXPECT_FALSE(ParseFrameLayoutId("Fit_To_Frame", &untouched));
  EXPECT_FALSE(ParseFrameLayoutId("fit_to_frame ", &untouched));
  EXPECT_EQ(untouched, FrameLayout::ActualSize);
  EXPECT_FALSE(ParseOverlayLayoutId("split", nullptr));
  EXPECT_TRUE(ParseOverlayLayoutId("fill_frame"));
}

TEST(FrameLayoutsTest, PictureSizes) {
  const struct {
    const char* name;
    std::function<void(MediaItem&)> media;
    std::optional<PictureSize> size;
  } cases[] = {
      {"square pixels", [](MediaItem&) {}, PictureSize{600, 400, 600, 400}},
      {"4:3 pixels widen the shown picture",
       [](MediaItem& m) {
         m.pixelAspect = {4, 3};
       },
       PictureSize{800, 400, 600, 400}},
      {"a quarter turn override swaps the shown sides",
       [](MediaItem& m) {
         m.pixelAspect = {4, 3};
         m.interpretation.rotation = InterpretRotation::Clockwise90;
       },
       PictureSize{400, 800, 600, 400}},
      {"the file's own turn, counted backwards", [](MediaItem& m) { m.rotationDegrees = -90; },
       PictureSize{400, 600, 600, 400}},
      {"an override of no turn wins over the file's",
       [](MediaItem& m) {
         m.rotationDegrees = 270;
         m.interpretation.rotation = InterpretRotation::None;
       },
       PictureSize{600, 400, 600, 400}},
      {"a half turn", [](MediaItem& m) { m.rotationDegrees = 180; },
       PictureSize{600, 400, 600, 400}},
      {"the interpreted aspect wins over the probed one",
       [](MediaItem& m) {
         m.pixelAspect = {4, 3};
         m.interpretation.pixelAspect = {1, 2};
       },
       PictureSize{300, 400, 600, 400}},
      {"a half-set interpretation is no interpretation",
       [](MediaItem& m) {
         m.pixelAspect = {4, 3};
         m.interpretation.pixelAspect = {0, 2};
       },
       PictureSize{800, 400, 600, 400}},
      {"an absurd aspect is held to ten",
       [](MediaItem& m) {
         m.pixelAspect = {1000, 1};
       },
       PictureSize{6000, 400, 600, 400}},
      {"a zero aspect term counts as square",
       [](MediaItem& m) {
         m.pixelAspect = {3, 0};
       },
       PictureSize{600, 400, 600, 400}},
      {"an unknown size", [](MediaItem& m) { m.width = 0; }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutProject d;
    MediaItem& media = *d.project.MutableMedia(d.mediaId);
    media.width = 600;
    media.height = 400;
    c.media(media);
    EXPECT_EQ(ClipPictureSize(d.project, d.Seq(), d.Get(d.clipId)), c.size);
  }

  LayoutProject d;
  Clip title = d.Get(d.clipId);
  title.kind = ClipKind::Title;
  EXPECT_EQ(ClipPictureSize(d.project, d.Seq(), title), (PictureSize{800, 400, 800, 400}));
  Clip nested = title;
  nested.kind = ClipKind::Nested;
  nested.sourceId = d.sequenceId;
  EXPECT_EQ(ClipPictureSize(d.project, d.Seq(), nested), (PictureSize{800, 400, 800, 400}));
  nested.sourceId = 9999;
  EXPECT_EQ(ClipPictureSize(d.project, d.Seq(), nested), std::nullopt);
}

TEST(FrameLayoutsTest, OverlayPlacements) {
  const PictureSize frame{800, 400, 800, 400};
  const struct {
    OverlayLayout layout;
    PictureSize picture;
    ScaleMode mode;
    double size;
    OverlayPlacement expected;
  } cases[] = {
      {OverlayLayout::CornerLowerRight,
       frame,
       ScaleMode::AspectFit,
       25,
       {660, 310, 400, 200, 25, 0, 0, 0, 0}},
      {OverlayLayout::CornerUpperLeft,
       frame,
       ScaleMode::AspectFit,
       25,
       {140, 90, 400, 200, 25, 0, 0, 0, 0}},
      {OverlayLayout::CornerLowerLeft,
       frame,
       ScaleMode::AspectFit,
       25,
       {140, 310, 400, 200, 25, 0, 0, 0, 0}},
      {OverlayLayout::CornerUpperRight,
       {400, 400, 200, 200},
       ScaleMode::None,
       25,
       {660, 140, 100, 100, 50, 0, 0, 0, 0}},
      {OverlayLayout::SplitLeft,
       frame,
       ScaleMode::AspectFit,
       25,
       {400, 200, 400, 200, 100, 0, 0, 50, 0}},
      {OverlayLayout::SplitTop,
       {400, 400, 400, 400},
       ScaleMode::None,
       25,
       {400, 200, 200, 200, 200, 0, 0, 0, 50}},
      {OverlayLayout::SplitRight,
       frame,
       ScaleMode::None,
       25,
       {400, 200, 400, 200, 100, 50, 0, 0, 0}},
      {OverlayLayout::SplitBottom,
       frame,
       ScaleMode::None,
       25,
       {400, 200, 400, 200, 100, 0, 50, 0, 0}},
      {OverlayLayout::FillFrame,
       {400, 400, 100, 100},
       ScaleMode::None,
       25,
       {400, 200, 400, 200, 100, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(OverlayLayoutId(c.layout));
    EXPECT_EQ(ComputeOverlayPlacement(c.layout, 800, 400, c.picture, c.mode, c.size, 5),
              c.expected);
  }
}

// What the layouts write of a clip.
struct Placement {
  ScaleMode mode = ScaleMode::None;
  std::vector<std::int64_t> positionXKeys;
  double x = 0.0;
  double y = 0.0;
  double pivotX = 0.0;
  double pivotY = 0.0;
  double scale = 0.0;
  double scaleWidth = 0.0;
  std::size_t pathKeys = 0;
  double pathAspect = 0.0;
  bool uniform = false;
  double cropLeft = 0.0;
  double cropRight = 0.0;

  friend bool operator==(const Placement&, const Placement&) = default;
};

std::ostream& operator<<(std::ostream& out, const Placement& p) {
  return out << "{mode " << static_cast<int>(p.mode) << ", x " << p.x << " +"
             << p.positionXKeys.size() << " keys, y " << p.y << ", pivot " << p.pivotX << ","
             << p.pivotY << ", scale " << p.scale << "/" << p.scaleWidth << ", path " << p.pathKeys
             << " aspect " << p.pathAspect << (p.uniform ? " uniform" : "") << ", crop "
             << p.cropLeft << "," << p.cropRight << "}";
}

Placement PlacementOf(const Clip& clip) {
  const Motion& m = clip.motion;
  Placement p;
  p.mode = m.scaleMode;
  for (const CurveKey& key : m.positionX.keys)
    p.positionXKeys.push_back(key.time);
  p.x = m.positionX.constant;
  p.y = m.positionY.constant;
  p.pivotX = m.anchorX.constant;
  p.pivotY = m.anchorY.constant;
  p.scale = m.scale.constant;
  p.scaleWidth = m.scaleWidth.constant;
  p.pathKeys = m.positionSpatial.size();
  p.pathAspect = m.positionSpatialAspect;
  p.uniform = m.uniformScale;
  p.cropLeft = clip.crop.left.constant;
  p.cropRight = clip.crop.right.constant;
  return p;
}

const auto kVideo = [](const auto& d) { return PlacementOf(d.Get(d.video)); };

const EditCase<LayoutProject> kCases[] = {
    {"fit to frame centres the picture and its pivot",
     [](auto& d) { return LayoutInFrame(d.sequenceId, Ids{d.video}, FrameLayout::FitToFrame); },
     Applies{kVideo,
             Placement{ScaleMode::AspectFit, {}, 400, 200, 400, 200, 100, 100, 0, 1, true, 0, 0}}},
    {"cover frame",
     [](auto& d) { return LayoutInFrame(d.sequenceId, Ids{d.video}, FrameLayout::CoverFrame); },
     Applies{kVideo,
             Placement{ScaleMode::AspectFill, {}, 400, 200, 400, 200, 100, 100, 0, 1, true, 0, 0}}},
    {"actual size keeps the position keys but not the path",
     [](auto& d) { return LayoutInFrame(d.sequenceId, Ids{d.video}, FrameLayout::ActualSize); },
     Applies{
         kVideo,
         Placement{ScaleMode::None, {0, Frames(50)}, 0, 0, 400, 200, 100, 100, 0, 1, true, 0, 0}}},
    {"centring across drops the keys with their path and leaves size and crop",
     [](auto& d) {
       return LayoutInFrame(d.sequenceId, Ids{d.video}, FrameLayout::CenterHorizontally);
     },
     Applies{kVideo,
             Placement{ScaleMode::AspectFit, {}, 400, 0, 0, 0, 100, 100, 0, 2, false, 10, 0}}},
    {"centring an untouched picture first puts its pivot on the picture's centre",
     [](auto& d) {
       d.Modify(d.clipId, [](Clip& clip) { clip.motion.Reset(800, 400); });
       d.project.MutableMedia(d.mediaId)->width = 600;
       d.project.MutableMedia(d.mediaId)->height = 300;
       d.project.SetModified(false);
       return LayoutInFrame(d.sequenceId, Ids{d.clipId}, FrameLayout::CenterVertically);
     },
     Applies{[](const auto& d) { return PlacementOf(d.Get(d.clipId)); },
             Placement{ScaleMode::None, {}, 400, 200, 300, 150, 100, 100, 0, 1, true, 0, 0}}},
    {"a lower right corner",
     [](auto& d) {
       return PlaceAsOverlay(d.sequenceId, Ids{d.video}, OverlayLayout::CornerLowerRight, 25, 5);
     },
     Applies{kVideo,
             Placement{ScaleMode::AspectFit, {}, 660, 310, 400, 200, 25, 25, 0, 1, true, 0, 0}}},
    {"size and margin out of range are held to 100 and 0",
     [](auto& d) {
       return PlaceAsOverlay(d.sequenceId, Ids{d.video}, OverlayLayout::CornerUpperLeft, 200, -3);
     },
     Applies{kVideo,
             Placement{ScaleMode::AspectFit, {}, 400, 200, 400, 200, 100, 100, 0, 1, true, 0, 0}}},
    {"a size that is not a number is the smallest size",
     [](auto& d) {
       return PlaceAsOverlay(d.sequenceId, Ids{d.video}, OverlayLayout::CornerUpperLeft,
                             std::numeric_limits<double>::quiet_NaN(), 0);
     },
     Applies{kVideo,
             Placement{ScaleMode::AspectFit, {}, 20, 10, 400, 200, 5, 5, 0, 1, true, 0, 0}}},
    {"a left split",
     [](auto& d) {
       return PlaceAsOverlay(d.sequenceId, Ids{d.video}, OverlayLayout::SplitLeft, 33, 2);
     },
     Applies{kVideo,
             Placement{ScaleMode::AspectFit, {}, 400, 200, 400, 200, 100, 100, 0, 1, true, 0, 50}}},
    {"sound clips are passed over",
     [](auto& d) {
       return PlaceAsOverlay(d.sequenceId, Ids{d.sound, d.video}, OverlayLayout::FillFrame, 33, 2);
     },
     Applies{
         [](const auto& d) {
           return std::pair{PlacementOf(d.Get(d.video)), d.Get(d.sound).motion == Motion{}};
         },
         std::pair{
             Placement{ScaleMode::AspectFit, {}, 400, 200, 400, 200, 100, 100, 0, 1, true, 0, 0},
             true}}},
    {"only sound clips",
     [](auto& d) { return LayoutInFrame(d.sequenceId, Ids{d.sound}, FrameLayout::FitToFrame); },
     ChangesNothing{}},
    {"a picture of unknown size",
     [](auto& d) { return LayoutInFrame(d.sequenceId, Ids{d.clipId}, FrameLayout::FitToFrame); },
     ChangesNothing{}},
    {"only a clip on a locked track",
     [](auto& d) { return LayoutInFrame(d.sequenceId, Ids{d.locked}, FrameLayout::FitToFrame); },
     Refuses{}},
    {"a locked clip beside one laid out",
     [](auto& d) {
       return PlaceAsOverlay(d.sequenceId, Ids{d.locked, d.video}, OverlayLayout::SplitRight, 33,
                             2);
     },
     Applies{[](const auto& d) {
               return std::pair{PlacementOf(d.Get(d.video)).cropLeft,
                                d.Get(d.locked).crop.left.constant};
             },
             std::pair{50.0, 0.0}}},
};

TEST(FrameLayoutsTest, Layouts) {
  CheckEdits(kCases);
}

TEST(FrameLayoutsTest, LabelsAndEmptyCommands) {
  EXPECT_EQ(LayoutInFrame(1, {2}, FrameLayout::CenterVertically)->Label(), u"Center Vertically");
  EXPECT_EQ(LayoutInFrame(1, {2}, static_cast<FrameLayout>(7))->Label(), u"Layout in Frame");
  EXPECT_EQ(PlaceAsOverlay(1, {2}, OverlayLayout::FillFrame, 30, 2)->Label(), u"Fill Frame");
  EXPECT_EQ(PlaceAsOverlay(1, {2}, OverlayLayout::SplitTop, 30, 2)->Label(), u"Place as Split Top");
  EXPECT_EQ(LayoutInFrame(1, {}, FrameLayout::FitToFrame), nullptr);
  EXPECT_EQ(PlaceAsOverlay(1, {}, OverlayLayout::FillFrame, 30, 2), nullptr);
}

}  // namespace
}  // namespace rhv::project::commands
