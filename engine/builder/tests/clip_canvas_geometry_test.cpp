#include "engine/builder/clip_canvas_geometry.h"

#include <gtest/gtest.h>

#include "project/testing/document_fixtures.h"

namespace rhv::engine {
namespace {

using rhv::project::testing::Frames;

// The small project's clip of a 1920 x 1080 file, centred and filling the canvas.
struct Canvas : rhv::project::testing::SmallProject {
  Canvas() {
    project.MutableMediaAt(0).width = 1920;
    project.MutableMediaAt(0).height = 1080;
    Clip().motion.Reset(1920, 1080);
  }
  rhv::project::Clip& Clip() { return *project.MutableSequence(sequenceId)->MutableClip(clipId); }
  ClipCanvasQuad Quad() { return ComputeClipCanvasQuad(project, Seq(), Clip(), Frames(10)); }
  std::uint64_t Hit(float x, float y) {
    return HitTestClipAt(project, Seq(), Frames(10), {x, y}, false);
  }
};

void ExpectCorner(CanvasPoint corner, float x, float y) {
  EXPECT_NEAR(corner.x, x, 0.01f);
  EXPECT_NEAR(corner.y, y, 0.01f);
}

TEST(ClipCanvasGeometryTest, TheOutlineFollowsPlacementCropAndBorders) {
  Canvas f;
  ClipCanvasQuad quad = f.Quad();
  ASSERT_EQ(quad.visible, 1);
  ExpectCorner(quad.corners[0], 0, 0);
  ExpectCorner(quad.corners[2], 1920, 1080);

  f.Clip().motion.scale.constant = 50;
  f.Clip().crop.left.constant = 50;
  quad = f.Quad();
  ExpectCorner(quad.corners[0], 960, 270);
  ExpectCorner(quad.corners[2], 1440, 810);

  // A border grows the outline by canvas pixels whatever the scale.
  struct Case {
    double offset;
    float margin;
  };
  for (const Case c : {Case{0, 10}, Case{100, 0}, Case{-100, 20}}) {
    SCOPED_TRACE(c.offset);
    Canvas g;
    g.Clip().motion.scale.constant = 50;
    rhv::project::Effect border;
    border.type = rhv::project::EffectType{41};
    for (const auto& [name, value] : {std::pair{u"Thickness", 20.0}, std::pair{u"Offset", c.offset}}) {
      rhv::project::EffectParam& param = border.params.emplace_back();
      param.name = name;
      param.value.constant = value;
    }
    g.Clip().effects.push_back(border);
    ExpectCorner(g.Quad().corners[0], 480 - c.margin, 270 - c.margin);
  }

  Canvas cropped;
  cropped.Clip().crop.left.constant = 50;
  cropped.Clip().crop.right.constant = 50;
  EXPECT_EQ(cropped.Quad().visible, 0);
  EXPECT_EQ(cropped.Hit(960, 540), 0u);

  Canvas tiny;
  tiny.Clip().motion.scale.constant = 0.01;
  EXPECT_EQ(tiny.Quad().visible, 0);
  EXPECT_EQ(tiny.Hit(960, 540), 0u);
}

TEST(ClipCanvasGeometryTest, HitsTheTopmostUnlockedClipInsideItsRotatedOutline) {
  Canvas f;
  EXPECT_EQ(f.Hit(0, 0), f.clipId);  // on the outline
  EXPECT_EQ(f.Hit(1921, 540), 0u);

  f.Clip().motion.scale.constant = 50;
  f.Clip().motion.rotation.constant = 45;
  EXPECT_EQ(f.Hit(960, 540), f.clipId);
  EXPECT_EQ(f.Hit(485, 275), 0u);  // the unrotated box's corner

  const std::uint64_t upper = f.project.NextId();
  f.project.MutableSequence(f.sequenceId)->AddVideoTrack(upper, u"V2");
  const std::uint64_t top = f.AddClip(upper, 0, 100);
  f.project.MutableSequence(f.sequenceId)->MutableClip(top)->motion.Reset(1920, 1080);
  EXPECT_EQ(f.Hit(960, 540), top);
  f.project.MutableSequence(f.sequenceId)->MutableTrack(upper)->Detach().locked = true;
  EXPECT_EQ(f.Hit(960, 540), f.clipId);
}

}  // namespace
}  // namespace rhv::engine
