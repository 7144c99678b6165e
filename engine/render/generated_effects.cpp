#include "engine/render/generated_effects.h"

#include <algorithm>

#include "engine/layers/clip_composite_layer.h"
#include "engine/render/generated_rasters.h"
#include "engine/render/render_keys.h"
#include "engine/render/title_requests.h"
#include "engine/render/visualization_frames.h"
#include "gpu/plates/visualization_plate_painter.h"
#include "gpu/compositor/video_compositor.h"
#include "gpu/device/graphics_device.h"
#include "project/titles/title_box_animation.h"
#include "catalog/music_visualization/visualization_settings.h"

namespace rhv::engine {
namespace {

constexpr std::int32_t kVisualizationEffectType = 40;
constexpr std::int32_t kCaptionsEffectType = 125;
constexpr double kGeneratedTicksPerSecond = 254016000000.0;

void FailGenerated(rhv::gfx::CompositeLayer& layer, std::string& error, std::string text) {
  error = text;
  layer.error = std::move(text);
}

bool BoxAtRest(const rhv::project::TitleBoxTransform& b) {
  return b.offsetX == 0 && b.offsetY == 0 && b.scale == 1 && b.scaleX == 1 && b.scaleY == 1 &&
         b.rotation == 0 && b.opacity == 1;
}

// A surface as a layer texture that keeps whatever owns it alive.
rhv::gfx::LayerTexture GeneratedTexture(const std::shared_ptr<void>& texture) {
  return rhv::gfx::LayerTexture(static_cast<crl::gpu::soft::Resource*>(texture.get()), texture);
}

class GeneratedSlots {
 public:
  GeneratedSlots(rhv::gfx::CompositeLayer& layer, const ProgramLayer& planLayer,
              GeneratedEffectTools& tools, std::string& error)
      : layer_(layer), plan_(planLayer), t_(tools), error_(error) {}

  // False when the frame fails.
  bool Fill(const rhv::project::Effect& effect, rhv::gfx::LayerTexture& slot) {
    const CaptionOverlay* overlay = nullptr;
    for (const CaptionOverlay& candidate : plan_.captionOverlays) {
      if (candidate.effectId == effect.id) {
        overlay = &candidate;
        break;
      }
    }
    if (overlay == nullptr || !overlay->text) return ClearPlate(slot);
    const std::int32_t w = std::max(layer_.sourceWidth, 1);
    const std::int32_t h = std::max(layer_.sourceHeight, 1);
    const rhv::project::TitleText text =
        ScaleTitleText(*overlay->text, overlay->frameWidth, overlay->frameHeight, w, h);
    const std::int64_t shown = overlay->time - overlay->cueStart;
    const rhv::project::CaptionWordTiming* words = overlay->words ? &*overlay->words : nullptr;
    const std::uint64_t key = CaptionOverlayKey(*overlay, w, h);
    TitleRasterEntry& entry = (*t_.titleRasters)[effect.id];
    entry.lastUse = t_.frameSerial;
    if (!entry.surface.texture || entry.key != key) {
      if (t_.titleRasterizes != nullptr) ++*t_.titleRasterizes;
      std::optional<rhv::gfx::TitleSurface> surface;
      if (t_.titles != nullptr) {
        surface = t_.titles->Rasterize(
            MakeTitleRenderRequest(text, w, h, shown, overlay->cueDuration, words));
      }
      if (!surface) {
        t_.titleRasters->erase(effect.id);
        const std::string reason = t_.titles != nullptr ? t_.titles->LastError() : std::string();
        FailGenerated(layer_, error_,
                      reason.empty() ? std::string("The caption could not be drawn.") : reason);
        return false;
      }
      entry.key = key;
      entry.surface = *surface;
      entry.bytes = SurfaceBytes(surface->width, surface->height);
    }
    const rhv::project::TitleBoxTransform box =
        rhv::project::EvaluateBoxAnimation(text.animation, shown, overlay->cueDuration);
    if (BoxAtRest(box) && overlay->opacityPercent == 100.0) {
      slot = rhv::gfx::LayerTexture(entry.surface.texture, entry.surface.lifetime);
      return true;
    }
    std::uint64_t moved = render_keys::Mix(key, render_keys::DoubleHash(overlay->opacityPercent));
    for (const double v : {box.offsetX, box.offsetY, box.scale, box.scaleX, box.scaleY,
                           box.rotation, box.opacity}) {
      moved = render_keys::Mix(moved, render_keys::DoubleHash(v));
    }
    const auto hit = t_.cache->find(effect.id);
    if (hit != t_.cache->end() && hit->second.key == moved && hit->second.texture) {
      hit->second.lastUse = t_.frameSerial;
      slot = GeneratedTexture(hit->second.texture);
      return true;
    }
    return Compose(effect.id, moved, *overlay, entry, box, w, h, slot);
  }

  // False when the visualization could not be painted (its slot is then not taken).
  bool Visualize(const rhv::project::Effect& effect, std::int64_t clipTime,
                 std::int64_t sourceTime, rhv::gfx::LayerTexture& slot) {
    const rhv::project::VisualizationSettings settings =
        rhv::project::ResolveVisualizationSettings(effect, clipTime);
    const auto [width, height] = rhv::gfx::VisualizationPlateSize(
        settings.style, std::max(layer_.sourceWidth, 1), std::max(layer_.sourceHeight, 1));
    VisualizationInputs inputs;
    inputs.audioSeconds = static_cast<double>(sourceTime) / kGeneratedTicksPerSecond;
    inputs.clipSeconds = static_cast<double>(clipTime) / kGeneratedTicksPerSecond;
    inputs.renderWidth = width;
    crl::audio::BeatGrid beats;
    if (plan_.beatsPerMinute > 0.0 && plan_.beatConfidence >= 0.3 &&
        plan_.beatSeconds.size() >= 2) {
      beats.bpm = plan_.beatsPerMinute;
      beats.confidence = plan_.beatConfidence;
      beats.beats = plan_.beatSeconds;
      inputs.beatGrid = &beats;
    }
    VisualizationPalette palette{};
    if (const rhv::project::EffectParam* color = effect.FindParam(u"Color")) {
      palette = BakeVisualizationPalette(color->gradient, clipTime);
    } else {
      rhv::gfx::DefaultVisualizationPalette(palette);
    }
    rhv::gfx::VisualizationFrame frame;
    BuildVisualizationFrame(frame, plan_.audioAnalysis.get(), settings, inputs, palette);
    if (t_.painter == nullptr) {
      error_ = "The graphics device is not available for a plate.";
      return false;
    }
    const rhv::gfx::VisualizationResult painted = t_.painter->Render(frame, width, height);
    if (!painted.ok || painted.texture == nullptr) {
      error_ = t_.painter->LastError();
      if (error_.empty()) error_ = "The music visualization could not be drawn.";
      return false;
    }
    slot = rhv::gfx::LayerTexture(painted.texture, painted.surface);
    return true;
  }

  bool ClearPlate(rhv::gfx::LayerTexture& slot) {
    if (!*t_.clearPlate) {
      const std::uint8_t clear[4] = {0, 0, 0, 0};
      auto plate = t_.device != nullptr ? t_.device->UploadBgraTexture(clear, 1, 1) : nullptr;
      if (!plate) {
        FailGenerated(layer_, error_, "The graphics device could not upload a color plate.");
        return false;
      }
      *t_.clearPlate = plate->texture;
    }
    slot = GeneratedTexture(*t_.clearPlate);
    return true;
  }

 private:
  // The caption alone over a clear surface of the layer's size, moved and faded by its box.
  bool Compose(std::uint64_t effectId, std::uint64_t key, const CaptionOverlay& overlay,
               const TitleRasterEntry& raster, const rhv::project::TitleBoxTransform& box,
               std::int32_t w, std::int32_t h, rhv::gfx::LayerTexture& slot) {
    ProgramLayer title;
    title.isTitle = 1;
    title.compositeKind = LayerCompositeKind::Generated;
    title.clip.id = effectId;
    title.clip.kind = rhv::project::ClipKind::Title;
    title.clip.timelineDuration = overlay.cueDuration;
    title.clip.motion.Reset(w, h);
    title.clip.opacity.opacity = rhv::project::Curve(overlay.opacityPercent);
    rhv::media::VideoFrame surface;
    surface.onGpu = true;
    surface.texture = std::shared_ptr<void>(std::const_pointer_cast<void>(raster.surface.lifetime),
                                            raster.surface.texture);
    surface.width = raster.surface.width;
    surface.height = raster.surface.height;
    const LayerFrameSizes sizes{w, h, w, h};
    rhv::gfx::CompositeLayer composite = BuildClipLayer(title, surface, sizes, 0, std::nullopt);
    composite.position = {composite.position[0] + static_cast<float>(box.offsetX * w),
                          composite.position[1] + static_cast<float>(box.offsetY * h)};
    composite.scale = {composite.scale[0] * static_cast<float>(box.scale * box.scaleX),
                       composite.scale[1] * static_cast<float>(box.scale * box.scaleY)};
    composite.rotation += static_cast<float>(box.rotation);
    composite.opacity *= static_cast<float>(box.opacity);
    rhv::gfx::CompositeRequest request;
    request.width = w;
    request.height = h;
    request.transparent = true;
    request.layers.push_back(std::move(composite));
    if (t_.compositor == nullptr) {
      FailGenerated(layer_, error_, "No compositor is available to draw the caption.");
      return false;
    }
    const rhv::gfx::CompositeResult composed = t_.compositor->Compose(request, true);
    if (!composed.ok) {
      const std::string reason = t_.compositor->LastError();
      FailGenerated(layer_, error_,
                    reason.empty() ? std::string("The caption could not be composed.") : reason);
      return false;
    }
    GeneratedEffectEntry entry;
    entry.key = key;
    entry.lastUse = t_.frameSerial;
    entry.texture = std::shared_ptr<void>(std::const_pointer_cast<void>(composed.output.owner),
                                          composed.output.texture);
    entry.width = composed.width;
    entry.height = composed.height;
    entry.bytes = SurfaceBytes(composed.width, composed.height);
    slot = GeneratedTexture(entry.texture);
    StoreGeneratedEffect(*t_.cache, effectId, std::move(entry));
    return true;
  }

  rhv::gfx::CompositeLayer& layer_;
  const ProgramLayer& plan_;
  GeneratedEffectTools& t_;
  std::string& error_;
};

}  // namespace

std::uint64_t CaptionOverlayKey(const CaptionOverlay& overlay, std::int32_t width,
                                std::int32_t height) {
  if (!overlay.text) return 0;
  const std::int32_t w = std::max(width, 1);
  const std::int32_t h = std::max(height, 1);
  const rhv::project::TitleText text =
      ScaleTitleText(*overlay.text, overlay.frameWidth, overlay.frameHeight, w, h);
  const rhv::project::CaptionWordTiming* words = overlay.words ? &*overlay.words : nullptr;
  return TitleKey(text, w, h, overlay.time - overlay.cueStart, overlay.cueDuration, words);
}

void StoreGeneratedEffect(GeneratedEffectCache& cache, std::uint64_t effectId,
                          GeneratedEffectEntry entry) {
  cache.erase(effectId);
  auto total = [&cache] {
    std::uint64_t sum = 0;
    for (const auto& item : cache) sum += item.second.bytes;
    return sum;
  };
  while (!cache.empty() && (cache.size() >= kMaxGeneratedEffectEntries ||
                            total() + entry.bytes > kMaxGeneratedEffectBytes)) {
    cache.erase(std::min_element(cache.begin(), cache.end(), [](const auto& a, const auto& b) {
      return a.second.lastUse < b.second.lastUse;
    }));
  }
  if (entry.bytes <= kMaxGeneratedEffectBytes) cache.emplace(effectId, std::move(entry));
}

void AttachGeneratedEffects(rhv::gfx::CompositeLayer& layer, const ProgramLayer& planLayer,
                            std::int64_t clipTime, std::int64_t sourceTime,
                            GeneratedEffectTools& tools, std::string& error) {
  std::int32_t count = 0;
  GeneratedSlots slots(layer, planLayer, tools, error);
  for (const rhv::project::Effect& effect : planLayer.clip.effects) {
    const auto type = static_cast<std::int32_t>(effect.type);
    if (!effect.enabled || (type != kVisualizationEffectType && type != kCaptionsEffectType)) {
      continue;
    }
    if (count == kMaxGeneratedEffects) {
      FailGenerated(layer, error, kGeneratedEffectLimit);
      break;
    }
    rhv::gfx::LayerTexture& slot = layer.plates[static_cast<std::size_t>(count)];
    if (type == kVisualizationEffectType) {
      // A visualization that cannot be painted leaves the frame without it, not without a frame.
      if (!slots.Visualize(effect, clipTime, sourceTime, slot)) break;
      ++count;
      continue;
    }
    ++count;
    if (!slots.Fill(effect, slot)) break;
  }
  layer.plateCount = count;
}

}  // namespace rhv::engine
