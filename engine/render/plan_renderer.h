#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/plans/program_frame_plan.h"
#include "engine/queue/program_frame_records.h"
#include "engine/render/alpha_masks.h"
#include "engine/render/effect_results.h"
#include "engine/render/generated_effects.h"
#include "engine/render/generated_rasters.h"
#include "engine/render/layer_sources.h"
#include "engine/render/timecode_overlay.h"
#include "gpu/compositor/composite_layer.h"
#include "media/video/video_frame.h"

namespace crl::ui {
class GraphicsDevice;
}

namespace rhv::gfx {
class SmartTransitionRuntime;
class VideoCompositor;
class VisualizationPlatePainter;
}  // namespace rhv::gfx

// A frame plan drawn on the shared graphics device into one composed picture.
namespace rhv::engine {

struct RenderedPlan {
  std::optional<rhv::media::VideoFrame> frame;
  bool hardwareDecoded = true;
  bool playerPath = false;
  // A source answered with an earlier frame than asked for; the worker draws again.
  bool coarse = false;
  // The same in a scrub jump; the worker retries the request.
  bool incomplete = false;
  bool canceled = false;
  // The plan's sources were allowed to answer early (scrubbing outside playback).
  bool earlyArmed = false;
  std::vector<MediaSlate> slates;
  std::string error;
};

// What the worker lends the renderer for one job. Everything here lives on the worker thread.
struct PlanRendererContext {
  // The job.
  bool exact = false;
  bool playing = false;
  double speed = 1.0;
  bool fromPlaybackPreview = false;
  std::int64_t scrubDelta = 0;
  // The queue's settings.
  bool background = false;
  bool allowCoarse = false;
  bool largerPassThrough = false;
  // The device and what the sources share with other queues.
  crl::ui::GraphicsDevice* device = nullptr;
  // The same device, for what keeps it (mask rasters, the sources' frame converters).
  std::shared_ptr<crl::ui::GraphicsDevice> sharedDevice;
  rhv::gfx::VideoCompositor* compositor = nullptr;
  // The compositor generated effects compose their surfaces with.
  rhv::gfx::VideoCompositor* effectCompositor = nullptr;
  rhv::gfx::VisualizationPlatePainter* painter = nullptr;
  rhv::media::SourceBytesProvider* sourceBytes = nullptr;
  rhv::media::ProgramFrameCache* frameCache = nullptr;
  rhv::media::FrameTextureCopier* copier = nullptr;
  rhv::media::DecodedFrameStore* decoderPool = nullptr;
  const rhv::media::CutoutQueue* cutouts = nullptr;
  const void* poolOwner = nullptr;
  std::function<bool()> cancelled;
  std::function<void(rhv::media::VideoFrame)> earlyFrame;
  std::function<std::uint64_t()> clock;  // microseconds; the steady clock when empty
  // Advanced once per job; every source state a job uses carries it.
  std::uint64_t frameSerial = 0;
  SourceStateMap primarySources;
  SourceStateMap secondarySources;
  SourceStateMap blendSources;
  SourceStateMap shutterSources;
  std::vector<AlphaMaskCacheEntry> masks;
  rhv::gfx::TitleRasterizer* titles = nullptr;
  rhv::gfx::GraphicRenderer* graphics = nullptr;
  rhv::gfx::SmartTransitionRuntime* transitions = nullptr;
  // The transparent plate generated layers draw onto; made on first use.
  std::shared_ptr<void> clearPlate;
  // Colour matte plates by clip id, under a key of their colour and raster. A plate is one
  // pixel stretched over its raster, so it holds the bytes of that pixel only.
  struct ColorPlate {
    std::uint64_t key = 0;
    std::uint64_t lastUse = 0;
    std::shared_ptr<void> texture;
    std::uint64_t bytes = 0;
  };
  std::map<std::uint64_t, ColorPlate> colorMattes;
  TitleRasterCache titleRasters;
  GraphicRasterCache graphicRasters;
  GeneratedEffectCache generatedEffects;
  // Media layers' effect chains already applied; kept across device changes.
  EffectResultCache effectResults;
  // This job's lookups in it.
  std::uint32_t effectResultHits = 0;
  std::uint32_t effectResultMisses = 0;
  // Decoders of graphic media slots, by clip id and slot ("<clip id>/<slot id>").
  std::map<std::string, std::unique_ptr<LayerSourceState>> slotSources;
  // Where a title asks for a family that is not there; each family is told once.
  std::function<void(ProgramFontNotice)> fontNotice;
  std::set<std::u16string> reportedFonts;
  // This job's rasterisations and the microseconds they took.
  std::uint32_t titleRasterizes = 0;
  std::uint32_t graphicRasterizes = 0;
  std::uint64_t titleUs = 0;
  std::uint64_t graphicUs = 0;
  SourceStatistics statistics;
  std::uint64_t compositeUs = 0;
};

// Draws the plan: every layer's surface through its composite layer, then one composition.
// `alwaysCompose` composes even without any layer; `secondarySources` draws a frame at another
// time than the current one (its own source states, no store in forward play).
RenderedPlan RenderProgramFramePlan(PlanRendererContext& context, const ProgramFramePlan& plan,
                                    bool alwaysCompose, bool secondarySources);

// The plan is one untouched source that the frame can stand for as it is.
bool PlanPassThrough(const ProgramFramePlan& plan, const rhv::media::VideoFrame& frame,
                     bool allowLarger);

// A whole frame stretched over the output.
rhv::gfx::CompositeLayer FrameLayer(const rhv::media::VideoFrame& frame, std::int32_t outputWidth,
                                    std::int32_t outputHeight);

// Turns the composition by a quarter, half or three quarters; other angles change nothing.
void RotateComposition(rhv::gfx::CompositeRequest& request, std::int32_t degrees);

// What stands in for a media layer whose frame could not be decoded.
MediaSlate MakeDecodeErrorSlate(const ProgramFramePlan& plan, const ProgramLayer& layer,
                                const std::string& detail);

// The per-frame random value the compositor dithers with, from the plan time.
float PlanDitherSeed(std::int64_t time);

// The raster of a generated layer: the output size, or for a layer lifted out of a nested
// sequence its nested canvas at the nearest of nine scale steps at or above its scale.
struct LayerRaster {
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::int32_t nominalWidth = 1;
  std::int32_t nominalHeight = 1;
  std::int32_t nestedWidth = 0;
  std::int32_t nestedHeight = 0;
};
LayerRaster LayerRasterSize(const ProgramLayer& layer, std::int32_t outputWidth,
                            std::int32_t outputHeight, std::int32_t canvasWidth,
                            std::int32_t canvasHeight);

// After a job: source states the job did not use are parked (or dropped).
void RetireUnusedSources(PlanRendererContext& context);

// The 8-bit premultiplied BGRA pixel of a straight colour.
std::array<std::uint8_t, 4> PremultipliedBgra(const crl::Color& color);

}  // namespace rhv::engine
