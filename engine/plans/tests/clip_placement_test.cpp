#include "engine/plans/clip_placement.h"

#include <gtest/gtest.h>

namespace rhv::engine {
namespace {

ProgramLayer MediaLayer(std::int32_t width, std::int32_t height) {
  ProgramLayer layer;
  layer.media.width = width;
  layer.media.height = height;
  return layer;
}

rhv::project::Motion Centred(std::int32_t width, std::int32_t height) {
  rhv::project::Motion motion;
  motion.Reset(width, height);
  return motion;
}

TEST(ClipPlacementTest, AnUnmovedClipFillsItsOwnSizeCentred) {
  const PlacementSizes sizes{1920, 1080, 1920, 1080, 960, 540};
  const LayerPlacement p =
      ComputeClipPlacement(Centred(1920, 1080), MediaLayer(1920, 1080), sizes, 0, false, true);
  EXPECT_FLOAT_EQ(p.positionX, 480.0f);  // the canvas centre at half output size
  EXPECT_FLOAT_EQ(p.positionY, 270.0f);
  EXPECT_FLOAT_EQ(p.anchorX, 960.0f);
  EXPECT_FLOAT_EQ(p.anchorY, 540.0f);
  EXPECT_FLOAT_EQ(p.scaleX, 0.5f);
  EXPECT_FLOAT_EQ(p.scaleY, 0.5f);
  EXPECT_FLOAT_EQ(p.rotationDegrees, 0.0f);
}

TEST(ClipPlacementTest, ProxiesAspectAndRotationKeepTheMediaSize) {
  // A half-size proxy of a 1920 x 1080 file: the surface is drawn twice as large.
  ProgramLayer proxy = MediaLayer(1920, 1080);
  proxy.media.optimizedState = rhv::project::OptimizedMediaState::Ready;
  proxy.media.optimizedPath = u"/cache/proxy.mov";
  const PlacementSizes half{960, 540, 1920, 1080, 1920, 1080};
  const LayerPlacement p = ComputeClipPlacement(Centred(1920, 1080), proxy, half, 0, false, true);
  EXPECT_FLOAT_EQ(p.scaleX, 2.0f);
  EXPECT_FLOAT_EQ(p.scaleY, 2.0f);
  EXPECT_FLOAT_EQ(p.anchorX, 480.0f);

  // Anamorphic 2:1 pixels, fitted: the display is 1920 wide from 960 pixels.
  ProgramLayer wide = MediaLayer(960, 1080);
  wide.media.pixelAspect = {2, 1};
  rhv::project::Motion fitted = Centred(1920, 1080);
  fitted.scaleMode = rhv::project::ScaleMode::AspectFit;
  const PlacementSizes same{960, 1080, 1920, 1080, 1920, 1080};
  const LayerPlacement q = ComputeClipPlacement(fitted, wide, same, 0, false, true);
  EXPECT_FLOAT_EQ(q.scaleX, 2.0f);
  EXPECT_FLOAT_EQ(q.scaleY, 1.0f);

  // Turned a quarter: the sides swap for the fit and the rotation is added.
  ProgramLayer turned = MediaLayer(1080, 1920);
  turned.media.rotationDegrees = 90;
  const PlacementSizes portrait{1080, 1920, 1920, 1080, 1920, 1080};
  const LayerPlacement r = ComputeClipPlacement(fitted, turned, portrait, 0, false, true);
  EXPECT_FLOAT_EQ(r.rotationDegrees, 90.0f);
  EXPECT_FLOAT_EQ(r.scaleX, 1.0f);
  EXPECT_FLOAT_EQ(r.scaleY, 1.0f);
}

TEST(ClipPlacementTest, GeneratedSurfacesAreDrawnAtOutputSize) {
  rhv::project::Motion moved = Centred(1920, 1080);
  moved.positionX.constant = 100;
  moved.anchorX.constant = 40;
  moved.rotation.constant = 30;
  ProgramLayer title;
  title.isTitle = 1;
  title.media.rotationDegrees = 90;  // a font file has no picture to turn
  const PlacementSizes sizes{960, 540, 1920, 1080, 960, 540};
  const LayerPlacement p = ComputeClipPlacement(moved, title, sizes, 0, true, false);
  EXPECT_FLOAT_EQ(p.positionX, 50.0f);
  EXPECT_FLOAT_EQ(p.anchorX, 20.0f);
  EXPECT_FLOAT_EQ(p.scaleX, 1.0f);
  EXPECT_FLOAT_EQ(p.rotationDegrees, 30.0f);
}

}  // namespace
}  // namespace rhv::engine
