#include <string>

#include <gtest/gtest.h>

#include "gpu/compositor/tests/compositor_fixture.h"
#include "platform/testing/test_sync.h"

namespace rhv::gfx {
namespace {

using CompositorFailuresTest = CompositorFixture;
using soft::FaultKind;

TEST_F(CompositorFailuresTest, EveryFailedCreationHasItsSentenceAndIsTriedAgain) {
  struct Case {
    FaultKind kind;
    std::uint32_t skip;
    std::string error;
  };
  const Case cases[] = {
      {FaultKind::DeferredContext, 0,
       "The shared GPU could not create an asynchronous compositor context."},
      {FaultKind::VertexShader, 0, "The shared GPU could not create compositor shaders."},
      {FaultKind::PixelShader, 3, "The shared GPU could not create compositor shaders."},
      {FaultKind::PixelShader, 7, "The shared GPU could not create an effect shader variant."},
      {FaultKind::PixelShader, 55, "The shared GPU could not create an effect shader variant."},
      {FaultKind::Buffer, 0, "The shared GPU could not create compositor constants."},
      {FaultKind::Buffer, 1, "The shared GPU could not create effect constants."},
      {FaultKind::Buffer, 2, "The shared GPU could not create look constants."},
      {FaultKind::Buffer, 3, "The shared GPU could not create LUT constants."},
      {FaultKind::Buffer, 4, "The shared GPU could not create output color constants."},
      {FaultKind::Buffer, 5, "The shared GPU could not create overlay constants."},
      {FaultKind::Sampler, 0, "The shared GPU could not create a compositor sampler."},
      {FaultKind::Query, 0, "The shared GPU could not create a compositor fence."},
      {FaultKind::Texture, 0, "The shared GPU could not allocate linear compositor surfaces."},
      {FaultKind::Texture, 2, "The shared GPU could not allocate a compositor output surface."},
      {FaultKind::Map, 0, "The shared GPU could not update present parameters."},
      {FaultKind::FinishCommandList, 0, "The GPU compositor fence timed out."},
  };
  for (const Case& c : cases) {
    // A fresh compositor each time, so that its device objects are made again.
    VideoCompositor compositor;
    compositor.SetGraphicsDevice(device_);
    device_->Device()->Faults().FailNext(c.kind, soft::kOutOfMemory, c.skip);
    EXPECT_FALSE(compositor.Compose(Request(4, 4), true).ok) << c.error;
    EXPECT_EQ(compositor.LastError(), c.error);
    EXPECT_TRUE(compositor.Compose(Request(4, 4), true).ok)
        << c.error << ": " << compositor.LastError();
  }
}

TEST_F(CompositorFailuresTest, WithoutACompletionFenceWaitsPollTheEventQuery) {
  device_->Device()->Faults().FailNext(FaultKind::Fence, soft::kFail);
  const CompositeResult result = compositor_.Compose(Request(4, 4), true);
  ASSERT_TRUE(result.ok) << compositor_.LastError();
  EXPECT_TRUE(result.output.texture->WaitForPendingWrite(std::chrono::milliseconds(0)))
      << "the work has run when a waiting composition returns";
}

TEST_F(CompositorFailuresTest, ASubmissionWithoutWaitingReturnsWhileTheDeviceIsStillBusy) {
  ASSERT_TRUE(compositor_.Compose(Request(4, 4), true).ok);
  device_->Device()->GetExecutor()->Stall();
  const CompositeResult result = compositor_.Compose(Request(4, 4), false);
  ASSERT_TRUE(result.ok);
  EXPECT_FALSE(result.output.texture->WaitForPendingWrite(std::chrono::milliseconds(1)));
  device_->Device()->GetExecutor()->Resume();
  EXPECT_TRUE(result.output.texture->WaitForPendingWrite(crl::platform::test_sync::kDeadline));
}

TEST_F(CompositorFailuresTest, EffectAndParticleResourcesReportTheirOwnFailures) {
  struct Case {
    FaultKind kind;
    std::uint32_t skip;
    std::uint32_t effectType;
    std::string error;
  };
  // Textures of a frame with one layer: two linear surfaces, the output, the uploaded picture
  // was made before; then the effect set's two surfaces.
  const Case cases[] = {
      {FaultKind::Texture, 3, 0, "The shared GPU could not allocate effect surfaces."},
      {FaultKind::VertexShader, 1, 15,
       "The graphics device could not create the particle shaders."},
      {FaultKind::StateObject, 0, 15,
       "The graphics device could not create the particle blend states."},
      {FaultKind::StateObject, 2, 15,
       "The graphics device could not create the particle rasterizer state."},
      {FaultKind::Buffer, 6, 15, "The graphics device could not allocate particle parameters."},
  };
  const LayerTexture picture = FlatPicture(4, 4, {10, 20, 30, 255});
  for (const Case& c : cases) {
    VideoCompositor compositor;
    compositor.SetGraphicsDevice(device_);
    CompositeRequest request = Request(4, 4);
    CompositeLayer layer = DecodedPictureLayer(picture);
    if (c.effectType == 15) {
      CompositeEffect particles;
      particles.type = 15;
      particles.particles.particleCount = 1;
      particles.params[kParamMix] = 100.0f;
      layer.effects.push_back(particles);
    }
    request.layers.push_back(std::move(layer));
    device_->Device()->Faults().FailNext(c.kind, soft::kOutOfMemory, c.skip);
    EXPECT_FALSE(compositor.Compose(request, true).ok) << c.error;
    EXPECT_EQ(compositor.LastError(), c.error);
    device_->Device()->Faults().Clear();
    EXPECT_TRUE(compositor.Compose(request, true).ok) << c.error << ": " << compositor.LastError();
  }
}

}  // namespace
}  // namespace rhv::gfx
