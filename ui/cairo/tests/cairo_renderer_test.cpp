#include "ui/cairo/cairo_renderer.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "ui/cairo/tests/cairo_fixture.h"
#include "ui/cairo/ui_device_bridge.h"
#include "ui/images/image_codec.h"
#include "ui/testing/xvfb_server.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

const Color kRed{1, 0, 0, 1};
const Color kWhite{1, 1, 1, 1};
const Color kClear{0, 0, 0, 0};

TEST_F(CairoRendererTest, SizesAndDpiAreKeptInRange) {
  EXPECT_FALSE(r.BeginFrame());  // not initialised
  NativeSurface s;
  s.pixelWidth = 0;
  s.pixelHeight = 0;
  ASSERT_TRUE(r.Initialize(s, true));
  EXPECT_TRUE(r.IsReady());
  std::vector<uint8_t> px;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(r.ReadBackTarget(px, w, h));
  EXPECT_EQ(w, 1u);
  EXPECT_EQ(h, 1u);
  ASSERT_TRUE(r.Resize(0, 0));
  ASSERT_TRUE(r.Resize(1, 7));
  ASSERT_TRUE(r.ReadBackTarget(px, w, h));
  EXPECT_EQ(w, 1u);
  EXPECT_EQ(h, 7u);
  struct Case {
    float in, dpi;
  };
  for (const Case& c : std::vector<Case>{{72, 96}, {NAN, 96}, {144, 144}, {96, 96}}) {
    r.SetDpi(c.in);
    EXPECT_EQ(r.Dpi(), c.dpi);
  }
}

TEST_F(CairoRendererTest, PrimitivesLandOnTheirPixels) {
  struct Case {
    const char* name;
    float dpi;
    void (*paint)(CairoRenderer&);
    const char* mask;
  };
  const std::vector<Case> cases = {
      {"fill", 96,
       [](CairoRenderer& r) {
         r.FillRect({1, 1, 2, 1}, kRed);
       },
       "....\n.##.\n....\n"},
      {"fill at twice the DPI", 192,
       [](CairoRenderer& r) {
         r.FillRect({0, 0, 1, 0.5f}, kRed);
       },
       "##..\n....\n....\n"},
      {"stroke", 96,
       [](CairoRenderer& r) {
         r.DrawRect({0.5f, 0.5f, 3, 2}, kRed, 1);
       },
       "####\n#..#\n####\n"},
      {"translate then scale", 96,
       [](CairoRenderer& r) {
         r.PushTransform({1, 0, 0, 1, 2, 0});
         r.PushTransform({2, 0, 0, 1, 0, 0});
         r.FillRect({0, 1, 1, 1}, kRed);  // (0, 1) maps to (2, 1), 2 wide
       },
       "....\n..##\n....\n"},
      {"clip", 96,
       [](CairoRenderer& r) {
         r.PushClip({1, 0, 2, 3});
         r.PushClip({0, 1, 4, 1});
         r.FillRect({0, 0, 4, 3}, kRed);
       },
       "....\n.##.\n....\n"},
      {"popped clip", 96,
       [](CairoRenderer& r) {
         r.PushClip({0, 0, 1, 1});
         r.PopClip();
         r.FillRect({0, 2, 4, 1}, kRed);
       },
       "....\n....\n####\n"},
      {"hole", 96,
       [](CairoRenderer& r) {
         const Point hole[4] = {{1, 1}, {3, 1}, {3, 2}, {1, 2}};
         r.FillRectExcludingPolygon({0, 0, 4, 3}, hole, 4, kRed);
       },
       "####\n#..#\n####\n"},
      {"polygon of two points", 96,
       [](CairoRenderer& r) {
         const Point line[2] = {{0, 0}, {4, 3}};
         r.FillPolygon(line, 2, kRed);
       },
       "....\n....\n....\n"},
      {"checkerboard", 96,
       [](CairoRenderer& r) {
         r.FillPattern({0, 0, 4, 3}, 0, kRed, kClear, 1);
       },
       "#.#.\n.#.#\n#.#.\n"},
      {"horizontal lines, two units a cell", 96,
       [](CairoRenderer& r) {
         r.FillPattern({0, 0, 4, 3}, 3, kRed, kClear, 2);
       },
       "####\n####\n....\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(4, 3, c.dpi);
    c.paint(r);
    EXPECT_EQ(Mask(), c.mask);
  }
}

TEST_F(CairoRendererTest, OpacityScalesColourAlphaAndKeepsItsBase) {
  Open(3, 1);
  r.PushOpacity(0.5f);
  r.PushOpacity(0.5f);
  r.FillRect({0, 0, 1, 1}, kWhite);
  r.PopOpacity();
  r.PopOpacity();
  r.PopOpacity();  // the base entry stays
  EXPECT_EQ(r.CurrentOpacity(), 1.0f);
  r.FillRect({1, 0, 1, 1}, kWhite);
  EXPECT_NEAR(At(0, 0)[3], 64, 1);
  EXPECT_EQ(At(1, 0)[3], 255);
}

TEST_F(CairoRendererTest, UnbalancedClipsAreCountedAndRepaired) {
  Open(2, 2);
  r.PopClip();
  EXPECT_EQ(r.Stats().clipImbalance, 1u);
  r.PushClip({0, 0, 1, 1});
  r.PushClip({0, 0, 1, 1});
  ASSERT_TRUE(r.Present(nullptr, nullptr));  // left pushed: one more
  EXPECT_EQ(r.Stats().clipImbalance, 2u);
  ASSERT_TRUE(r.BeginFrame());
  r.FillRect({0, 0, 2, 2}, kRed);  // nothing clips any more
  EXPECT_EQ(Mask(), "##\n##\n");
}

TEST_F(CairoRendererTest, CachesOfDashesPatternsAndGlows) {
  Open(8, 8);
  // Phases less than a sixteenth of the period apart share a style.
  r.DrawLineEx({0, 0}, {8, 0}, kRed, 1, 2, 0.0f, false);
  r.DrawLineEx({0, 0}, {8, 0}, kRed, 1, 2, 0.2f, false);
  EXPECT_EQ(r.DashStyleCount(), 1u);
  r.DrawLineEx({0, 0}, {8, 0}, kRed, 1, 0.1f, 0, false);  // 0.25 widths at least
  r.DrawLineEx({0, 0}, {8, 0}, kRed, 1, 0.2f, 0, false);
  EXPECT_EQ(r.DashStyleCount(), 2u);
  for (int i = 0; i < 64; ++i)
    r.DrawLineEx({0, 0}, {8, 0}, kRed, 1, 1 + i * 0.5f, 0, true);
  EXPECT_LE(r.DashStyleCount(), 65u);  // the cache was emptied on the way
  EXPECT_GT(r.DashStyleCount(), 0u);

  r.FillPattern({0, 0, 8, 8}, 1, kRed, kWhite, 0.5f);
  r.FillPattern({0, 0, 8, 8}, 1, kRed, kWhite, 1);
  EXPECT_EQ(r.PatternCount(), 1u);

  r.FillGlow({0, 0, 8, 8}, {0, 0}, {8, 0}, kRed, 3);
  r.FillGlow({0, 0, 8, 8}, {0, 0}, {8, 0}, kRed, 1);
  EXPECT_EQ(r.GlowBuilds(), 1u);
  r.FillGlow({0, 0, 0, 8}, {0, 0}, {8, 0}, kWhite, 1);  // empty: nothing built
  r.FillGlow({0, 0, 8, 8}, {0, 0}, {8, 0}, kWhite, 0);
  EXPECT_EQ(r.GlowBuilds(), 1u);
}

TEST_F(CairoRendererTest, GlowFollowsItsStopsAlongTheLine) {
  Open(10, 1);
  r.FillGlow({0, 0, 10, 1}, {0, 0}, {10, 0}, kWhite, 1);
  // Transparent at the start, strongest near 0.8, transparent again at the end.
  EXPECT_LT(At(0, 0)[3], 10);
  EXPECT_GT(At(7, 0)[3], 180);
  EXPECT_LT(At(9, 0)[3], 140);
}

TEST_F(CairoRendererTest, PresentCapturesAndSavesTheFrame) {
  Open(6, 4);
  r.FillRect({0, 0, 3, 4}, {0, 0, 1, 0.5f});
  FrameCapture capture;
  const std::filesystem::path png = std::filesystem::temp_directory_path() /
                                    ("rhv-cairo-frame-" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(r.Present(&png, &capture));
  EXPECT_TRUE(capture.complete);
  EXPECT_TRUE(capture.premultiplied);
  ASSERT_EQ(capture.pixels.size(), 6u * 4 * 4);
  EXPECT_NEAR(capture.pixels[0], 128, 1);  // premultiplied blue
  EXPECT_NEAR(capture.pixels[3], 128, 1);
  const DecodedImage saved = DecodeImage(png);
  ASSERT_EQ(saved.width, 6u);
  for (size_t i = 0; i < saved.pixels.size(); ++i)
    EXPECT_NEAR(saved.pixels[i], capture.pixels[i], 1);
  std::filesystem::remove(png);
  EXPECT_EQ(r.SaveFramePng(""), kFrameFailed);
  EXPECT_EQ(r.WriteFramePixels(-1), kFrameFailed);
}

TEST_F(CairoRendererTest, GeometryCairoCannotTakeIsRefusedAndDrawingGoesOn) {
  // Each call once failed the context for good (every later frame blank) or never returned.
  constexpr float kInf = INFINITY;
  constexpr float kHuge = 1e30f;
  static const std::vector<uint32_t> pixels(4, 0xFF00FF00u);
  struct Case {
    const char* name;
    std::function<void(CairoRenderer&)> paint;
    bool drawsNothing;  // refused outright rather than drawn within bounds
  };
  const std::vector<Case> cases = {
      {"transform holding NaN",
       [](CairoRenderer& r) {
         r.PushTransform({NAN, 0, 0, 1, 0, 0});
         r.FillRect({0, 0, 4, 4}, kRed);
         r.DrawText(u"Hi", {0, 0, 4, 4}, kRed, 12, false, 0, 0, false, 0, false, true);
         r.PopTransform();
       },
       true},
      {"infinite scale",
       [](CairoRenderer& r) {
         r.PushTransform({kInf, 0, 0, kInf, 0, 0});
         r.FillCircle({1, 1}, 1, kRed);
         r.PopTransform();
       },
       true},
      {"scale of zero",
       [](CairoRenderer& r) {
         r.PushTransform({0, 0, 0, 0, 1, 1});
         r.FillRect({0, 0, 4, 4}, kRed);
         r.PopTransform();
       },
       true},
      {"pattern with an infinite cell",
       [](CairoRenderer& r) {
         r.FillPattern({0, 0, 4, 4}, 0, kRed, kWhite, kInf);
       },
       true},
      {"pattern with a huge cell",
       [](CairoRenderer& r) {
         r.FillPattern({0, 0, 4, 4}, 0, kRed, kWhite, kHuge);
       },
       false},
      {"circle of infinite radius",
       [](CairoRenderer& r) {
         r.FillCircle({2, 2}, kInf, kRed);
       },
       true},
      {"circle of minus infinite radius",
       [](CairoRenderer& r) {
         r.FillCircle({2, 2}, -kInf, kRed);
       },
       true},
      {"circle of a huge radius",
       [](CairoRenderer& r) {
         r.FillCircle({2, 2}, kHuge, kRed);
       },
       false},
      {"circle at infinity",
       [](CairoRenderer& r) {
         r.FillCircle({kInf, 2}, 1, kRed);
       },
       true},
      {"rounded rectangle of infinite size",
       [](CairoRenderer& r) {
         r.FillRoundedRect({0, 0, kInf, kInf}, 2, kRed);
       },
       true},
      {"rounded rectangle of infinite radius",
       [](CairoRenderer& r) {
         r.FillRoundedRect({0, 0, 4, 4}, kInf, kRed);
       },
       true},
      {"rounded rectangle of huge size and radius",
       [](CairoRenderer& r) {
         r.FillRoundedRect({0, 0, kHuge, kHuge}, kHuge, kRed);
       },
       false},
      {"outlined rounded rectangle of huge size and radius",
       [](CairoRenderer& r) {
         r.DrawRoundedRect({0, 0, kHuge, kHuge}, kHuge, kRed, 1);
       },
       false},
      {"outlined rounded rectangle of infinite radius",
       [](CairoRenderer& r) {
         r.DrawRoundedRect({0, 0, 4, 4}, kInf, kRed, 1);
       },
       true},
      {"rectangle of NaN",
       [](CairoRenderer& r) {
         r.FillRect({NAN, 0, 4, 4}, kRed);
       },
       true},
      {"line to infinity",
       [](CairoRenderer& r) {
         r.DrawLine({0, 0}, {kInf, 3}, kRed, 1);
       },
       true},
      {"dashes longer than any line",
       [](CairoRenderer& r) {
         r.DrawLineEx({0, 1}, {4, 3}, kRed, 1e-30f, kHuge, 0, false);
       },
       false},
      {"dashes of NaN",
       [](CairoRenderer& r) {
         r.DrawLineEx({0, 1}, {4, 3}, kRed, 1, NAN, 0, false);
       },
       true},
      {"polygon with a NaN corner",
       [](CairoRenderer& r) {
         const Point corners[3] = {{0, 0}, {4, NAN}, {0, 4}};
         r.FillPolygon(corners, 3, kRed);
       },
       true},
      {"glow along an endless line",
       [](CairoRenderer& r) {
         r.FillGlow({0, 0, 4, 4}, {0, 0}, {kHuge, 0}, kRed, 1);
       },
       false},
      {"picture into a rectangle of NaN",
       [](CairoRenderer& r) {
         const uint32_t id = r.RegisterImage(pixels.data(), 2, 2, 0);
         r.DrawRegisteredImage(id, {0, 0, NAN, 4}, std::nullopt, 1, kSampleNearest);
         r.DrawRegisteredImage(id, {0, 0, 4, 4}, Rect{0, 0, kInf, 1}, 1, kSampleNearest);
       },
       true},
      {"focus ring of infinite radius",
       [](CairoRenderer& r) {
         r.DrawAnimatedFocusRing({0, 0, 4, 4}, kInf, kRed, kWhite, 0, 1);
         r.DrawRainbowRing({0, 0, 4, 4}, 1, NAN, 1);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(4, 4);
    c.paint(r);
    EXPECT_EQ(cairo_status(r.Context()), CAIRO_STATUS_SUCCESS);
    if (c.drawsNothing) {
      EXPECT_EQ(Mask(), "....\n....\n....\n....\n");
    }
    r.Clear(kClear);
    r.FillRect({0, 0, 1, 1}, kRed);
    EXPECT_EQ(At(0, 0)[3], 255) << "drawing goes on in the same frame";
    EXPECT_TRUE(r.Present(nullptr, nullptr));
    EXPECT_TRUE(r.IsReady());
  }
}

TEST_F(CairoRendererTest, AFailedContextLosesItsFrameAndTheNextFrameDraws) {
  struct Case {
    const char* name;
    void (*fail)(cairo_t*);
  };
  const Case cases[] = {
      {"the context", [](cairo_t* cr) { cairo_scale(cr, 0, 0); }},
      {"the target", [](cairo_t* cr) { cairo_surface_finish(cairo_get_target(cr)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(2, 2);
    c.fail(r.Context());
    r.FillRect({0, 0, 2, 2}, kRed);
    EXPECT_FALSE(r.IsReady()) << "a failed context cannot draw";
    EXPECT_FALSE(r.Present(nullptr, nullptr)) << "the frame is lost, not reported as shown";
    EXPECT_TRUE(r.IsReady());
    ASSERT_TRUE(r.BeginFrame());
    r.Clear(kClear);
    r.FillRect({0, 0, 1, 2}, kRed);
    EXPECT_EQ(Mask(), "#.\n#.\n");
    EXPECT_TRUE(r.Present(nullptr, nullptr));
  }
  // A context that fails between frames is replaced when the next frame begins.
  Open(2, 2);
  ASSERT_TRUE(r.Present(nullptr, nullptr));
  cairo_scale(r.Context(), 0, 0);
  ASSERT_TRUE(r.BeginFrame());
  r.FillRect({0, 0, 2, 1}, kRed);
  EXPECT_EQ(At(1, 0)[3], 255);
  EXPECT_TRUE(r.Present(nullptr, nullptr));
}

TEST_F(CairoRendererTest, CapturedBaseFrameLastsUntilTheSizeChanges) {
  Open(4, 2);
  r.FillRect({0, 0, 2, 2}, kRed);
  ASSERT_TRUE(r.CaptureBaseFrame());
  r.Clear(kClear);
  ASSERT_TRUE(r.HasCapturedBaseFrame());
  ASSERT_TRUE(r.DrawCapturedBaseFrame());
  EXPECT_EQ(Mask(), "##..\n##..\n");
  ASSERT_TRUE(r.Resize(5, 2));
  EXPECT_FALSE(r.HasCapturedBaseFrame());
  EXPECT_FALSE(r.DrawCapturedBaseFrame());
}

TEST_F(CairoRendererTest, TextAndIconsDrawAndCount) {
  Open(80, 24);
  r.SetDrawCounting(true);
  r.DrawText(u"Hello", {2, 2, 76, 20}, kWhite, 13, false, 0, 1, true, 0, false, true);
  r.DrawText(u"", {2, 2, 76, 20}, kWhite, 13, false, 0, 1, true, 0, false, true);
  static constexpr char kIcon[] =
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4"><rect width="4" height="4"/></svg>)";
  r.DrawIcon(kIcon, {70, 0, 10, 10}, kRed);
  const RendererStats stats = r.Stats();
  EXPECT_EQ(stats.texts, 1u);
  EXPECT_EQ(stats.textDraws, 1u);
  EXPECT_EQ(stats.icons, 1u);
  EXPECT_EQ(At(75, 5), (std::vector<int>{0, 0, 255, 255}));
  int inked = 0;
  for (uint32_t x = 2; x < 40; ++x)
    inked += At(x, 12)[3] > 0;
  EXPECT_GT(inked, 3);
  r.SetPaintSuppressionMask(kSuppressShape);
  r.FillRect({0, 0, 80, 24}, kRed);
  EXPECT_EQ(At(1, 1)[3], 0);
}

TEST(GpuRendererChoiceTest, SwitchesCountOnlyAsWholeTokens) {
  struct Case {
    const char* env;
    const char* line;
    int preference;
    bool gpu;
  };
  const std::vector<Case> cases = {
      {"1", "reelhaven --no-gpu-renderer", 0, false},
      {"0", "reelhaven --gpu-renderer", 0, false},
      {"", "reelhaven --gpu-renderer", 0, true},
      {"", "reelhaven\t--gpu-renderer\tx", 0, true},
      {"", "reelhaven --gpu-rendererx", 0, false},
      {"", "reelhaven x--gpu-renderer", 0, false},
      {"1", "reelhaven", 0, true},  // the environment beats a stored "off"
      {"yes", "reelhaven", 1, true},
      {"", "reelhaven", 0, false},
      {"", "reelhaven", -1, false},
      {"", "--no-gpu-renderer --gpu-renderer", 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveGpuRendererFrom(c.env, c.line, c.preference), c.gpu)
        << c.env << " | " << c.line << " | " << c.preference;
  }
}

// The shared device as a frame sees it: each timed attempt takes `wait` microseconds of the
// test clock, and the lock is free or held elsewhere as the test says.
class ScriptedDevice : public GraphicsDeviceProvider {
 public:
  gpu::soft::Device* Device() override { return nullptr; }
  bool TryLock(int32_t) override {
    log += 'T';
    clock += wait;
    return Take();
  }
  bool Lock() override {
    log += 'P';
    return Take();
  }
  void Unlock() override { --depth; }
  bool Take() {
    if (free) ++depth;
    return free;
  }
  bool free = true;
  int64_t wait = 0, clock = 0;
  int depth = 0;
  std::string log;
};

TEST(SharedDeviceLockTest, SlowOrFailedWaitsMakeFramesTakeTheLockOnlyWhenFree) {
  struct Frame {
    bool free;
    int64_t wait;
  };
  struct Case {
    const char* name;
    int32_t timeout;
    std::vector<Frame> frames;
    const char* expected;  // per frame: T timed or P plain attempt, + drawn or - skipped
  };
  const Frame busy{false, 2000}, quick{true, 0}, freeNow{true, 0}, heldElsewhere{false, 0};
  const std::vector<Case> cases = {
      {"a failed wait: seven plain frames, then timed again",
       2000,
       {busy, freeNow, freeNow, freeNow, freeNow, freeNow, freeNow, freeNow, quick},
       "T-P+P+P+P+P+P+P+T+"},
      {"a wait of 600 of 2000 counts as slow",
       2000,
       {{true, 600}, freeNow, freeNow, freeNow, freeNow, freeNow, freeNow, freeNow, quick},
       "T+P+P+P+P+P+P+P+T+"},
      {"a wait of 400 of 2000 does not", 2000, {{true, 400}, quick}, "T+T+"},
      {"a plain frame that finds the device held is skipped and does not count",
       2000,
       {busy, freeNow, heldElsewhere, freeNow, freeNow, freeNow, freeNow, freeNow, freeNow, quick},
       "T-P+P-P+P+P+P+P+P+T+"},
      {"no timeout never waits", 0, {heldElsewhere, freeNow}, "P-P+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDevice device;
    CairoRenderer r;
    NativeSurface s;
    s.pixelWidth = 4;
    s.pixelHeight = 4;
    ASSERT_TRUE(r.Initialize(s, false));
    r.SetLockTimeoutMicros(c.timeout);
    r.SetMicrosecondClockForTesting([&device] { return device.clock; });
    r.SetGraphicsDeviceProvider(&device);
    std::string seen;
    uint64_t skipped = 0;
    for (const Frame& f : c.frames) {
      device.free = f.free;
      device.wait = f.wait;
      const size_t before = device.log.size();
      const bool drawn = r.BeginFrame();
      seen += device.log.substr(before);
      seen += drawn ? '+' : '-';
      if (!drawn) {
        ++skipped;
        EXPECT_EQ(device.depth, 0);
        continue;
      }
      // Held while the frame draws, given back once it is presented.
      EXPECT_TRUE(r.HoldsDeviceLock());
      EXPECT_EQ(device.depth, 1);
      EXPECT_TRUE(r.Present(nullptr, nullptr));
      EXPECT_EQ(device.depth, 0);
    }
    EXPECT_EQ(seen, c.expected);
    EXPECT_EQ(r.Stats().busyFrames, skipped);
  }
}

TEST(SharedDeviceLockTest, TheLockIsGivenBackWhenTheProviderOrTargetGoes) {
  ScriptedDevice device, other;
  CairoRenderer r;
  NativeSurface s;
  ASSERT_TRUE(r.Initialize(s, false));
  r.SetMicrosecondClockForTesting([&device] { return device.clock; });
  r.SetGraphicsDeviceProvider(&device);
  ASSERT_TRUE(r.BeginFrame());
  EXPECT_EQ(r.Stats().lockWaits, 1u);
  r.SetGraphicsDeviceProvider(&other);
  EXPECT_EQ(device.depth, 0);
  ASSERT_TRUE(r.BeginFrame());
  EXPECT_EQ(other.depth, 1);
  ASSERT_TRUE(r.Initialize(s, false));  // a new target releases the old one's hold
  EXPECT_EQ(other.depth, 0);
  EXPECT_FALSE(r.HoldsDeviceLock());
}

// Whether another thread finds the device free (and gives it back at once).
bool FreeForOthers(GraphicsDevice& device) {
  auto attempt = std::async(std::launch::async, [&device] {
    if (!device.TryLock()) return false;
    device.Unlock();
    return true;
  });
  EXPECT_EQ(attempt.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  return attempt.get();
}

TEST(SharedDeviceLockTest, FramesHoldTheRealDeviceAndSkipWhileAWorkerHoldsIt) {
  const auto device = GraphicsDevice::Create(true, false, 0);
  ASSERT_TRUE(device);
  UiDeviceBridge bridge(device);
  CairoRenderer r;
  ASSERT_TRUE(r.Initialize(NativeSurface{}, false));
  r.SetGraphicsDeviceProvider(&bridge);
  r.SetLockTimeoutMicros(1000);

  ASSERT_TRUE(r.BeginFrame());
  EXPECT_FALSE(FreeForOthers(*device));
  EXPECT_TRUE(r.Present(nullptr, nullptr));
  EXPECT_TRUE(FreeForOthers(*device));

  // A worker holds the device: the frame gives up after its timeout and is skipped.
  std::promise<void> holding, release;
  auto worker = std::async(std::launch::async, [&] {
    device->Lock();
    holding.set_value();
    release.get_future().wait_for(std::chrono::seconds(5));
    device->Unlock();
  });
  ASSERT_EQ(holding.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_FALSE(r.BeginFrame());
  EXPECT_EQ(r.Stats().busyFrames, 1u);
  release.set_value();
  ASSERT_EQ(worker.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(r.BeginFrame());
  EXPECT_TRUE(r.Present(nullptr, nullptr));
  EXPECT_TRUE(FreeForOthers(*device));

  // Without a device the bridge never gives the lock.
  UiDeviceBridge none(nullptr);
  EXPECT_FALSE(none.TryLock(10));
  EXPECT_FALSE(none.Lock());
}

TEST(SharedDeviceLockTest, SubmissionWaitComesFromTheEnvironmentText) {
  const struct {
    const char* value;
    int32_t micros;
  } cases[] = {{nullptr, 2000},
               {"", 2000},
               {"750", 750},
               {"0", 0},
               {"-5", 0},
               {"12ab", 2000},
               {"+9", 9},
               {"1234567890123456", 2000},
               {"99999999999", 2147483647}};
  for (const auto& c : cases)
    EXPECT_EQ(ParseSubmissionWait(c.value), c.micros) << (c.value ? c.value : "(unset)");
}

TEST(DiagnosticsTest, PaintSuppressionWordsAndPreference) {
  struct Case {
    std::string value;
    uint32_t mask;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"text,image", kSuppressText | kSuppressImage},
      {"textimage", kSuppressText | kSuppressImage},
      {"Text", 0},  // words are case-sensitive
      {"shape line icon paragraph",
       kSuppressShape | kSuppressLine | kSuppressIcon | kSuppressParagraph},
      {std::string(128, 'x') + "text", 0},  // too long: off
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParsePaintSuppression(c.value), c.mask) << c.value;
  EXPECT_FALSE(GetGpuRendererPreference().has_value());
  SetGpuRendererPreference(false);
  EXPECT_EQ(GetGpuRendererPreference(), std::optional<bool>(false));
  SetGpuRendererPreference(std::nullopt);
  EXPECT_FALSE(GetGpuRendererPreference().has_value());
}

TEST_F(CairoRendererTest, TextFitProbeReportsTextsWiderThanTheirBoxes) {
  Open(200, 40);
  r.DrawText(u"Wide enough", {0, 0, 200, 20}, kWhite, 13, false, 0, 1, true, 0, false, true);
  EXPECT_TRUE(r.TextFitReports().empty());  // the probe is off
  r.SetTextFitCheck(true);
  r.DrawText(u"Wide enough", {0, 0, 200, 20}, kWhite, 13, false, 0, 1, true, 0, false, true);
  r.DrawText(u"Far too long for this", {0, 0, 20, 20}, kWhite, 13, false, 0, 1, true, 0, false,
             true);
  ASSERT_EQ(r.TextFitReports().size(), 1u);
  EXPECT_EQ(r.TextFitReports()[0].rfind("Far too long for this needs ", 0), 0u);
  EXPECT_NE(r.TextFitReports()[0].find(" dip in 20"), std::string::npos);
  // With a probe rectangle only texts centred inside it are checked.
  r.SetTextFitCheck(true, {100, 0, 100, 40});
  r.DrawText(u"Far too long for this", {0, 0, 20, 20}, kWhite, 13, false, 0, 1, true, 0, false,
             true);
  EXPECT_EQ(r.TextFitReports().size(), 1u);
}

TEST_F(CairoRendererTest, MarqueeWashesAndOutlinesItsRectangle) {
  Open(10, 10);
  r.DrawMarquee({0, 0, 0, 5});
  EXPECT_EQ(At(0, 0)[3], 0);
  r.DrawMarquee({0.5f, 0.5f, 8, 8});
  EXPECT_GT(At(0, 0)[3], 180);      // the dark line (and perhaps a dash) on the edge
  EXPECT_NEAR(At(4, 4)[3], 31, 1);  // the 0.12 wash inside
}

TEST(CairoX11Test, PresentsToAWindowOfARealServer) {
  testing::XvfbServer server("320x200x24");
  if (!server.Started()) GTEST_SKIP() << "no Xvfb";
  xcb_connection_t* c = xcb_connect(server.Display().c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const uint32_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 40, 30, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  xcb_map_window(c, window);
  xcb_flush(c);

  CairoRenderer r;
  NativeSurface s{NativeSurface::Kind::kX11, c, window, 40, 30};
  ASSERT_TRUE(r.Initialize(s, false));
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(r.BeginFrame());
    r.Clear({0, 0, 0, 1});
    r.FillRect({10, 5, 20, 10}, {0, 1, 0, 1});
    ASSERT_TRUE(r.Present(nullptr, nullptr));
  }
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, 40, 30, ~0u), nullptr);
  ASSERT_NE(image, nullptr);
  const uint8_t* data = xcb_get_image_data(image);
  auto pixel = [data](int x, int y) { return data + (y * 40 + x) * 4; };
  EXPECT_EQ(pixel(15, 10)[1], 255);  // green inside
  EXPECT_EQ(pixel(15, 10)[2], 0);
  EXPECT_EQ(pixel(2, 2)[1], 0);  // black outside
  free(image);
  xcb_disconnect(c);
}

}  // namespace
}  // namespace crl::ui
