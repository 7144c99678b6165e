#include "gpu/transitions/smart_transition_runtime.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/transitions/legacy_transition_packages.h"
#include "gpu/device/device_error_text.h"
#include "gpu/software/half.h"
#include "gpu/software/pixel_rows.h"

namespace rhv::gfx {
namespace {

namespace soft = crl::gpu::soft;
// Large enough that an iris a few pixels wide or a strip at an edge shows.
constexpr std::int32_t kWidth = 96;
constexpr std::int32_t kHeight = 54;

float Across(std::int32_t x) {
  return (static_cast<float>(x) + 0.5f) / kWidth;
}
float Down(std::int32_t y) {
  return (static_cast<float>(y) + 0.5f) / kHeight;
}

class SmartTransitionRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = crl::ui::GraphicsDevice::Create(true, true, 0);
    runtime_ = CreateSmartTransitionRuntime();
    SetGraphicsDevice(runtime_, device_);
    // Two pictures that differ at every pixel and are both nearly black at the top left, where
    // thresholds on brightness sit at their lowest.
    outgoing_ = Picture([](std::int32_t x, std::int32_t y) {
      return soft::Float4{0.9f * Across(x), 0.8f * Down(y), 0.02f + 0.3f * Across(x) * Down(y),
                          1.0f};
    });
    incoming_ = Picture([](std::int32_t x, std::int32_t y) {
      return soft::Float4{0.7f * Down(y), 0.05f + 0.2f * Across(x), 0.9f * Across(x) * Down(y),
                          1.0f};
    });
  }

  std::shared_ptr<crl::ui::GraphicsTexture> Picture(soft::Float4 (*pixel)(std::int32_t,
                                                                          std::int32_t)) {
    std::vector<std::uint16_t> halves;
    for (std::int32_t y = 0; y < kHeight; ++y) {
      for (std::int32_t x = 0; x < kWidth; ++x) {
        const soft::Float4 p = pixel(x, y);
        for (const float c : {p.r, p.g, p.b, p.a})
          halves.push_back(soft::FloatToHalf(c));
      }
    }
    return device_->UploadTexture(halves.data(), kWidth, kHeight, crl::ui::PixelKind::RgbaHalf);
  }

  SmartTransitionInputFrame Frame(std::uint32_t role, std::uint32_t kind, double time) const {
    const auto& picture = role == 0 ? outgoing_ : incoming_;
    SmartTransitionInputFrame frame;
    frame.role = role;
    frame.timeKind = kind;
    frame.time = time;
    frame.texture = picture->texture.get();
    frame.keepAlive = picture;
    frame.width = kWidth;
    frame.height = kHeight;
    return frame;
  }

  // A request with the package's default values and every picture its plan may ask for.
  SmartTransitionRequest Request(const BuiltinTransition& package, double progress) const {
    SmartTransitionRequest request;
    request.package = &package;
    for (const auto& param : package.params)
      request.parameterValues.push_back(static_cast<float>(param.defaultValue));
    request.progress = progress;
    request.seed = 77;
    request.width = kWidth;
    request.height = kHeight;
    request.inputFrames = {Frame(0, 0, 0.0), Frame(1, 0, 0.0)};
    TransitionProgramContext context;
    context.package = &package;
    context.parameterValues = request.parameterValues;
    context.progress = progress;
    context.width = kWidth;
    context.height = kHeight;
    context.hasOutgoing = context.hasIncoming = true;
    TransitionPlan plan;
    FindTransitionProgram(package.id)->Plan(context, plan);
    for (const TransitionInputRef& ref : plan.inputs) {
      if (ref.timeKind != 0) request.inputFrames.push_back(Frame(ref.role, ref.timeKind, ref.time));
    }
    return request;
  }

  static std::vector<soft::Float4> Read(soft::Resource& texture) {
    EXPECT_TRUE(texture.WaitForPendingWrite(std::chrono::seconds(10)));
    std::vector<soft::Float4> pixels(static_cast<std::size_t>(kWidth * kHeight));
    for (std::int32_t y = 0; y < kHeight; ++y) {
      soft::LoadRow(texture.Desc().format, texture.RowPointer(0, static_cast<std::uint32_t>(y)),
                    kWidth, pixels.data() + y * kWidth);
    }
    return pixels;
  }

  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  std::unique_ptr<SmartTransitionRuntime> runtime_;
  std::shared_ptr<crl::ui::GraphicsTexture> outgoing_;
  std::shared_ptr<crl::ui::GraphicsTexture> incoming_;
};

double LargestDifference(const std::vector<soft::Float4>& a, const std::vector<soft::Float4>& b) {
  double largest = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    largest = std::max({largest, std::abs(static_cast<double>(a[i].r) - b[i].r),
                        std::abs(static_cast<double>(a[i].g) - b[i].g),
                        std::abs(static_cast<double>(a[i].b) - b[i].b),
                        std::abs(static_cast<double>(a[i].a) - b[i].a)});
  }
  return largest;
}

TEST_F(SmartTransitionRuntimeTest, EveryProgramRendersFromTheOutgoingToTheIncomingPicture) {
  std::vector<const BuiltinTransition*> packages;
  for (const BuiltinTransition& package : rhv::project::BuiltinTransitions())
    packages.push_back(&package);
  packages.push_back(rhv::project::FindTransitionPackage("builtinKinetic"));
  packages.push_back(rhv::project::FindTransitionPackage("builtinSpatial"));
  ASSERT_EQ(packages.size(), 75u);
  const auto a = Read(*outgoing_->texture);
  const auto b = Read(*incoming_->texture);
  for (const BuiltinTransition* package : packages) {
    for (const double progress : {0.0, 0.5, 1.0}) {
      const SmartTransitionResult result =
          RenderSmartTransition(*runtime_, Request(*package, progress));
      ASSERT_TRUE(result.ok) << package->id << " at " << progress << ": " << LastError(*runtime_);
      EXPECT_EQ(result.width, kWidth);
      EXPECT_EQ(result.texture->Desc().format, soft::Format::R16G16B16A16Float);
      EXPECT_EQ(result.description, (std::array<std::uint8_t, 4>{1, 2, 4, 2}));
      EXPECT_EQ(result.bitDepth, 16);
      const auto pixels = Read(*result.texture);
      for (const soft::Float4& p : pixels) {
        ASSERT_TRUE(std::isfinite(p.r) && std::isfinite(p.g) && std::isfinite(p.b)) << package->id;
        ASSERT_GE(p.a, 0.0f);
        ASSERT_LE(p.a, 1.0f);
      }
      // The ends are the pictures themselves, not a trace of mask, motion or grain: a cut to
      // or from the transition must not jump. The bound is far below one step of a half float.
      if (progress == 0.0) {
        EXPECT_LT(LargestDifference(pixels, a), 1e-5)
            << package->id << " starts on the outgoing picture";
      }
      if (progress == 1.0) {
        EXPECT_LT(LargestDifference(pixels, b), 1e-5)
            << package->id << " ends on the incoming picture";
      }
    }
  }
}

TEST_F(SmartTransitionRuntimeTest, RequestsAreRefusedWithTheirSentences) {
  const BuiltinTransition& dissolve = *rhv::project::FindTransitionPackage("dissolve");
  const BuiltinTransition& colorBridge = *rhv::project::FindTransitionPackage("colorBridge");
  BuiltinTransition unknown = dissolve;
  unknown.id = "nothing";
  const auto single = [&](std::uint32_t flags) {
    BuiltinTransition p = dissolve;
    p.features = flags;
    return p;
  };
  const BuiltinTransition depth = single(0x1);
  const BuiltinTransition depthAndMore = single(0x181);
  struct Case {
    std::string name;
    std::function<SmartTransitionRequest()> request;
    std::string error;
  };
  const Case cases[] = {
      {"no package",
       [&] {
         SmartTransitionRequest r = Request(dissolve, 0.5);
         r.package = nullptr;
         return r;
       },
       "A Smart Transition was rendered with no package."},
      {"no size, even for an unknown package",
       [&] {
         SmartTransitionRequest r = Request(dissolve, 0.5);
         r.package = &unknown;
         r.width = 0;
         return r;
       },
       "A Smart Transition was rendered at no size."},
      {"no program",
       [&] {
         SmartTransitionRequest r = Request(dissolve, 0.5);
         r.package = &unknown;
         return r;
       },
       "This build has no program for the transition package nothing."},
      {"a planned frame missing",
       [&] {
         SmartTransitionRequest r = Request(colorBridge, 0.5);
         r.inputFrames.resize(2);
         return r;
       },
       "Package colorBridge planned a frame the caller did not supply."},
      {"an unused frame that is not premultiplied",
       [&] {
         SmartTransitionRequest r = Request(dissolve, 0.5);
         r.inputFrames.push_back(Frame(0, 1, 0.0));
         r.inputFrames.back().premultiplied = false;
         return r;
       },
       "A Smart Transition was handed a picture that is not premultiplied linear BT.709. The "
       "excursion does not "
       "convert its inputs."},
      {"another colour code",
       [&] {
         SmartTransitionRequest r = Request(dissolve, 0.5);
         r.inputFrames[1].colorCode = 1;
         return r;
       },
       "A Smart Transition was handed a picture that is not premultiplied linear BT.709. The "
       "excursion does not "
       "convert its inputs."},
      {"capability 1",
       [&] {
         SmartTransitionRequest r = Request(dissolve, 0.5);
         r.package = &depth;
         return r;
       },
       "The transition package dissolve declares a capability this renderer does not provide yet "
       "(capability bits "
       "1). The 3D substrate and the generators are phase T3 onward."},
      {"capability 1 among accepted ones",
       [&] {
         SmartTransitionRequest r = Request(dissolve, 0.5);
         r.package = &depthAndMore;
         return r;
       },
       "The transition package dissolve declares a capability this renderer does not provide yet "
       "(capability bits "
       "1). The 3D substrate and the generators are phase T3 onward."},
      {"a frame without texture",
       [&] {
         SmartTransitionRequest r = Request(dissolve, 0.5);
         r.inputFrames[0].texture = nullptr;
         return r;
       },
       "A Smart Transition input frame has no texture."},
  };
  for (const Case& c : cases) {
    const SmartTransitionResult result = RenderSmartTransition(*runtime_, c.request());
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(LastError(*runtime_), c.error) << c.name;
  }
  for (const std::uint32_t flags : {0x80u, 0x100u, 0x180u}) {
    const BuiltinTransition accepted = single(flags);
    SmartTransitionRequest r = Request(dissolve, 0.5);
    r.package = &accepted;
    EXPECT_TRUE(RenderSmartTransition(*runtime_, r).ok) << flags << ": " << LastError(*runtime_);
    EXPECT_EQ(LastError(*runtime_), "");
  }
}

TEST_F(SmartTransitionRuntimeTest, OnlyTheCompositorsOutputFormatsAreSampled) {
  const BuiltinTransition& dissolve = *rhv::project::FindTransitionPackage("dissolve");
  soft::TextureDesc desc;
  desc.width = kWidth;
  desc.height = kHeight;
  desc.format = soft::Format::R8G8B8A8Unorm;
  desc.bindFlags = soft::kBindShaderResource;
  std::shared_ptr<soft::Resource> rgba;
  ASSERT_EQ(device_->Device()->CreateTexture(desc, nullptr, &rgba), soft::kOk);
  SmartTransitionRequest request = Request(dissolve, 0.5);
  request.inputFrames[0].texture = rgba.get();
  EXPECT_FALSE(RenderSmartTransition(*runtime_, request).ok);
  EXPECT_EQ(LastError(*runtime_),
            "A Smart Transition was handed a picture in a format the excursion cannot sample. It "
            "takes the "
            "compositor's own output formats and does not convert its inputs.");
  for (const auto& entry : runtime_->SlotCache().Entries())
    EXPECT_EQ(entry.stamp, 0u) << "the claimed slot was released";
  const std::vector<std::uint8_t> bgra(static_cast<std::size_t>(kWidth * kHeight * 4), 128);
  const auto picture = device_->UploadBgraTexture(bgra.data(), kWidth, kHeight);
  request.inputFrames[0].texture = picture->texture.get();
  EXPECT_TRUE(RenderSmartTransition(*runtime_, request).ok) << "8-bit BGRA is sampled as it is";
}

TEST_F(SmartTransitionRuntimeTest, FailedCreationsCarryTheDeviceErrorNumber) {
  struct Case {
    soft::FaultKind kind;
    std::uint32_t skip;
    std::string error;
  };
  const Case cases[] = {
      {soft::FaultKind::DeferredContext, 0,
       "The Smart Transition renderer could not initialize (graphics device error 2147942414)."},
      {soft::FaultKind::Buffer, 7,
       "The Smart Transition renderer could not initialize (graphics device error 2147942414)."},
      {soft::FaultKind::Texture, 0,
       "The GPU could not allocate a Smart Transition surface (graphics device error 2147942414)."},
      {soft::FaultKind::PixelShader, 0,
       "A Smart Transition shader could not be created (graphics device error 2147942414)."},
      {soft::FaultKind::ShaderResourceView, 1,
       "A Smart Transition input could not be bound (graphics device error 2147942414)."},
      {soft::FaultKind::FinishCommandList, 0,
       "The GPU could not record the Smart Transition frame (graphics device error 2147942414)."},
  };
  const BuiltinTransition& dissolve = *rhv::project::FindTransitionPackage("dissolve");
  for (const Case& c : cases) {
    auto runtime = CreateSmartTransitionRuntime();
    SetGraphicsDevice(runtime, device_);
    device_->Device()->Faults().FailNext(c.kind, soft::kOutOfMemory, c.skip);
    EXPECT_FALSE(RenderSmartTransition(*runtime, Request(dissolve, 0.5)).ok) << c.error;
    EXPECT_EQ(LastError(*runtime), c.error);
    device_->Device()->Faults().Clear();
    EXPECT_TRUE(RenderSmartTransition(*runtime, Request(dissolve, 0.5)).ok)
        << c.error << ": " << LastError(*runtime);
  }
  EXPECT_EQ(crl::ui::DeviceErrorSuffix(0x887A0005u), " (graphics device error 2289696773).")
      << "no minus sign";
  auto withoutDevice = CreateSmartTransitionRuntime();
  EXPECT_FALSE(RenderSmartTransition(*withoutDevice, Request(dissolve, 0.5)).ok);
  EXPECT_EQ(LastError(*withoutDevice),
            "The graphics device is unavailable. Restart the editor and try again.");
}

TEST_F(SmartTransitionRuntimeTest, TwoOutputsAlternateAndAThirdHeldRenderWaits) {
  const BuiltinTransition& dissolve = *rhv::project::FindTransitionPackage("dissolve");
  SmartTransitionResult first = RenderSmartTransition(*runtime_, Request(dissolve, 0.2));
  SmartTransitionResult second = RenderSmartTransition(*runtime_, Request(dissolve, 0.4));
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_NE(first.texture, second.texture);
  const SmartTransitionResult third = RenderSmartTransition(*runtime_, Request(dissolve, 0.6));
  EXPECT_FALSE(third.ok);
  EXPECT_EQ(LastError(*runtime_),
            "The previous Smart Transition frames are still in use. Try again after the current "
            "composite finishes.");
  soft::Resource* released = first.texture;
  first = {};
  const SmartTransitionResult fourth = RenderSmartTransition(*runtime_, Request(dissolve, 0.8));
  ASSERT_TRUE(fourth.ok) << LastError(*runtime_);
  EXPECT_EQ(fourth.texture, released);
  EXPECT_EQ(runtime_->SlotOutputCount(0), 2u);
}

TEST_F(SmartTransitionRuntimeTest, AnotherDeviceReplacesTheRuntimeAndTheSameKeepsIt) {
  const BuiltinTransition& dissolve = *rhv::project::FindTransitionPackage("dissolve");
  ASSERT_TRUE(RenderSmartTransition(*runtime_, Request(dissolve, 0.5)).ok);
  SmartTransitionRuntime* before = runtime_.get();
  SetGraphicsDevice(runtime_, device_);
  EXPECT_EQ(runtime_.get(), before);
  ASSERT_TRUE(RenderSmartTransition(*runtime_, Request(dissolve, 0.5)).ok);
  EXPECT_EQ(runtime_->GetCounters().deviceObjectSetUps, 1u);
  EXPECT_EQ(runtime_->GetCounters().shadersCreated, 1u);
  SetGraphicsDevice(runtime_, crl::ui::GraphicsDevice::Create(true, true, 0));
  EXPECT_EQ(runtime_->GetCounters().deviceObjectSetUps, 0u);
  EXPECT_EQ(runtime_->ShaderCacheSize(), 0u);
}

TEST_F(SmartTransitionRuntimeTest, IdleSlotsAreRetiredAndTheirOutputsReleased) {
  const BuiltinTransition& dissolve = *rhv::project::FindTransitionPackage("dissolve");
  ASSERT_TRUE(RenderSmartTransition(*runtime_, Request(dissolve, 0.5)).ok);
  EXPECT_EQ(runtime_->SlotOutputCount(0), 1u);
  for (int i = 0; i < 40; ++i)
    RetireIdleSlots(*runtime_);
  EXPECT_EQ(runtime_->SlotOutputCount(0), 0u);
  EXPECT_EQ(runtime_->SlotCache().Entries()[0].stamp, 0u);
}

}  // namespace
}  // namespace rhv::gfx
