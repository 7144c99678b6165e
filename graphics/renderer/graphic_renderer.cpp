#include "graphics/renderer/graphic_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

#include "gpu/compositor/video_compositor.h"
#include "gpu/graphic_support/graphic_support.h"
#include "graphics/fonts/graphic_font_checks.h"
#include "graphics/model/graphic_bindings.h"
#include "graphics/renderer/graphic_text_nodes.h"
#include "graphics/scene/graphic_scene.h"
#include "graphics/shape_raster/shape_caches.h"
#include "graphics/shapes/shape_fill.h"
#include "platform/text/text_conversion.h"

namespace rhv::gfx {
namespace {

using rhv::project::GraphicFilter;
using rhv::project::GraphicFilterKind;
using rhv::project::GraphicNode;
using rhv::project::GraphicNodeKind;

constexpr std::int32_t kLargestSide = 16384;
constexpr std::uint64_t kIntermediatePixels = 16777216;
constexpr std::size_t kMostFrames = 64;
constexpr std::size_t kFontMemoKeys = 256;
constexpr double kRendererDegrees = 180.0 / std::numbers::pi;

enum class SlotState { Empty, Filled, Offline };

struct GroupRecord {
  double opacity = 1.0;
  bool visible = true;
};

struct Frame {
  CompositeRequest request;
  std::size_t parent = 0;
  std::size_t slot = 0;
};

// The microsecond counters, in the order of GraphicRenderStats.
enum Counter : std::size_t {
  kBounds,
  kResolve,
  kLookup,
  kRecord,
  kFlush,
  kCpuFill,
  kGroupComp,
  kFinalComp,
  kCounters
};

CompositeEffect EffectOf(const GraphicFilter& filter, std::int64_t time) {
  CompositeEffect effect;
  const float radius = static_cast<float>(filter.radius.ValueAt(time));
  const float amount = static_cast<float>(filter.amount.ValueAt(time));
  if (filter.kind == GraphicFilterKind::Blur) {
    effect.type = kEffectBlur;
    effect.params[0] = radius;
    effect.params[1] = 1.0f;
    return effect;
  }
  effect.type = kEffectShadow;
  if (filter.kind == GraphicFilterKind::DropShadow) {
    const double ox = filter.offsetX.ValueAt(time), oy = filter.offsetY.ValueAt(time);
    effect.params[0] = static_cast<float>(std::hypot(ox, oy));
    effect.params[1] = static_cast<float>(std::atan2(oy, ox) * kRendererDegrees);
  }
  effect.params[2] = radius;
  effect.params[3] = amount;
  return effect;
}

// Every enabled filter as an effect, but for the one a title draws itself.
void AddEffects(const GraphicNode& node, std::int64_t time, bool skipTitleShadow,
                CompositeLayer& layer) {
  bool skipped = !skipTitleShadow;
  for (const GraphicFilter& filter : node.filters) {
    if (!filter.enabled) continue;
    if (!skipped && (filter.kind == GraphicFilterKind::DropShadow ||
                     filter.kind == GraphicFilterKind::Glow)) {
      skipped = true;
      continue;
    }
    layer.effects.push_back(EffectOf(filter, time));
  }
}

void DropLayersWithoutTexture(CompositeRequest& request) {
  std::erase_if(request.layers,
                [](const CompositeLayer& layer) { return layer.source.texture == nullptr; });
}

bool IsMediaParameter(const rhv::project::GraphicDefinition& definition, std::string_view id) {
  const rhv::project::GraphicParameter* parameter = definition.FindParameter(id);
  return parameter != nullptr && parameter->type == rhv::project::GraphicParameterKind::Media;
}

}  // namespace

struct GraphicRenderer::Impl {
  std::shared_ptr<crl::ui::GraphicsDevice> device;
  VideoCompositor compositor;
  TitleRasterizer titles;
  std::string lastError;
  std::unordered_set<std::string> fontMemo;
  CpuShapeCache cpuShapes;
  std::shared_ptr<crl::ui::GraphicsTexture> transparent;
  std::int32_t transparentWidth = 0;
  std::int32_t transparentHeight = 0;
  std::unique_ptr<ShapeRasterizer> shapeRasterizer = CreateShapeRasterizer();
  std::uint64_t cpuShapeCount = 0, gpuShapeCount = 0, gpuShapeHits = 0;
  std::array<std::int64_t, kCounters> micros{};
  GpuShapeCache gpuShapes;
  TextRasterCache textRasters;

  // One render's state.
  const GraphicRenderRequest* request = nullptr;
  std::vector<Frame> frames;
  std::unordered_map<std::string, SlotState> slots;
  std::unordered_map<std::string, const GraphicSlotBinding*> filled;
  rhv::project::GraphicCanvasFit fit;

  bool Fail(std::string text) {
    lastError = std::move(text);
    return false;
  }

  CompositeLayer BaseLayer(const GraphicNode& node, double opacity) const {
    CompositeLayer layer;
    layer.sourceWidth = request->width;
    layer.sourceHeight = request->height;
    layer.premultiplied = true;
    layer.opacity = static_cast<float>(opacity);
    layer.blendMode = static_cast<std::uint32_t>(node.blend);
    return layer;
  }

  bool DrawVideo(const GraphicNode& node, const GraphicAffine& pixel, CompositeLayer& layer,
                 bool& drawn) {
    const std::int64_t time = request->time;
    auto found = filled.find(node.parameterId);
    GraphicVideoPlacement placement;
    if (found == filled.end() || !PlaceGraphicVideo(node, time, pixel, placement)) return false;
    const GraphicSlotFrame& frame = found->second->frame;
    drawn = frame.width > 0 && frame.height > 0;
    if (!drawn) return true;
    const double boxWidth = node.fitBeforeTransform ? node.width.ValueAt(time) : placement.width;
    const double boxHeight = node.fitBeforeTransform ? node.height.ValueAt(time) : placement.height;
    const double kx = boxWidth / frame.width, ky = boxHeight / frame.height;
    const double k = node.fit == rhv::project::GraphicVideoFit::Contain ? std::min(kx, ky)
                                                                       : std::max(kx, ky);
    layer.source = LayerTexture(frame.texture, frame.lifetime);
    layer.sourceWidth = frame.width;
    layer.sourceHeight = frame.height;
    layer.sourceTransfer = static_cast<std::uint32_t>(frame.transfer);
    layer.sourcePrimaries = static_cast<std::uint32_t>(frame.primaries);
    layer.premultiplied = frame.premultiplied;
    layer.anchor = {frame.width / 2.0f, frame.height / 2.0f};
    layer.position = {static_cast<float>(placement.centerX), static_cast<float>(placement.centerY)};
    layer.scale = {static_cast<float>(k * placement.width / boxWidth),
                   static_cast<float>(k * placement.height / boxHeight)};
    layer.rotation = static_cast<float>(placement.rotation);
    const double ax = k * frame.width, ay = k * frame.height;
    if (ax > boxWidth && ax > 0.0) layer.crop[0] = layer.crop[2] = static_cast<float>((ax - boxWidth) / (2 * ax));
    if (ay > boxHeight && ay > 0.0) layer.crop[1] = layer.crop[3] = static_cast<float>((ay - boxHeight) / (2 * ay));
    const double radius = std::max(node.cornerRadius.ValueAt(time), 0.0) * placement.axisScale;
    if (radius > 0.0) {
      layer.border = true;
      layer.borderThickness = 0.0f;
      layer.cornerRadius = static_cast<float>(radius);
      layer.borderFeather = 1.0f;
      layer.borderOpacity = 0.0f;
      layer.shadowOpacity = 0.0f;
    }
    AddEffects(node, time, false, layer);
    return true;
  }

  bool CpuShape(const GraphicShapeKey& key, LayerTexture& texture) {
    if (const auto* hit = cpuShapes.Find(key)) {
      texture = LayerTexture((*hit)->texture.get(), *hit);
      return true;
    }
    PhaseStopwatch watch(&micros[kCpuFill]);
    const std::vector<std::uint8_t> pixels = FillShapeOnCpu(key);
    std::shared_ptr<crl::ui::GraphicsTexture> uploaded =
        pixels.empty() ? nullptr
                       : device->UploadBgraTexture(pixels.data(), key.rasterWidth, key.rasterHeight);
    watch.Stop();
    if (!uploaded) return Fail("The graphics device could not upload a Graphic shape.");
    ++cpuShapeCount;
    texture = LayerTexture(uploaded->texture.get(), uploaded);
    cpuShapes.Insert(key, std::move(uploaded), true);
    return true;
  }

  bool DrawShape(const GraphicNode& node, const GraphicAffine& pixel, CompositeLayer& layer,
                 bool& drawn) {
    const std::int64_t time = request->time;
    GraphicShapePlacement placement;
    const bool gpuPlaced = request->gpuShapes &&
                           PlaceGraphicShape(node, time, pixel, request->width, request->height,
                                             placement);
    GraphicAffine rasterTransform = pixel;
    GraphicPixelRect raster{0, 0, placement.rasterWidth, placement.rasterHeight};
    if (gpuPlaced) {
      rasterTransform = {placement.scaleX, 0.0, 0.0, placement.scaleY, placement.translateX,
                         placement.translateY};
    } else {
      PhaseStopwatch watch(&micros[kBounds]);
      raster = GraphicShapeBounds(node, time, pixel, request->width, request->height);
    }
    drawn = raster.width > 0 && raster.height > 0;
    if (!drawn) return true;
    GraphicShapeKey key;
    {
      PhaseStopwatch watch(&micros[kResolve]);
      key = MakeGraphicShapeKey(node, time, rasterTransform, raster.x, raster.y, raster.width,
                                raster.height);
    }
    if (key.dashFailed) return Fail("The Graphic dashed stroke exceeds the contour work limit.");
    LayerTexture texture;
    if (request->gpuShapes) {
      PhaseStopwatch lookup(&micros[kLookup]);
      const ShapeSurface* hit = gpuShapes.Find(key);
      lookup.Stop();
      if (hit != nullptr) {
        ++gpuShapeHits;
        texture = LayerTexture(hit->texture, hit->lifetime);
      } else {
        PhaseStopwatch record(&micros[kRecord]);
        ShapeSurface surface = RasterizeShape(*shapeRasterizer, ToShapeRasterRecord(key));
        record.Stop();
        if (surface.ok) {
          ++gpuShapeCount;
          texture = LayerTexture(surface.texture, surface.lifetime);
          gpuShapes.Insert(key, std::move(surface), true);
        }
      }
    }
    if (texture.texture == nullptr && !CpuShape(key, texture)) return false;
    layer.source = std::move(texture);
    layer.sourceWidth = key.rasterWidth;
    layer.sourceHeight = key.rasterHeight;
    if (gpuPlaced) {
      layer.position = {placement.centerX, placement.centerY};
      layer.anchor = {placement.pivotX, placement.pivotY};
      layer.rotation = placement.rotation;
      layer.sampling = 1;
    } else {
      layer.position = {static_cast<float>(raster.x), static_cast<float>(raster.y)};
    }
    AddEffects(node, time, false, layer);
    return true;
  }

  bool CheckFonts(const rhv::project::GraphicDefinition& definition, const GraphicNode& node,
                  const rhv::project::GraphicFontAsset& font, bool& builtIn) {
    const rhv::project::GraphicFontAvailability availability =
        rhv::project::CheckGraphicFontAsset(definition, font);
    if (!availability.available) return Fail(availability.message);
    builtIn = availability.builtIn;
    if (!font.DeclaresCoverage(node.text, &lastError)) return false;
    const std::string memoKey = font.assetPath + "\n" + font.sha256 + "\n" +
                                crl::platform::NarrowText(node.text);
    if (fontMemo.count(memoKey) != 0) return true;
    if (!rhv::project::CheckGraphicFontCoverage(definition, font, node.text, &lastError)) {
      return false;
    }
    if (fontMemo.size() >= kFontMemoKeys) fontMemo.clear();
    fontMemo.insert(memoKey);
    return true;
  }

  bool DrawText(const GraphicNode& node, const GraphicAffine& world, CompositeLayer& base,
                std::size_t target) {
    const rhv::project::GraphicDefinition& definition = *request->definition;
    if (node.fill.kind == rhv::project::GraphicPaintKind::LinearGradient ||
        node.fill.kind == rhv::project::GraphicPaintKind::RadialGradient) {
      return Fail("Gradient text is not supported by this Graphic renderer.");
    }
    const rhv::project::GraphicFontAsset* font = definition.FindFontAsset(node.fontAssetId);
    if (font == nullptr) {
      return Fail(crl::platform::NarrowText(definition.name) + " has a text node whose font asset " +
                  node.fontAssetId + " is not in the package.");
    }
    bool builtIn = false;
    if (!CheckFonts(definition, node, *font, builtIn)) return false;
    TitleRenderRequest title = MakeGraphicTitleRequest(definition, node, *font, builtIn,
                                                       request->time, world, fit, request->width,
                                                       request->height);
    AddEffects(node, request->time, true, base);
    const bool split = title.runs.size() >= 2 &&
                       std::any_of(title.runs.begin(), title.runs.end(), IsAnimatedRun);
    if (!split) {
      const TitleInkCrop crop = CropTitleToInk(titles, title, request->width, request->height);
      if (crop.valid) {
        title.width = crop.width;
        title.height = crop.height;
        title.boxX -= static_cast<float>(crop.x);
        title.boxY -= static_cast<float>(crop.y);
      }
      const auto surface = titles.Rasterize(title);
      if (!surface) return Fail(titles.LastError());
      base.source = LayerTexture(surface->texture, surface->lifetime);
      base.sourceWidth = crop.valid ? crop.width : request->width;
      base.sourceHeight = crop.valid ? crop.height : request->height;
      base.position = {crop.valid ? static_cast<float>(crop.x) : 0.0f,
                       crop.valid ? static_cast<float>(crop.y) : 0.0f};
      frames[target].request.layers.push_back(std::move(base));
      return true;
    }
    const float boxX = title.boxX, boxY = title.boxY;
    title.boxX = title.boxY = 0.0f;
    const std::vector<TitleTreatmentRun> runs = std::move(title.runs);
    for (const TitleTreatmentRun& run : runs) {
      TitleRenderRequest one = title;
      TitleTreatmentRun still;
      still.begin = run.begin;
      still.end = run.end;
      still.skewX = run.skewX;
      still.skewY = run.skewY;
      still.tint = run.tint;
      still.colour = run.colour;
      one.runs = {still};
      TextRasterEntry entry;
      if (!RasterizeTextRun(titles, textRasters, std::move(one), request->noTextCache != 0, entry)) {
        return Fail(titles.LastError());
      }
      CompositeLayer layer = base;
      layer.source = LayerTexture(entry.surface.texture, entry.surface.lifetime);
      layer.sourceWidth = entry.surface.width;
      layer.sourceHeight = entry.surface.height;
      layer.anchor = {entry.inkX, entry.inkY};
      layer.position = {entry.cropX + boxX + entry.inkX + run.offsetX,
                        entry.cropY + boxY + entry.inkY + run.offsetY};
      layer.scale = {run.scaleX, run.scaleY};
      layer.rotation = run.rotation;
      layer.opacity *= run.opacity;
      layer.sampling = 1;
      frames[target].request.layers.push_back(std::move(layer));
    }
    return true;
  }

  std::optional<GraphicSurface> TransparentSurface() {
    if (!transparent || transparentWidth != request->width || transparentHeight != request->height) {
      const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(request->width) *
                                            static_cast<std::size_t>(request->height) * 4);
      transparent = device->UploadBgraTexture(zeros.data(), request->width, request->height);
      transparentWidth = transparent ? request->width : 0;
      transparentHeight = transparent ? request->height : 0;
      if (!transparent) {
        Fail("The graphics device could not create a transparent Graphic.");
        return std::nullopt;
      }
    }
    GraphicSurface surface;
    surface.texture = transparent->texture.get();
    surface.lifetime = transparent;
    surface.width = request->width;
    surface.height = request->height;
    return surface;
  }

  bool WalkNodes(const std::vector<GraphicNode>& nodes, const GraphicTransformMap& world) {
    std::unordered_map<std::string, GroupRecord> groups;
    std::unordered_map<std::string, std::size_t> groupFrames;
    const std::int64_t time = request->time;
    for (const GraphicNode& node : nodes) {
      GroupRecord parent;
      std::size_t target = 0;
      if (!node.parentId.empty()) {
        auto group = groups.find(node.parentId);
        if (group == groups.end()) return Fail("A Graphic node lost its parent group.");
        parent = group->second;
        target = groupFrames.at(node.parentId);
      }
      auto transform = world.find(node.id);
      if (transform == world.end()) return Fail("A Graphic node lost its transform.");
      const double opacity = std::clamp(node.opacity.ValueAt(time) / 100.0, 0.0, 1.0) * parent.opacity;
      SlotState state = SlotState::Empty;
      if (auto slot = slots.find(node.conditionParameterId); slot != slots.end()) state = slot->second;
      bool condition = true;
      switch (node.condition) {
        case rhv::project::GraphicNodeCondition::SlotEmpty:
          condition = state == SlotState::Empty;
          break;
        case rhv::project::GraphicNodeCondition::SlotFilled:
          condition = state == SlotState::Filled;
          break;
        case rhv::project::GraphicNodeCondition::SlotOffline:
          condition = state == SlotState::Offline;
          break;
        default:
          break;
      }
      const bool visible = parent.visible && node.visible && condition;
      if (node.kind == GraphicNodeKind::Group) {
        if (!node.filters.empty()) return Fail("Graphic group filters are not supported yet.");
        const bool isolated = visible && opacity > 0.0 &&
                              (opacity < 1.0 || node.blend != rhv::project::BlendMode::Normal);
        std::size_t frame = target;
        if (isolated) {
          const std::uint64_t n = frames.size();
          const std::uint64_t budget = kIntermediatePixels / static_cast<std::uint64_t>(request->height) / n;
          if (n > kMostFrames || static_cast<std::uint64_t>(request->width) > budget) {
            return Fail("Graphic isolated groups exceed the intermediate surface budget.");
          }
          frames[target].request.layers.push_back(BaseLayer(node, opacity));
          Frame child;
          child.request = frames[0].request;
          child.request.transparent = true;
          child.request.layers.clear();
          child.parent = target;
          child.slot = frames[target].request.layers.size() - 1;
          frames.push_back(std::move(child));
          frame = frames.size() - 1;
        }
        groups[node.id] = {isolated ? 1.0 : opacity, visible};
        groupFrames[node.id] = frame;
        continue;
      }
      if (!visible || !(opacity > 0.0)) continue;
      CompositeLayer layer = BaseLayer(node, opacity);
      for (const GraphicFilter& filter : node.filters) {
        if (filter.enabled && (filter.kind == GraphicFilterKind::InnerShadow ||
                               filter.kind == GraphicFilterKind::Bevel)) {
          return Fail("Inner shadow and bevel Graphic filters are not supported yet.");
        }
      }
      const GraphicAffine pixel = PixelTransform(transform->second, fit);
      bool drawn = true;
      if (node.kind == GraphicNodeKind::Text) {
        if (!DrawText(node, transform->second, layer, target)) return false;
        continue;
      }
      if (node.kind == GraphicNodeKind::Video && DrawVideo(node, pixel, layer, drawn)) {
        if (drawn) frames[target].request.layers.push_back(std::move(layer));
        continue;
      }
      // Rectangles, ellipses, paths, and video slots drawn as their placeholder.
      if (!DrawShape(node, pixel, layer, drawn)) return false;
      if (drawn) frames[target].request.layers.push_back(std::move(layer));
    }
    return true;
  }

  std::optional<GraphicSurface> Render(const GraphicRenderRequest& r) {
    lastError.clear();
    // Sides above 16384 are refused too: the transparent surface alone would allocate gigabytes.
    if (!device || r.width < 1 || r.height < 1 || r.width > kLargestSide ||
        r.height > kLargestSide || r.definition == nullptr || r.instance == nullptr) {
      Fail("The Graphic render request is incomplete.");
      return std::nullopt;
    }
    request = &r;
    std::vector<GraphicNode> nodes;
    if (!rhv::project::ResolveGraphicNodes(*r.definition, *r.instance, r.time, &nodes, &lastError,
                                           nullptr)) {
      return std::nullopt;
    }
    frames.assign(1, Frame{});
    frames[0].request.width = r.width;
    frames[0].request.height = r.height;
    frames[0].request.transparent = r.transparentBackground;
    slots.clear();
    filled.clear();
    for (const rhv::project::GraphicParameter& parameter : r.definition->parameters) {
      if (parameter.type == rhv::project::GraphicParameterKind::Media) {
        slots[parameter.id] = SlotState::Empty;
      }
    }
    for (const GraphicSlotBinding& binding : r.mediaSlots) {
      auto slot = slots.find(binding.parameterId);
      if (slot == slots.end() || !IsMediaParameter(*r.definition, binding.parameterId)) continue;
      if (binding.offline || binding.frame.texture == nullptr) {
        slot->second = SlotState::Offline;
      } else {
        slot->second = SlotState::Filled;
        filled[binding.parameterId] = &binding;
      }
    }
    fit = rhv::project::ComputeGraphicCanvasFit(*r.definition, r.width, r.height);
    std::string problem;
    const GraphicTransformMap world = BuildGraphicTransforms(nodes, r.time, &problem);
    if (!problem.empty()) {
      Fail(problem);
      return std::nullopt;
    }
    if (!WalkNodes(nodes, world)) return std::nullopt;
    if (r.gpuShapes) {
      PhaseStopwatch flush(&micros[kFlush]);  // nothing waits: each shape was drawn as recorded
    }
    for (std::size_t i = frames.size(); i-- > 1;) {
      Frame& frame = frames[i];
      DropLayersWithoutTexture(frame.request);
      if (frame.request.layers.empty()) continue;
      PhaseStopwatch watch(&micros[kGroupComp]);
      CompositeResult result = compositor.Compose(frame.request, true);
      if (!result.ok) {
        watch.Stop();
        Fail(compositor.LastError());
        return std::nullopt;
      }
      watch.Stop();
      CompositeLayer& placeholder = frames[frame.parent].request.layers[frame.slot];
      placeholder.source = std::move(result.output);
      placeholder.sourceWidth = result.width;
      placeholder.sourceHeight = result.height;
    }
    DropLayersWithoutTexture(frames[0].request);
    if (frames[0].request.layers.empty()) return TransparentSurface();
    PhaseStopwatch watch(&micros[kFinalComp]);
    CompositeResult result = compositor.Compose(frames[0].request, true);
    watch.Stop();
    if (!result.ok) {
      Fail(compositor.LastError());
      return std::nullopt;
    }
    GraphicSurface surface;
    surface.texture = result.output.texture;
    surface.lifetime = result.output.owner;
    surface.width = result.width;
    surface.height = result.height;
    return surface;
  }
};

GraphicRenderer::GraphicRenderer() : impl_(std::make_unique<Impl>()) {}
GraphicRenderer::~GraphicRenderer() = default;
GraphicRenderer::GraphicRenderer(GraphicRenderer&&) noexcept = default;
GraphicRenderer& GraphicRenderer::operator=(GraphicRenderer&&) noexcept = default;

void GraphicRenderer::SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device) {
  Impl& impl = *impl_;
  if (device == impl.device) return;
  impl.cpuShapes.Clear();
  impl.gpuShapes.Clear();
  impl.textRasters = TextRasterCache{};
  impl.transparent.reset();
  impl.transparentWidth = impl.transparentHeight = 0;
  impl.device = device;
  impl.compositor.SetGraphicsDevice(device);
  impl.titles.SetGraphicsDevice(device);
  SetShapeRasterizerDevice(*impl.shapeRasterizer, std::move(device));
}

std::optional<GraphicSurface> GraphicRenderer::Render(const GraphicRenderRequest& request) {
  return impl_->Render(request);
}

const std::string& GraphicRenderer::LastError() const {
  return impl_->lastError;
}

GraphicRenderStats GraphicRenderer::Stats() const {
  const Impl& impl = *impl_;
  const auto us = [&](Counter c) { return static_cast<std::uint64_t>(impl.micros[c]); };
  return {impl.cpuShapeCount,   impl.gpuShapeCount,  impl.gpuShapeHits,   us(kBounds),
          us(kResolve),         us(kLookup),         us(kRecord),         us(kFlush),
          us(kCpuFill),         us(kGroupComp),      us(kFinalComp)};
}

}  // namespace rhv::gfx
