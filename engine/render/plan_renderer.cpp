#include "engine/render/plan_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>

#include "catalog/effects/effect_judgements.h"
#include "catalog/effects/time_effects.h"
#include "engine/effects/texture_look_packing.h"
#include "engine/layers/clip_composite_layer.h"
#include "engine/plans/media_slates.h"
#include "engine/plans/plan_queries.h"
#include "catalog/transitions/legacy_transition_packages.h"
#include "gpu/compositor/video_compositor.h"
#include "gpu/transitions/smart_transition_runtime.h"
#include "gpu/device/graphics_device.h"
#include "engine/render/title_requests.h"
#include "graphics/titles/title_fonts.h"

namespace rhv::engine {
namespace {

using rhv::media::VideoFrame;

constexpr std::int64_t kComposedFrameDuration = 8467200000;  // 1/30 s
constexpr std::string_view kPreviewInvalid = "The cached playback preview is invalid.";
constexpr std::string_view kPreviewUndecodable =
    "The cached playback preview could not be decoded.";

std::uint64_t RendererNowUs(const PlanRendererContext& context) {
  if (context.clock) return context.clock();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

std::uint32_t FrameTransferCode(std::uint8_t value) {
  switch (value) {
    case 2:
      return 1;
    case 3:
      return 2;
    case 4:
      return 3;
    case 5:
      return 4;
    case 6:
      return 5;
    default:
      return 0;
  }
}

std::uint32_t FramePrimariesCode(std::uint8_t value) {
  switch (value) {
    case 1:
      return 1;
    case 3:
      return 2;
    case 4:
      return 3;
    default:
      return 0;
  }
}

bool IsMediaClipLayer(const ProgramLayer& layer) {
  return IsDecodableMediaLayer(layer) && layer.clip.id != 0;
}

void SetErrorOnce(RenderedPlan& result, std::string_view text) {
  if (result.error.empty()) result.error = text;
}

// Keeps whatever a nested or side render reports that the outer frame must know.
void JoinInner(RenderedPlan& result, RenderedPlan& inner) {
  result.hardwareDecoded = result.hardwareDecoded && inner.hardwareDecoded;
  if (result.error.empty()) result.error = inner.error;
  for (MediaSlate& slate : inner.slates) result.slates.push_back(std::move(slate));
  result.coarse = result.coarse || inner.coarse;
  result.incomplete = result.incomplete || inner.incomplete;
}

void AttachTreatment(rhv::gfx::CompositeRequest& request, const ProgramFramePlan& plan) {
  request.toneMapping = {static_cast<std::uint32_t>(plan.toneMapping.method),
                         plan.toneMapping.exposure, plan.toneMapping.highlightSaturation,
                         plan.toneMapping.knee};
  request.toneMappingOn = plan.toneMappingEnabled != 0;
  if (plan.outputLook) {
    request.outputLook = ToCompositeEffect(PackLookEffect(*plan.outputLook, 0, 0, plan.time));
    request.outputLookOn = true;
  }
  request.outputLut = plan.outputLut ? plan.outputLut : std::make_shared<crl::color::CubeLut>();
  request.sdrConform = {plan.sdrConform.brightness, plan.sdrConform.contrast,
                        plan.sdrConform.softKnee};
  request.sdrConformOn = plan.sdrConformEnabled != 0;
  request.outputEffectBoundary = request.layers.size();
}

// A shared pointer to the output texture that keeps the compositor's lease.
std::shared_ptr<void> LeasedTexture(const rhv::gfx::LayerTexture& output) {
  return std::shared_ptr<void>(std::const_pointer_cast<void>(output.owner), output.texture);
}

class PlanDrawing {
 public:
  PlanDrawing(PlanRendererContext& context, const ProgramFramePlan& plan, bool secondarySources)
      : c_(context), plan_(plan), secondary_(secondarySources) {}

  RenderedPlan Run(bool alwaysCompose) {
    if (Cancelled()) return Canceled();
    if (plan_.layers.empty() && !alwaysCompose) return std::move(result_);
    request_.width = std::max(plan_.outputWidth, 1);
    request_.height = std::max(plan_.outputHeight, 1);
    request_.transparent = plan_.isSubPlan != 0;
    request_.ditherSeed = PlanDitherSeed(plan_.time);
    request_.outputTransfer = FrameTransferCode(plan_.outputTransferCode);
    request_.outputPrimaries = FramePrimariesCode(plan_.outputPrimariesCode);
    request_.blendSpace = plan_.blendSpace == 1 ? 1 : 0;
    request_.outputDepth = plan_.bitsPerComponent;
    sizes_ = {plan_.canvasWidth >= 1 ? plan_.canvasWidth : request_.width,
              plan_.canvasHeight >= 1 ? plan_.canvasHeight : request_.height, request_.width,
              request_.height};
    geometry_ = {true, sizes_.canvasWidth, sizes_.canvasHeight, sizes_.outputWidth,
                 sizes_.outputHeight, plan_.time};
    result_.earlyArmed = EarlyMode() != 0;
    const bool armed = plan_.HasOutputTreatment();
    for (const ProgramLayer& layer : plan_.layers) {
      if (IsMediaClipLayer(layer)) ++mediaUse_[layer.media.id];
      if (IsMediaClipLayer(layer)) planClips_.push_back(layer.clip.id);
    }
    for (std::size_t i = 0; i < plan_.layers.size(); ++i) {
      if (Cancelled()) return Canceled();
      if (armed && static_cast<std::int64_t>(i) == plan_.outputStageLayerIndex) {
        AttachTreatment(request_, plan_);
      }
      if (!DrawLayer(plan_.layers[i])) return std::move(result_);
      if (result_.canceled) return Canceled();
      if (done_) return std::move(result_);
    }
    if (armed && plan_.outputStageLayerIndex == static_cast<std::int64_t>(plan_.layers.size())) {
      AttachTreatment(request_, plan_);
    }
    if (!request_.layers.empty() || alwaysCompose) Compose();
    if (result_.canceled) return Canceled();
    return std::move(result_);
  }

 private:
  bool Cancelled() const { return c_.cancelled && c_.cancelled(); }

  RenderedPlan Canceled() {
    RenderedPlan canceled;
    canceled.canceled = true;
    return canceled;
  }

  // False when the draw ends here (result_ then holds the answer).
  bool DrawLayer(const ProgramLayer& layer) {
    if (layer.slate) {
      if (c_.fromPlaybackPreview) {
        result_.slates.push_back(*layer.slate);
        result_.hardwareDecoded = false;
        SetErrorOnce(result_, layer.slate->detail.empty() ? std::string(kPreviewInvalid)
                                                          : layer.slate->detail);
        result_.frame.reset();
        return false;
      }
      if (!DrawMediaSlate(layer, *layer.slate)) {
        const std::string reason = c_.titles != nullptr ? c_.titles->LastError() : std::string();
        SetErrorOnce(result_, reason.empty()
                                  ? std::string("The media diagnostic slate could not be rendered.")
                                  : reason);
      }
      return true;
    }
    if (layer.isFill != 0) {
      rhv::gfx::CompositeLayer fill;
      fill.solid = true;
      fill.solidColor = {layer.color.r, layer.color.g, layer.color.b, layer.color.a};
      fill.opacity = layer.transitionOpacity;
      fill.revealMode = static_cast<std::uint32_t>(layer.transitionMode);
      fill.revealProgress = layer.transitionProgress;
      fill.revealVariant = layer.kineticVariant;
      fill.revealParams = {layer.amount, layer.direction, layer.motionBlur};
      request_.layers.push_back(std::move(fill));
      return true;
    }
    if (layer.isAdjustment != 0) {
      if (request_.layers.empty()) return true;
      rhv::gfx::CompositeLayer adjustment = BuildAdjustmentLayer(
          layer, sizes_.outputWidth, sizes_.outputHeight, plan_.time, PreviewEffectFor(layer));
      AttachOverlays(layer, adjustment);
      request_.layers.push_back(std::move(adjustment));
      return true;
    }
    if (layer.nestedPlan) return DrawNested(layer);
    if (layer.smartTransition) return DrawSmartTransition(*layer.smartTransition);
    if (layer.isBackdrop != 0 || layer.isParticle != 0) return DrawOnClearPlate(layer);
    if (layer.isColorMatte != 0) return DrawColorMatte(layer);
    if (layer.isGraphic != 0) return DrawGraphic(layer);
    if (layer.isTitle != 0) return DrawTitle(layer);
    // Layers of kinds without a surface of their own (visualizations) are left out, as any
    // layer that cannot be drawn.
    if (!IsDecodableMediaLayer(layer)) return true;
    return DrawMedia(layer);
  }

  std::optional<rhv::project::Effect> PreviewEffectFor(const ProgramLayer& layer) const {
    if (!plan_.effectPreview) return std::nullopt;
    const auto& ids = plan_.effectPreviewClipIds;
    if (std::find(ids.begin(), ids.end(), layer.clip.id) == ids.end()) return std::nullopt;
    return plan_.effectPreview;
  }

  // A side of a smart transition, drawn alone; false when the job was overtaken meanwhile.
  bool DrawSide(const std::shared_ptr<ProgramFramePlan>& plan, bool secondary,
                RenderedPlan& side) {
    if (!plan) return true;
    side = RenderProgramFramePlan(c_, *plan, false, secondary);
    if (side.canceled || Cancelled()) {
      result_.canceled = true;
      return false;
    }
    JoinInner(result_, side);
    return true;
  }

  bool DrawSmartTransition(const ProgramSmartTransitionPlan& smart) {
    const rhv::project::TransitionPackage* package =
        rhv::project::FindTransitionPackage(smart.packageId);
    if (package == nullptr) return true;
    RenderedPlan outgoing;
    RenderedPlan incoming;
    if (!DrawSide(smart.outgoingPlan, secondary_, outgoing)) return false;
    if (!DrawSide(smart.incomingPlan, secondary_, incoming)) return false;
    RenderedPlan extraOutgoing;
    RenderedPlan extraIncoming;
    const RenderedPlan* extraOut = &extraOutgoing;
    const RenderedPlan* extraIn = &extraIncoming;
    if (smart.extraOutgoingPlan == smart.outgoingPlan) {
      extraOut = &outgoing;
    } else if (!DrawSide(smart.extraOutgoingPlan, true, extraOutgoing)) {
      return false;
    }
    if (smart.extraIncomingPlan == smart.incomingPlan) {
      extraIn = &incoming;
    } else if (!DrawSide(smart.extraIncomingPlan, true, extraIncoming)) {
      return false;
    }

    rhv::gfx::SmartTransitionRequest request;
    request.package = package;
    request.parameterValues = smart.parameters;
    request.tick = smart.time;
    request.progress = smart.progress;
    request.seed = static_cast<std::uint64_t>(smart.packageSeed);
    request.width = sizes_.outputWidth;
    request.height = sizes_.outputHeight;
    auto input = [&](const RenderedPlan& side, std::uint32_t role, std::uint32_t kind,
                     double time) {
      if (!side.frame || !side.frame->texture) return;
      const VideoFrame& f = *side.frame;
      rhv::gfx::SmartTransitionInputFrame frame;
      frame.role = role;
      frame.timeKind = kind;
      frame.time = time;
      frame.texture = static_cast<crl::gpu::soft::Resource*>(f.texture.get());
      frame.keepAlive = f.texture;
      frame.width = f.width;
      frame.height = f.height;
      frame.colorCode = FrameTransferCode(static_cast<std::uint8_t>(f.color.transfer));
      frame.secondColorCode = FramePrimariesCode(static_cast<std::uint8_t>(f.color.primaries));
      request.inputFrames.push_back(frame);
    };
    input(outgoing, 0, 0, 0.0);
    input(incoming, 1, 0, 0.0);
    if (smart.extraOutgoingPlan) {
      const SmartTransitionFrameRequest& r = smart.outgoingRequest;
      input(*extraOut, static_cast<std::uint32_t>(r.side), static_cast<std::uint32_t>(r.kind),
            r.phase);
    }
    if (smart.extraIncomingPlan) {
      const SmartTransitionFrameRequest& r = smart.incomingRequest;
      input(*extraIn, static_cast<std::uint32_t>(r.side), static_cast<std::uint32_t>(r.kind),
            r.phase);
    }
    if (c_.transitions != nullptr) {
      const rhv::gfx::SmartTransitionResult rendered =
          rhv::gfx::RenderSmartTransition(*c_.transitions, request);
      if (rendered.ok && rendered.texture != nullptr) {
        VideoFrame frame;
        frame.onGpu = true;
        frame.width = rendered.width;
        frame.height = rendered.height;
        frame.texture = std::shared_ptr<void>(rendered.keepAlive, rendered.texture);
        frame.color.transfer = static_cast<rhv::project::ColorTransfer>(rendered.description[2]);
        frame.color.primaries =
            static_cast<rhv::project::ColorPrimaries>(rendered.description[3]);
        request_.layers.push_back(FrameLayer(frame, sizes_.outputWidth, sizes_.outputHeight));
        return true;
      }
    }
    const std::string reason = c_.transitions != nullptr
                                   ? rhv::gfx::LastError(*c_.transitions)
                                   : std::string("no transition runtime is available.");
    SetErrorOnce(result_, "Smart Transition " + smart.packageId + ": " + reason);
    // The sides stand in for the transition: with their overrides, else the nearer one alone.
    auto plain = [&](const RenderedPlan& side, const TransitionSideOverride* override) {
      if (!side.frame || !side.frame->texture) return;
      rhv::gfx::CompositeLayer layer =
          FrameLayer(*side.frame, sizes_.outputWidth, sizes_.outputHeight);
      if (override != nullptr) {
        layer.opacity = override->opacity;
        layer.revealMode = static_cast<std::uint32_t>(override->mode);
        layer.revealProgress = override->progress;
      }
      request_.layers.push_back(std::move(layer));
    };
    if (smart.outgoingOverride.present != 0 || smart.incomingOverride.present != 0) {
      plain(outgoing, &smart.outgoingOverride);
      plain(incoming, &smart.incomingOverride);
    } else if (smart.progress < 0.5f) {
      plain(outgoing, nullptr);
    } else {
      plain(incoming, nullptr);
    }
    return true;
  }

  // A single-pixel plate stretched over the layer's raster, through the clip layer path.
  void AppendPlateLayer(const ProgramLayer& layer, const std::shared_ptr<void>& plate,
                        const LayerRaster& raster) {
    VideoFrame surface;
    surface.onGpu = true;
    surface.texture = plate;
    surface.width = raster.width;
    surface.height = raster.height;
    surface.displayWidth = raster.nominalWidth;
    surface.displayHeight = raster.nominalHeight;
    rhv::gfx::CompositeLayer composite =
        BuildClipLayer(layer, surface, sizes_, plan_.time, PreviewEffectFor(layer));
    AttachMask(layer, composite);
    request_.layers.push_back(std::move(composite));
  }

  // The slate's message in the layer's place; its record goes with the frame either way. False
  // when its raster cannot be made.
  bool DrawMediaSlate(const ProgramLayer& layer, const MediaSlate& slate) {
    result_.slates.push_back(slate);
    result_.hardwareDecoded = false;
    if (c_.titles == nullptr) return false;
    const SlateRaster raster =
        MediaSlateRaster(layer.media.width, layer.media.height, sizes_.canvasWidth,
                         sizes_.canvasHeight, sizes_.outputWidth, sizes_.outputHeight);
    const rhv::project::TitleText text = MakeDiagnosticSlateTitle(slate, raster.width, raster.height);
    const std::uint64_t key = TitleKey(text, raster.width, raster.height, 0, 0, nullptr);
    TitleRasterEntry& entry = c_.titleRasters[layer.clip.id];
    entry.lastUse = c_.frameSerial;
    if (!entry.surface.texture || entry.key != key) {
      ++c_.titleRasterizes;
      const std::uint64_t start = RendererNowUs(c_);
      std::optional<rhv::gfx::TitleSurface> surface = c_.titles->Rasterize(
          MakeTitleRenderRequest(text, raster.width, raster.height, 0, 0, nullptr));
      c_.titleUs += RendererNowUs(c_) - start;
      if (!surface) {
        c_.titleRasters.erase(layer.clip.id);
        return false;
      }
      entry.key = key;
      entry.surface = *surface;
      entry.bytes = SurfaceBytes(surface->width, surface->height);
    }
    const ProgramLayer placed =
        MediaSlateLayer(layer, raster, sizes_.canvasWidth, sizes_.canvasHeight, plan_.time);
    const VideoFrame surface = GeneratedFrame(entry.surface.texture, entry.surface.lifetime,
                                              {raster.width, raster.height, 1, 1, 0, 0});
    request_.layers.push_back(BuildClipLayer(placed, surface, sizes_, plan_.time, std::nullopt));
    return true;
  }

  LayerRaster RasterOf(const ProgramLayer& layer) const {
    return LayerRasterSize(layer, sizes_.outputWidth, sizes_.outputHeight, sizes_.canvasWidth,
                           sizes_.canvasHeight);
  }

  // A generated surface as the frame the clip layer path takes: the raster's own size, landing
  // at the nested canvas size when the layer was lifted out of a nested sequence.
  static VideoFrame GeneratedFrame(crl::gpu::soft::Resource* texture,
                                   const std::shared_ptr<const void>& lifetime,
                                   const LayerRaster& raster) {
    VideoFrame surface;
    surface.onGpu = true;
    surface.texture = std::shared_ptr<void>(std::const_pointer_cast<void>(lifetime), texture);
    surface.width = raster.width;
    surface.height = raster.height;
    surface.displayWidth = raster.nestedWidth;
    surface.displayHeight = raster.nestedHeight;
    surface.layout = rhv::media::kLayoutBgra8;
    return surface;
  }

  // A family the title asks for but cannot have is told to the queue once per renderer.
  void NoticeFont(const std::u16string& family, std::uint64_t fontMediaId) {
    if (!c_.fontNotice) return;
    const rhv::gfx::TitleFontResolution font = rhv::gfx::ResolveTitleFont(family, fontMediaId);
    if (!font.substituted || font.unavailable.empty()) return;
    if (!c_.reportedFonts.insert(font.unavailable).second) return;
    c_.fontNotice({font.family, font.unavailable, true});
  }

  bool DrawTitle(const ProgramLayer& layer) {
    if (layer.clip.id == 0) return true;
    const rhv::project::Clip& clip = layer.clip;
    NoticeFont(clip.title.fontFamily, clip.title.fontMediaId);
    const std::int64_t t = std::max<std::int64_t>(0, plan_.time - clip.timelineStart);
    const std::int64_t duration = clip.timelineDuration;
    const LayerRaster raster = RasterOf(layer);
    const rhv::project::TitleText fitted = ScaleTitleText(
        clip.title, raster.nominalWidth, raster.nominalHeight, raster.width, raster.height);
    const rhv::project::CaptionWordTiming* words =
        layer.captionWords ? &*layer.captionWords : nullptr;
    const std::uint64_t key = TitleKey(fitted, raster.width, raster.height, t, duration, words);
    TitleRasterEntry& entry = c_.titleRasters[clip.id];
    entry.lastUse = c_.frameSerial;
    if (!entry.surface.texture || entry.key != key) {
      ++c_.titleRasterizes;
      const std::uint64_t start = RendererNowUs(c_);
      std::optional<rhv::gfx::TitleSurface> surface;
      if (c_.titles != nullptr) {
        surface = c_.titles->Rasterize(
            MakeTitleRenderRequest(fitted, raster.width, raster.height, t, duration, words));
      }
      c_.titleUs += RendererNowUs(c_) - start;
      if (!surface) {
        c_.titleRasters.erase(clip.id);
        const std::string reason = c_.titles != nullptr ? c_.titles->LastError() : std::string();
        SetErrorOnce(result_, reason.empty() ? std::string("The title could not be drawn.")
                                             : reason);
        return true;
      }
      entry.key = key;
      entry.surface = *surface;
      entry.bytes = SurfaceBytes(surface->width, surface->height);
    }
    const VideoFrame surface = GeneratedFrame(entry.surface.texture, entry.surface.lifetime, raster);
    rhv::gfx::CompositeLayer composite =
        BuildClipLayer(layer, surface, sizes_, plan_.time, PreviewEffectFor(layer));
    AttachMask(layer, composite);
    const rhv::project::TitleAnimation& animation = clip.title.animation;
    const bool marquee =
        animation.enabled && animation.preset == rhv::project::TitleAnimationType::Marquee;
    if (marquee) {
      // The copy one frame further along fills the gap the travelling title leaves behind.
      rhv::gfx::CompositeLayer repeat = composite;
      const std::array<float, 2> d = MarqueeRepeatOffset(
          layer, sizes_.outputWidth, sizes_.outputHeight, sizes_.canvasWidth, sizes_.canvasHeight);
      repeat.position = {repeat.position[0] + d[0], repeat.position[1] + d[1]};
      request_.layers.push_back(std::move(composite));
      request_.layers.push_back(std::move(repeat));
      return true;
    }
    request_.layers.push_back(std::move(composite));
    return true;
  }

  const rhv::project::GraphicDefinition* DefinitionOf(const ProgramLayer& layer) const {
    if (!plan_.graphicDefinitions) return nullptr;
    for (const rhv::project::GraphicDefinition& definition : *plan_.graphicDefinitions) {
      if (definition.id == layer.clip.graphic.definitionId) return &definition;
    }
    return nullptr;
  }

  // The picture of one media slot of a graphic, decoded like a clip; missing when it cannot be.
  rhv::gfx::GraphicSlotBinding SlotBinding(const ProgramLayer& layer,
                                           const GraphicSlotSource& slot) {
    rhv::gfx::GraphicSlotBinding binding;
    binding.parameterId = slot.slot;
    binding.offline = true;
    if (slot.missing != 0) return binding;
    ProgramLayer at;
    at.media = slot.media;
    at.clip.id = layer.clip.id;
    at.clip.sourceId = slot.media.id;
    at.sourceTime = slot.sourceTime;
    std::unique_ptr<LayerSourceState>& state =
        c_.slotSources[std::to_string(layer.clip.id) + "/" + slot.slot];
    if (!state) {
      state = NewSourceState();
      state->clipId = layer.clip.id;
    }
    state->lastUse = c_.frameSerial;
    SourceJob job = JobFor(at, nullptr);
    job.cache = {};
    job.earlyMode = 0;
    job.earlyFrame = nullptr;
    bool early = false;
    const std::optional<VideoFrame> frame = PrepareLayerSource(*state, at, job, early);
    if (Cancelled()) {
      result_.canceled = true;
      return binding;
    }
    if (!frame || !frame->texture) return binding;
    binding.offline = false;
    binding.frame.texture = static_cast<crl::gpu::soft::Resource*>(frame->texture.get());
    binding.frame.lifetime = frame->texture;
    binding.frame.width = frame->width;
    binding.frame.height = frame->height;
    binding.frame.transfer =
        static_cast<std::int32_t>(FrameTransferCode(static_cast<std::uint8_t>(frame->color.transfer)));
    binding.frame.primaries = static_cast<std::int32_t>(
        FramePrimariesCode(static_cast<std::uint8_t>(frame->color.primaries)));
    result_.hardwareDecoded = result_.hardwareDecoded && state->decoder.IsHardwareAccelerated();
    return binding;
  }

  bool DrawGraphic(const ProgramLayer& layer) {
    if (layer.clip.id == 0) return true;
    const rhv::project::GraphicDefinition* definition = DefinitionOf(layer);
    if (definition == nullptr) {
      SetErrorOnce(result_, "The Graphic definition snapshot is missing from the render plan.");
      return true;
    }
    GraphicRasterEntry& entry = c_.graphicRasters[layer.clip.id];
    entry.lastUse = c_.frameSerial;
    const LayerRaster raster = RasterOf(layer);
    const std::uint64_t key =
        GraphicKey(*definition, layer.clip.graphic, raster.width, raster.height, layer.sourceTime,
                   layer.graphicSlotSources, c_.exact, plan_.revision);
    if (!entry.surface.texture || entry.key != key) {
      ++c_.graphicRasterizes;
      rhv::gfx::GraphicRenderRequest request;
      request.width = raster.width;
      request.height = raster.height;
      request.time = layer.sourceTime;
      request.definition = definition;
      request.instance = &layer.clip.graphic;
      request.transparentBackground = true;
      // The vector rasteriser is the fast path; full quality draws shapes on the CPU.
      request.gpuShapes = !ChooseGraphicQuality(*definition, c_.exact, c_.playing).quality;
      for (const GraphicSlotSource& slot : layer.graphicSlotSources) {
        request.mediaSlots.push_back(SlotBinding(layer, slot));
        if (result_.canceled) return false;
      }
      const std::uint64_t start = RendererNowUs(c_);
      std::optional<rhv::gfx::GraphicSurface> surface;
      if (c_.graphics != nullptr) surface = c_.graphics->Render(request);
      c_.graphicUs += RendererNowUs(c_) - start;
      if (!surface) {
        c_.graphicRasters.erase(layer.clip.id);
        const std::string reason =
            c_.graphics != nullptr ? c_.graphics->LastError() : std::string();
        const std::string detail =
            reason.empty() ? std::string("The Graphic could not be rendered.") : reason;
        SetErrorOnce(result_, detail);
        result_.slates.push_back(MakeGraphicUnavailableSlate(plan_, layer, *definition, detail));
        return true;
      }
      entry.key = key;
      entry.surface = *surface;
      entry.bytes = SurfaceBytes(surface->width, surface->height);
    }
    VideoFrame surface = GeneratedFrame(entry.surface.texture, entry.surface.lifetime, raster);
    surface.color.matrix = static_cast<rhv::project::ColorMatrix>(entry.surface.color[0]);
    surface.color.range = static_cast<rhv::project::ColorRange>(entry.surface.color[1]);
    surface.color.transfer = static_cast<rhv::project::ColorTransfer>(entry.surface.color[2]);
    surface.color.primaries = static_cast<rhv::project::ColorPrimaries>(entry.surface.color[3]);
    surface.color.bitDepth = entry.surface.bitDepth;
    rhv::gfx::CompositeLayer composite =
        BuildClipLayer(layer, surface, sizes_, plan_.time, PreviewEffectFor(layer));
    AttachMask(layer, composite);
    request_.layers.push_back(std::move(composite));
    return true;
  }

  // A colour matte is one colour over its raster: a single pixel stretched over the raster.
  bool DrawColorMatte(const ProgramLayer& layer) {
    if (layer.clip.id == 0) return true;
    const LayerRaster raster = LayerRasterSize(layer, sizes_.outputWidth, sizes_.outputHeight,
                                               sizes_.canvasWidth, sizes_.canvasHeight);
    std::uint64_t key = 0xcbf29ce484222325ull;
    auto mix = [&key](std::uint64_t v) {
      key ^= v + 0x9e3779b97f4a7c15ull + (key << 6) + (key >> 2);
    };
    for (const float channel : {layer.color.r, layer.color.g, layer.color.b, layer.color.a}) {
      double value = channel;
      if (value == 0.0) value = 0.0;
      std::uint64_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      mix(bits);
    }
    mix(static_cast<std::uint64_t>(raster.width));
    mix(static_cast<std::uint64_t>(raster.height));
    PlanRendererContext::ColorPlate& entry = c_.colorMattes[layer.clip.id];
    entry.lastUse = c_.frameSerial;
    if (!entry.texture || entry.key != key) {
      const std::array<std::uint8_t, 4> pixel = PremultipliedBgra(layer.color);
      auto plate = c_.device != nullptr ? c_.device->UploadBgraTexture(pixel.data(), 1, 1) : nullptr;
      if (!plate) {
        c_.colorMattes.erase(layer.clip.id);
        SetErrorOnce(result_, "The graphics device could not upload a color plate.");
        return true;
      }
      entry.key = key;
      entry.texture = plate->texture;
      entry.bytes = SurfaceBytes(1, 1);
    }
    AppendPlateLayer(layer, entry.texture, raster);
    return true;
  }

  // Backdrops and particles generate their picture in their effect chain over a clear plate.
  bool DrawOnClearPlate(const ProgramLayer& layer) {
    if (!c_.clearPlate) {
      const std::uint8_t clear[4] = {0, 0, 0, 0};
      auto plate = c_.device != nullptr ? c_.device->UploadBgraTexture(clear, 1, 1) : nullptr;
      if (!plate) {
        SetErrorOnce(result_, "The graphics device could not upload a color plate.");
        return true;
      }
      c_.clearPlate = plate->texture;
    }
    AppendPlateLayer(layer, c_.clearPlate,
                     LayerRasterSize(layer, sizes_.outputWidth, sizes_.outputHeight,
                                     sizes_.canvasWidth, sizes_.canvasHeight));
    return true;
  }

  bool DrawNested(const ProgramLayer& layer) {
    ProgramFramePlan nested = *layer.nestedPlan;
    nested.outputTransferCode = 4;
    nested.outputPrimariesCode = 2;
    nested.bitsPerComponent = plan_.bitsPerComponent;
    nested.isSubPlan = 1;
    RenderedPlan inner = RenderProgramFramePlan(c_, nested, false, secondary_);
    if (inner.canceled || Cancelled()) {
      result_.canceled = true;
      return false;
    }
    JoinInner(result_, inner);
    if (inner.frame) {
      rhv::gfx::CompositeLayer composite =
          BuildClipLayer(layer, *inner.frame, sizes_, plan_.time, PreviewEffectFor(layer));
      AttachMask(layer, composite);
      request_.layers.push_back(std::move(composite));
    }
    return true;
  }

  LayerSourceState& SourceStateFor(const ProgramLayer& layer, SourceStateMap& map) {
    auto it = map.find(layer.clip.id);
    if (it == map.end()) {
      std::unique_ptr<LayerSourceState> state = AdoptSourceState(layer, map, planClips_);
      if (state) {
        ++c_.statistics.adoptions;
      } else if ((state = TakePooledSource(layer, c_.decoderPool, c_.poolOwner))) {
        ++c_.statistics.reuses;
      } else {
        state = NewSourceState();
      }
      state->clipId = layer.clip.id;
      it = map.emplace(layer.clip.id, std::move(state)).first;
    }
    it->second->lastUse = c_.frameSerial;
    it->second->clipEnd = layer.clip.timelineStart + layer.clip.timelineDuration;
    return *it->second;
  }

  SourceJob JobFor(const ProgramLayer& layer, std::string* lastError) {
    SourceJob job;
    job.device = c_.sharedDevice;
    job.sourceBytes = c_.sourceBytes;
    job.frameCache = c_.frameCache;
    job.copier = c_.copier;
    job.cutouts = c_.cutouts;
    job.cancelled = c_.cancelled;
    job.statistics = &c_.statistics;
    job.geometry = geometry_;
    job.clock = c_.clock;
    job.lastError = lastError;
    const bool reversed = layer.clip.PlaysBackwards() || c_.speed < 0;
    const bool backwards = secondary_ || reversed;
    const auto uses = mediaUse_.find(layer.media.id);
    const bool shared = uses != mediaUse_.end() && uses->second > 1;
    job.cache = ChooseSourceCacheMode(c_.playing, c_.exact, backwards, shared);
    job.forwardPlayback = c_.playing && c_.speed > 0 && !reversed && !secondary_ && !c_.exact;
    job.earlyMode = EarlyMode();
    if (job.earlyMode != 0 && PassThroughKind()) job.earlyFrame = c_.earlyFrame;
    return job;
  }

  // A plan of one untouched media layer, whose early frame is the picture as it is.
  bool PassThroughKind() const {
    return plan_.compositionClass == CompositionClass::AsDecoded && !plan_.effectPreview &&
           !plan_.titleAnimationPreview &&
           std::none_of(plan_.layers.begin(), plan_.layers.end(),
                        [](const ProgramLayer& l) { return IsGeneratedLayer(l); });
  }

  std::int32_t EarlyMode() const {
    if (c_.background || c_.playing) return 0;
    bool eligible = PassThroughKind();
    if (!eligible && c_.allowCoarse) {
      const auto media = std::count_if(plan_.layers.begin(), plan_.layers.end(),
                                       [](const ProgramLayer& l) { return IsMediaClipLayer(l); });
      const bool nested = std::any_of(plan_.layers.begin(), plan_.layers.end(),
                                      [](const ProgramLayer& l) { return l.nestedPlan != nullptr; });
      eligible = !nested && media == 1;
    }
    if (!eligible) return 0;
    return std::llabs(c_.scrubDelta) >= kHalfSecondTicks ? 2 : 1;
  }

  bool DrawMedia(const ProgramLayer& layer) {
    if (layer.clip.id == 0) return true;
    LayerSourceState& state =
        SourceStateFor(layer, secondary_ ? c_.secondarySources : c_.primarySources);
    std::string lastError;
    const SourceJob job = JobFor(layer, &lastError);
    bool early = false;
    std::optional<VideoFrame> frame = PrepareLayerSource(state, layer, job, early);
    if (early && frame) {
      if (job.earlyMode == 2) {
        result_.incomplete = true;
      } else {
        result_.coarse = true;
      }
    }
    if (!frame) {
      if (Cancelled()) {
        result_.canceled = true;
        return false;
      }
      const MediaSlate slate = MakeDecodeErrorSlate(plan_, layer, lastError);
      if (c_.fromPlaybackPreview) {
        result_.slates.push_back(slate);
        result_.hardwareDecoded = false;
        SetErrorOnce(result_, lastError.empty() ? std::string(kPreviewUndecodable) : lastError);
        result_.frame.reset();
        return false;
      }
      if (!DrawMediaSlate(layer, slate)) SetErrorOnce(result_, slate.detail);
      return true;
    }
    result_.hardwareDecoded = result_.hardwareDecoded && state.decoder.IsHardwareAccelerated();
    if (PlanPassThrough(plan_, *frame, c_.largerPassThrough && !c_.exact)) {
      VideoFrame through = *frame;
      through.time = plan_.time;
      result_.frame = std::move(through);
      result_.playerPath = true;
      done_ = true;
      return true;
    }
    rhv::gfx::CompositeLayer composite =
        BuildClipLayer(layer, *frame, sizes_, plan_.time, PreviewEffectFor(layer));
    AttachMask(layer, composite);
    if (plan_.frameBlending != 0) BlendNextFrame(layer, *frame, composite);
    if (result_.canceled) return false;
    AddSlowShutterSamples(layer, *frame, composite);
    if (result_.canceled) return false;
    if (!early && composite.source.texture != nullptr) ApplyEffectResult(layer, composite);
    request_.layers.push_back(std::move(composite));
    return true;
  }

  // The layer's effect chain from the cache, or baked into it alone on a miss. A bake that fails
  // leaves the layer to run its chain in the frame's own composition.
  void ApplyEffectResult(const ProgramLayer& layer, rhv::gfx::CompositeLayer& composite) {
    if (!EffectResultsApply(plan_, layer, c_.exact, c_.playing)) return;
    const std::int32_t w = composite.sourceWidth;
    const std::int32_t h = composite.sourceHeight;
    if (w <= 0 || h <= 0 || c_.compositor == nullptr) return;
    const std::uint64_t key =
        EffectResultKey(EffectChainKey(plan_, layer, w, h), layer.sourceTime, w, h);
    const std::uint32_t transfer = FrameTransferCode(plan_.outputTransferCode);
    const std::uint32_t primaries = FramePrimariesCode(plan_.outputPrimariesCode);
    const auto hit = c_.effectResults.find(key);
    if (hit != c_.effectResults.end() && hit->second.texture && hit->second.width == w &&
        hit->second.height == h) {
      hit->second.lastUse = c_.frameSerial;
      UseEffectResult(composite, hit->second, transfer, primaries);
      ++c_.effectResultHits;
      return;
    }
    ++c_.effectResultMisses;
    const rhv::gfx::CompositeRequest bake = EffectResultRequest(request_, composite);
    const std::uint64_t start = RendererNowUs(c_);
    const rhv::gfx::CompositeResult composed = c_.compositor->Compose(bake, ComposeWaits());
    c_.compositeUs += RendererNowUs(c_) - start;
    if (!composed.ok || composed.width != w || composed.height != h) return;
    EffectResultEntry entry;
    entry.texture = LeasedTexture(composed.output);
    entry.width = w;
    entry.height = h;
    entry.lastUse = c_.frameSerial;
    entry.bytes = 2 * SurfaceBytes(w, h);
    UseEffectResult(composite, entry, transfer, primaries);
    c_.effectResults[key] = std::move(entry);
  }

  // A bounded wait for the interface's sake; an exact frame waits however long the CPU takes.
  bool ComposeWaits() const {
    return !c_.exact && c_.device != nullptr && c_.device->UiWantedRecently();
  }

  void AttachMask(const ProgramLayer& layer, rhv::gfx::CompositeLayer& composite) {
    const std::int64_t clipTime =
        std::clamp<std::int64_t>(plan_.time - layer.clip.timelineStart, 0,
                                 std::max<std::int64_t>(layer.clip.timelineDuration, 0));
    AttachAlphaMask(composite, layer.clip, clipTime, layer.sourceTime, layer.media.width,
                    layer.media.height, c_.sharedDevice, c_.masks);
    AttachOverlays(layer, composite);
  }

  // What is generated over a clip layer: the Timecode text and the generated effects' plates.
  void AttachOverlays(const ProgramLayer& layer, rhv::gfx::CompositeLayer& composite) {
    const std::int64_t clipTime =
        std::clamp<std::int64_t>(plan_.time - layer.clip.timelineStart, 0,
                                 std::max<std::int64_t>(layer.clip.timelineDuration, 0));
    // Background queues serve export: their frames must not go out without the burn-in either.
    const TimecodeFrame frame{layer.sourceTime, clipTime,       plan_.time,
                              plan_.frameRate,  c_.frameSerial, c_.exact || c_.background};
    if (c_.titles != nullptr) {
      AttachTimecodeOverlay(composite, layer, frame, *c_.titles, c_.titleRasters);
    }
    for (const CaptionOverlay& overlay : layer.captionOverlays) {
      if (overlay.text) NoticeFont(overlay.text->fontFamily, overlay.text->fontMediaId);
    }
    GeneratedEffectTools tools;
    tools.device = c_.device;
    tools.titles = c_.titles;
    tools.titleRasters = &c_.titleRasters;
    tools.compositor = c_.effectCompositor;
    tools.cache = &c_.generatedEffects;
    tools.clearPlate = &c_.clearPlate;
    tools.frameSerial = c_.frameSerial;
    tools.titleRasterizes = &c_.titleRasterizes;
    tools.painter = c_.painter;
    std::string error;
    AttachGeneratedEffects(composite, layer, clipTime, layer.sourceTime, tools, error);
    SetErrorOnce(result_, error);
  }

  // Frame blending: the next source frame mixed in by how far the source time lies into this one.
  void BlendNextFrame(const ProgramLayer& layer, const VideoFrame& frame,
                      rhv::gfx::CompositeLayer& composite) {
    const std::int64_t d = std::max<std::int64_t>(frame.duration, 1);
    const double f = static_cast<double>(layer.sourceTime - frame.time) / static_cast<double>(d);
    const std::int64_t next = frame.time + d;
    const std::int64_t mediaEnd =
        layer.media.videoDuration > 0 ? layer.media.videoDuration : layer.media.duration;
    if (f <= 0.00001 || next >= mediaEnd) return;
    ProgramLayer nextLayer = layer;
    nextLayer.sourceTime = next;
    LayerSourceState& state = SourceStateFor(nextLayer, c_.blendSources);
    SourceJob job = JobFor(nextLayer, nullptr);
    job.cache = {};
    job.earlyMode = 0;
    job.earlyFrame = nullptr;
    bool early = false;
    const std::optional<VideoFrame> second = PrepareLayerSource(state, nextLayer, job, early);
    if (Cancelled()) {
      result_.canceled = true;
      return;
    }
    if (!second || second->width != frame.width || second->height != frame.height) return;
    composite.frameBlendSource = rhv::gfx::LayerTexture(
        static_cast<crl::gpu::soft::Resource*>(second->texture.get()), second->texture);
    composite.frameBlendWeight = static_cast<float>(std::clamp(f, 0.0, 1.0));
    result_.hardwareDecoded = result_.hardwareDecoded && state.decoder.IsHardwareAccelerated();
  }

  // Slow Shutter: the source frames its shutter spans, drawn over each other by the compositor.
  void AddSlowShutterSamples(const ProgramLayer& layer, const VideoFrame& frame,
                             rhv::gfx::CompositeLayer& composite) {
    constexpr std::int32_t kSlowShutterType = 9;
    const rhv::project::Clip& clip = layer.clip;
    if (clip.freezeFrame || layer.media.stillImage) return;
    const std::int64_t clipTime =
        std::clamp<std::int64_t>(plan_.time - clip.timelineStart, 0,
                                 std::max<std::int64_t>(clip.timelineDuration, 0));
    for (const rhv::project::Effect& effect : clip.effects) {
      if (!effect.enabled || static_cast<std::int32_t>(effect.type) != kSlowShutterType) continue;
      auto read = [&](std::u16string_view name) {
        return rhv::project::EffectParamValueAt(effect, name, clipTime);
      };
      const double mix = std::clamp(read(u"Mix") / 100.0, 0.0, 1.0);
      composite.slowShutterMix = static_cast<float>(mix);
      composite.slowShutterGain = static_cast<float>(std::clamp(read(u"Glow") / 100.0, 0.0, 1.0));
      const crl::Rational rate = layer.media.frameRate;
      if (mix <= 0.0001 || rate.num <= 0 || rate.den <= 0) continue;
      const int count = rhv::project::SlowShutterSampleCount(
          static_cast<int>(std::lround(read(u"Shutter"))),
          static_cast<double>(rate.num) / static_cast<double>(rate.den));
      std::int64_t times[16];
      const int n = rhv::project::SlowShutterSampleTimes(
          layer.sourceTime, SourceFrameDuration(layer.media), clip.sourceIn,
          std::max(clip.sourceIn, clip.sourceOut - 1), count, read(u"Hold") >= 0.5, times, 16);
      for (int i = 0; i < n && composite.slowShutterFrameCount < 16; ++i) {
        std::optional<VideoFrame> sample;
        if (times[i] == layer.sourceTime) {
          sample = frame;
        } else {
          ProgramLayer at = layer;
          at.sourceTime = times[i];
          LayerSourceState& state = SourceStateFor(at, c_.shutterSources);
          SourceJob job = JobFor(at, nullptr);
          job.cache = {};
          job.earlyMode = 0;
          job.earlyFrame = nullptr;
          bool early = false;
          sample = PrepareLayerSource(state, at, job, early);
          if (Cancelled()) {
            result_.canceled = true;
            return;
          }
          if (sample) {
            result_.hardwareDecoded =
                result_.hardwareDecoded && state.decoder.IsHardwareAccelerated();
          }
        }
        if (!sample || sample->width != frame.width || sample->height != frame.height) continue;
        composite.slowShutterFrames[static_cast<std::size_t>(composite.slowShutterFrameCount++)] =
            rhv::gfx::LayerTexture(static_cast<crl::gpu::soft::Resource*>(sample->texture.get()),
                                   sample->texture);
      }
    }
  }

  void Compose() {
    RotateComposition(request_, plan_.outputRotationDegrees);
    if (Cancelled()) {
      result_.canceled = true;
      return;
    }
    if (c_.compositor == nullptr) {
      result_.error = "No compositor is available to draw the frame.";
      return;
    }
    // An exact frame is read back next, which waits for the composite however long the CPU
    // takes; a bounded wait here would fail a slow (large, software) composite for nothing.
    const bool wait = ComposeWaits();
    const std::uint64_t start = RendererNowUs(c_);
    rhv::gfx::CompositeResult composed = c_.compositor->Compose(request_, wait);
    c_.compositeUs += RendererNowUs(c_) - start;
    if (!composed.ok) {
      result_.error = c_.compositor->LastError();
      if (result_.error.empty()) result_.error = "The frame could not be composed.";
      result_.frame.reset();
      return;
    }
    if (Cancelled()) {
      result_.canceled = true;
      return;
    }
    VideoFrame out;
    out.time = plan_.time;
    out.duration = kComposedFrameDuration;
    out.width = composed.width;
    out.height = composed.height;
    out.onGpu = true;
    out.layout = rhv::media::kLayoutBgra8;
    out.texture = LeasedTexture(composed.output);
    out.color.matrix = static_cast<rhv::project::ColorMatrix>(1);
    out.color.range = static_cast<rhv::project::ColorRange>(2);
    out.color.transfer = static_cast<rhv::project::ColorTransfer>(plan_.outputTransferCode);
    out.color.primaries = static_cast<rhv::project::ColorPrimaries>(plan_.outputPrimariesCode);
    out.color.bitDepth = static_cast<std::uint8_t>(plan_.bitsPerComponent);
    result_.frame = std::move(out);
    if (plan_.compositionClass == CompositionClass::AsDecoded) result_.playerPath = true;
  }

  PlanRendererContext& c_;
  const ProgramFramePlan& plan_;
  const bool secondary_;
  RenderedPlan result_;
  rhv::gfx::CompositeRequest request_;
  LayerFrameSizes sizes_;
  LayerGeometry geometry_;
  std::map<std::uint64_t, int> mediaUse_;
  std::vector<std::uint64_t> planClips_;
  bool done_ = false;
};

void RetireFrom(SourceStateMap& states, PlanRendererContext& context) {
  for (auto it = states.begin(); it != states.end();) {
    if (it->second->lastUse == context.frameSerial) {
      ++it;
      continue;
    }
    ParkSourceState(std::move(it->second), context.decoderPool, context.poolOwner);
    it = states.erase(it);
  }
}

}  // namespace

LayerRaster LayerRasterSize(const ProgramLayer& layer, std::int32_t outputWidth,
                            std::int32_t outputHeight, std::int32_t canvasWidth,
                            std::int32_t canvasHeight) {
  LayerRaster r;
  r.width = std::max(outputWidth, 1);
  r.height = std::max(outputHeight, 1);
  r.nominalWidth = std::max(canvasWidth, 1);
  r.nominalHeight = std::max(canvasHeight, 1);
  const std::int32_t nw = layer.nestedCanvasWidth;
  const std::int32_t nh = layer.nestedCanvasHeight;
  if (layer.nestedOwnerClipId == 0 || nw <= 0 || nh <= 0) return r;
  const LayerPlacement& p = layer.nestedPlacement;
  const double s =
      std::max(std::fabs(p.scaleY) * static_cast<double>(r.height) / r.nominalHeight,
               std::fabs(p.scaleX) * static_cast<double>(r.width) / r.nominalWidth);
  double step = 4.0;
  for (const double candidate : {0.25, 0.375, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0}) {
    if (candidate >= s) {
      step = candidate;
      break;
    }
  }
  const double f = std::min(step, 8192.0 / std::max(nw, nh));
  r.width = std::max(1, static_cast<std::int32_t>(std::lround(nw * f)));
  r.height = std::max(1, static_cast<std::int32_t>(std::lround(nh * f)));
  r.nominalWidth = r.nestedWidth = nw;
  r.nominalHeight = r.nestedHeight = nh;
  return r;
}

MediaSlate MakeDecodeErrorSlate(const ProgramFramePlan& plan, const ProgramLayer& layer,
                                const std::string& detail) {
  const rhv::project::MediaItem& media = layer.media;
  const bool optimized = media.optimizedState == rhv::project::OptimizedMediaState::Ready &&
                         !media.optimizedPath.empty();
  MediaSlate slate = BuildMediaSlate(
      MediaSlateKind::MediaDecodeError, plan.sequenceId, layer.clip, plan.time, &media,
      kDecodeErrorHeading,
      optimized ? u"Regenerate optimized media or use the original in the Project panel."
                : u"Use Link Media... in the Project panel, or replace the damaged range.");
  slate.detail = detail.empty() ? std::string("The media frame could not be decoded.") : detail;
  return slate;
}

float PlanDitherSeed(std::int64_t time) {
  std::uint64_t v = static_cast<std::uint64_t>(time) * 0x9e3779b97f4a7c15ull;
  v ^= v >> 29;
  v *= 0xbf58476d1ce4e5b9ull;
  v ^= v >> 32;
  return static_cast<float>(v & 0xFFFF) / 65536.0f;
}

RenderedPlan RenderProgramFramePlan(PlanRendererContext& context, const ProgramFramePlan& plan,
                                    bool alwaysCompose, bool secondarySources) {
  PlanDrawing drawing(context, plan, secondarySources);
  return drawing.Run(alwaysCompose);
}

bool PlanPassThrough(const ProgramFramePlan& plan, const VideoFrame& frame, bool allowLarger) {
  if (plan.bitsPerComponent != 8 || plan.outputRotationDegrees % 360 != 0 ||
      plan.compositionClass != CompositionClass::AsDecoded || plan.layers.size() != 1 ||
      !frame.texture || frame.width <= 0 || frame.height <= 0 || plan.outputWidth <= 0 ||
      plan.outputHeight <= 0) {
    return false;
  }
  if (frame.width == plan.outputWidth && frame.height == plan.outputHeight) return true;
  return allowLarger && frame.width >= plan.outputWidth && frame.height >= plan.outputHeight &&
         static_cast<std::int64_t>(frame.width) * plan.outputHeight ==
             static_cast<std::int64_t>(frame.height) * plan.outputWidth;
}

rhv::gfx::CompositeLayer FrameLayer(const VideoFrame& frame, std::int32_t outputWidth,
                                    std::int32_t outputHeight) {
  rhv::gfx::CompositeLayer layer;
  layer.source = rhv::gfx::LayerTexture(static_cast<crl::gpu::soft::Resource*>(frame.texture.get()),
                                        frame.texture);
  layer.sourceWidth = frame.width;
  layer.sourceHeight = frame.height;
  layer.premultiplied = true;
  const float w = static_cast<float>(std::max(frame.width, 1));
  const float h = static_cast<float>(std::max(frame.height, 1));
  layer.position = {outputWidth / 2.0f, outputHeight / 2.0f};
  layer.anchor = {w / 2.0f, h / 2.0f};
  layer.scale = {outputWidth / w, outputHeight / h};
  layer.sourceTransfer = FrameTransferCode(static_cast<std::uint8_t>(frame.color.transfer));
  layer.sourcePrimaries = FramePrimariesCode(static_cast<std::uint8_t>(frame.color.primaries));
  return layer;
}

void RotateComposition(rhv::gfx::CompositeRequest& request, std::int32_t degrees) {
  std::int32_t angle = degrees % 360;
  if (angle < 0) angle += 360;
  if (angle != 90 && angle != 180 && angle != 270) return;
  const float w = static_cast<float>(request.width);
  const float h = static_cast<float>(request.height);
  const float w2 = angle == 180 ? w : h;
  const float h2 = angle == 180 ? h : w;
  for (rhv::gfx::CompositeLayer& layer : request.layers) {
    const float dx = layer.position[0] - w / 2;
    const float dy = layer.position[1] - h / 2;
    if (angle == 90) {
      layer.position = {w2 / 2 - dy, h2 / 2 + dx};
    } else if (angle == 270) {
      layer.position = {w2 / 2 + dy, h2 / 2 - dx};
    } else {
      layer.position = {w2 / 2 - dx, h2 / 2 - dy};
    }
    layer.rotation += static_cast<float>(angle);
  }
  request.width = static_cast<std::int32_t>(w2);
  request.height = static_cast<std::int32_t>(h2);
}

std::array<std::uint8_t, 4> PremultipliedBgra(const crl::Color& color) {
  const float a = std::clamp(color.a, 0.0f, 1.0f);
  auto byte = [](float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return {byte(color.b * a), byte(color.g * a), byte(color.r * a), byte(a)};
}

void RetireUnusedSources(PlanRendererContext& context) {
  RetireFrom(context.primarySources, context);
  RetireFrom(context.secondarySources, context);
  RetireFrom(context.blendSources, context);
  RetireFrom(context.shutterSources, context);
  // Slot decoders belong to one graphic clip and slot; no other layer can adopt them.
  std::erase_if(context.slotSources, [&context](const auto& item) {
    return item.second->lastUse != context.frameSerial;
  });
}

}  // namespace rhv::engine
