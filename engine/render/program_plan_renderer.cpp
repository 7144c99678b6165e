#include "engine/render/program_plan_renderer.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>
#include <utility>

#include "engine/builder/plan_builder.h"
#include "engine/plans/plan_queries.h"
#include "engine/queue/cache_eviction.h"
#include "engine/render/source_prefetch.h"
#include "gpu/compositor/video_compositor.h"
#include "gpu/device/frame_texture_copier.h"
#include "gpu/device/graphics_device.h"
#include "gpu/plates/visualization_plate_painter.h"
#include "gpu/transitions/smart_transition_runtime.h"
#include "media/bytes/source_byte_cache.h"
#include "project/model/project.h"

namespace rhv::engine {
namespace {

// Entries unused for this many frames go, and the least recently used beyond 64 MiB.
constexpr std::uint64_t kCacheEntryAge = 120;
constexpr std::uint64_t kCacheBudgetBytes = 64ull << 20;

struct TrimmedCache {
  std::uint32_t evicted = 0;
  std::uint64_t entries = 0;
  std::uint64_t bytes = 0;
};

// Trims a cache keyed by a 64-bit key whose entries carry `lastUse` and `bytes`.
template <typename Cache>
TrimmedCache TrimByteCountedCache(Cache& cache, std::uint64_t serial) {
  TrimmedCache trimmed;
  std::vector<CacheEntryUse> uses;
  bool stale = false;
  for (const auto& [key, entry] : cache) {
    uses.push_back({key, entry.lastUse, entry.bytes});
    trimmed.bytes += entry.bytes;
    stale = stale || (entry.lastUse < serial && serial - entry.lastUse > kCacheEntryAge);
  }
  if (stale || trimmed.bytes > kCacheBudgetBytes) {
    for (const std::uint64_t key : ChooseEvictions(uses, serial, kCacheBudgetBytes, kCacheEntryAge)) {
      const auto it = cache.find(key);
      if (it == cache.end()) continue;
      trimmed.bytes -= it->second.bytes;
      cache.erase(it);
      ++trimmed.evicted;
    }
  }
  trimmed.entries = cache.size();
  return trimmed;
}

// The clips a frame decodes, down through nested plans and all four plans of a smart transition
// (its sides and the extra frames it asks for), each once.
void CollectDrawnClipIds(const ProgramFramePlan& plan, std::vector<std::uint64_t>& clipIds) {
  for (const ProgramLayer& layer : plan.layers) {
    if (layer.nestedPlan) CollectDrawnClipIds(*layer.nestedPlan, clipIds);
    if (const auto& smart = layer.smartTransition) {
      for (const auto& side : {smart->outgoingPlan, smart->incomingPlan, smart->extraOutgoingPlan,
                               smart->extraIncomingPlan}) {
        if (side) CollectDrawnClipIds(*side, clipIds);
      }
    }
    if (IsDecodableMediaLayer(layer) &&
        std::find(clipIds.begin(), clipIds.end(), layer.clip.id) == clipIds.end()) {
      clipIds.push_back(layer.clip.id);
    }
  }
}

}  // namespace

ProgramPlanRenderer::ProgramPlanRenderer(std::function<std::uint64_t()> clock)
    : compositor_(std::make_unique<rhv::gfx::VideoCompositor>()),
      effectCompositor_(std::make_unique<rhv::gfx::VideoCompositor>()),
      painter_(std::make_unique<rhv::gfx::VisualizationPlatePainter>()),
      titles_(std::make_unique<rhv::gfx::TitleRasterizer>()),
      graphics_(std::make_unique<rhv::gfx::GraphicRenderer>()),
      transitions_(rhv::gfx::CreateSmartTransitionRuntime()) {
  context_.clock = std::move(clock);
  context_.poolOwner = this;
}

ProgramPlanRenderer::~ProgramPlanRenderer() {
  // Decoders go back to the pool they may have come from only while it is known; without one
  // they close here.
  context_.primarySources.clear();
  context_.secondarySources.clear();
  context_.blendSources.clear();
  context_.shutterSources.clear();
  context_.slotSources.clear();
}

std::unique_ptr<ProgramFrameRenderer> ProgramPlanRenderer::Make() {
  return std::make_unique<ProgramPlanRenderer>();
}

std::optional<ProgramPlanBuild> ProgramPlanRenderer::BuildPlan(
    const rhv::project::Project& snapshot, std::uint64_t sequenceId, std::int64_t time,
    const ProgramFrameOptions& options, rhv::media::AudioAnalysisStore* assets) {
  const rhv::project::Sequence* sequence = snapshot.FindSequence(sequenceId);
  if (sequence == nullptr) return std::nullopt;
  PlanBuildOptions build;
  build.ignoreOptimizedMedia = options.ignoreOptimizedMedia;
  build.softwareDecodeOptimized = options.softwareDecodeOptimized;
  build.excludedClipId = options.excludedClipId;
  build.audioAnalysis = assets;
  ProgramPlanBuild result;
  result.plan = BuildProgramFramePlan(snapshot, *sequence, time, build);
  result.frameRate = (*sequence)->settings.frameRate;
  result.sequenceDuration = sequence->Duration();
  return result;
}

void ProgramPlanRenderer::SwitchDevice(const std::shared_ptr<crl::ui::GraphicsDevice>& device) {
  // Frames and decoders of the old device must not be drawn on the new one.
  context_.primarySources.clear();
  context_.secondarySources.clear();
  context_.blendSources.clear();
  context_.shutterSources.clear();
  context_.masks.clear();
  context_.titleRasters.clear();
  context_.graphicRasters.clear();
  context_.generatedEffects.clear();
  context_.slotSources.clear();
  context_.clearPlate.reset();
  context_.colorMattes.clear();
  device_ = device;
  titles_->SetGraphicsDevice(device);
  graphics_->SetGraphicsDevice(device);
  rhv::gfx::SetGraphicsDevice(transitions_, device);
  compositor_->SetGraphicsDevice(device);
  effectCompositor_->SetGraphicsDevice(device);
  painter_->SetGraphicsDevice(device);
  copier_ = device ? std::make_unique<crl::ui::GraphicsDeviceFrameCopier>(device) : nullptr;
}

rhv::gfx::VideoCompositor* ProgramPlanRenderer::MainCompositor() { return compositor_.get(); }

PrefetchPass ProgramPlanRenderer::MakePrefetchPass() { return RunSourcePrefetchPass; }

void ProgramPlanRenderer::AdoptPrefetched(const ProgramFramePlan& plan,
                                          PlaybackPrefetch& prefetch) {
  std::vector<std::uint64_t> clipIds;
  CollectDrawnClipIds(plan, clipIds);
  if (clipIds.empty()) return;
  // Stamped for the job about to run, so that its retirement does not park them unused.
  AdoptPrefetchedSources(context_.primarySources, clipIds, context_.frameSerial + 1, prefetch);
}

std::vector<PrefetchDecoderHint> ProgramPlanRenderer::DecoderHints(std::int64_t time) const {
  return OpenSourceHints(context_.primarySources, time);
}

ProgramFrameAnswer ProgramPlanRenderer::Draw(const ProgramFrameDraw& draw) {
  PlanRendererContext& c = context_;
  ++c.frameSerial;
  c.exact = draw.exact;
  c.playing = draw.playing;
  c.speed = draw.speed;
  c.fromPlaybackPreview = draw.fromPlaybackPreview;
  c.scrubDelta = draw.scrubDelta;
  c.background = draw.background;
  c.allowCoarse = draw.allowCoarse;
  c.largerPassThrough = draw.allowLargerPassThrough;
  c.device = &draw.device;
  c.sharedDevice = device_;
  c.compositor = compositor_.get();
  c.effectCompositor = effectCompositor_.get();
  c.painter = painter_.get();
  c.titles = titles_.get();
  c.graphics = graphics_.get();
  c.fontNotice = draw.fontNotice;
  c.titleRasterizes = 0;
  c.graphicRasterizes = 0;
  c.titleUs = 0;
  c.graphicUs = 0;
  c.transitions = transitions_.get();
  if (transitions_) rhv::gfx::RetireIdleSlots(*transitions_);
  c.sourceBytes = draw.sourceBytes;
  c.frameCache = draw.frameCache;
  c.copier = copier_.get();
  c.decoderPool = draw.decoderPool;
  c.cutouts = draw.cutouts;
  c.cancelled = draw.cancelled;
  c.earlyFrame = draw.earlyFrame;
  c.statistics = {};
  c.compositeUs = 0;
  c.effectResultHits = 0;
  c.effectResultMisses = 0;

  RenderedPlan rendered = RenderProgramFramePlan(c, draw.plan, draw.alwaysCompose, false);
  RetireUnusedSources(c);
  const TrimmedCache titles = TrimByteCountedCache(c.titleRasters, c.frameSerial);
  const TrimmedCache graphics = TrimByteCountedCache(c.graphicRasters, c.frameSerial);
  const TrimmedCache effects = TrimByteCountedCache(c.effectResults, c.frameSerial);
  const TrimmedCache mattes = TrimByteCountedCache(c.colorMattes, c.frameSerial);

  ProgramFrameAnswer answer;
  answer.canceled = rendered.canceled;
  answer.picture = std::move(rendered.frame);
  answer.coarse = rendered.coarse;
  answer.incomplete = rendered.incomplete;
  answer.hardwareDecoded = rendered.hardwareDecoded;
  answer.playerPath = rendered.playerPath;
  answer.slates = std::move(rendered.slates);
  answer.error = std::move(rendered.error);
  const SourceStatistics& s = c.statistics;
  answer.seeks = s.seeks;
  answer.decodedFrames = s.decodedFrames;
  answer.decoderOpens = s.opens;
  answer.decoderReuses = s.reuses + s.adoptions;
  answer.openUs = s.openUs;
  answer.decodeUs = s.decodeUs;
  answer.convertUs = s.convertUs;
  answer.compositeUs = c.compositeUs;
  answer.scrubJump = std::llabs(draw.scrubDelta) >= kHalfSecondTicks;
  answer.earlyArmed = rendered.earlyArmed;
  answer.titleRasterizes = c.titleRasterizes;
  answer.graphicRasterizes = c.graphicRasterizes;
  answer.titleUs = c.titleUs;
  answer.graphicUs = c.graphicUs;
  answer.nearFrames = s.nearFrames;
  answer.effectCacheHits = c.effectResultHits;
  answer.effectCacheMisses = c.effectResultMisses;
  answer.cacheEvictions = titles.evicted + graphics.evicted + effects.evicted + mattes.evicted;
  answer.titleCache = {titles.entries, titles.bytes};
  answer.graphicCache = {graphics.entries, graphics.bytes};
  answer.effectCache = {effects.entries, effects.bytes};
  answer.colorMatteCache = {mattes.entries, mattes.bytes};
  const rhv::gfx::GraphicRenderStats g = graphics_->Stats();
  answer.shapeStatistics = {g.cpu_shapes,       g.gpu_shapes,       g.gpu_shape_hits,
                            g.shape_bounds_us,  g.shape_resolve_us, g.shape_lookup_us,
                            g.shape_record_us,  g.shape_flush_us,   g.shape_cpufill_us,
                            g.group_comp_us,    g.final_comp_us};
  return answer;
}

}  // namespace rhv::engine
