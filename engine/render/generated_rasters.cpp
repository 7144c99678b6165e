#include "engine/render/generated_rasters.h"

#include <algorithm>
#include <cmath>

#include "engine/render/render_keys.h"
#include "engine/render/title_requests.h"
#include "ui/text/font_registry.h"

namespace rhv::engine {
namespace {

namespace keys = render_keys;

std::uint64_t MixFloat(std::uint64_t h, float value) {
  return keys::Mix(h, keys::DoubleHash(static_cast<double>(value)));
}

std::uint64_t MixColor(std::uint64_t h, const crl::Color& c) {
  for (const double v : {static_cast<double>(c.r), static_cast<double>(c.g),
                         static_cast<double>(c.b), static_cast<double>(c.a)}) {
    h = keys::Mix(h, keys::DoubleHash(v));
  }
  return h;
}

}  // namespace

rhv::project::TitleText ScaleTitleText(const rhv::project::TitleText& text,
                                       std::int32_t fromWidth, std::int32_t fromHeight,
                                       std::int32_t toWidth, std::int32_t toHeight) {
  const double h = static_cast<double>(std::max(toWidth, 1)) / std::max(fromWidth, 1);
  const double v = static_cast<double>(std::max(toHeight, 1)) / std::max(fromHeight, 1);
  const double both = std::min(h, v);
  rhv::project::TitleText out = text;
  out.boxX *= h;
  out.boxWidth *= h;
  out.paddingLeft *= h;
  out.paddingRight *= h;
  out.shadowOffsetX *= h;
  out.boxY *= v;
  out.boxHeight *= v;
  out.paddingTop *= v;
  out.paddingBottom *= v;
  out.shadowOffsetY *= v;
  out.fontSize *= both;
  out.tracking *= both;
  out.strokeWidth *= both;
  out.shadowBlur *= both;
  out.backgroundRadius *= both;
  return out;
}

std::uint64_t TitleKey(const rhv::project::TitleText& text, std::int32_t width,
                       std::int32_t height, std::int64_t time, std::int64_t duration,
                       const rhv::project::CaptionWordTiming* words) {
  std::uint64_t h = keys::Fnv(text.VisibleText(time, duration));
  h = keys::Mix(h, keys::Fnv(text.fontFamily));
  h = keys::Mix(h, text.fontMediaId);
  h = keys::Mix(h, crl::ui::SystemFontGeneration());
  h = keys::Mix(h, crl::ui::FontRegistryGeneration());
  h = keys::Mix(h, static_cast<std::uint64_t>(width));
  h = keys::Mix(h, static_cast<std::uint64_t>(height));
  for (const double v : {text.fontSize, text.tracking, text.lineHeight}) {
    h = keys::Mix(h, keys::DoubleHash(v));
  }
  h = keys::Mix(h, text.bold ? 1 : 0);
  h = keys::Mix(h, text.italic ? 1 : 0);
  h = keys::Mix(h, text.wordWrap ? 1 : 0);
  for (const double v : {text.boxX, text.boxY, text.boxWidth, text.boxHeight}) {
    h = keys::Mix(h, keys::DoubleHash(v));
  }
  h = keys::Mix(h, static_cast<std::uint64_t>(text.align));
  h = keys::Mix(h, static_cast<std::uint64_t>(text.verticalAlign));
  for (const double v : {text.paddingLeft, text.paddingTop, text.paddingRight,
                         text.paddingBottom}) {
    h = keys::Mix(h, keys::DoubleHash(v));
  }
  h = MixColor(h, text.fill);
  h = keys::Mix(h, text.strokeEnabled ? 1 : 0);
  h = keys::Mix(h, keys::DoubleHash(text.strokeWidth));
  h = MixColor(h, text.strokeColor);
  h = keys::Mix(h, text.shadowEnabled ? 1 : 0);
  for (const double v : {text.shadowOffsetX, text.shadowOffsetY, text.shadowBlur,
                         text.shadowOpacity}) {
    h = keys::Mix(h, keys::DoubleHash(v));
  }
  h = MixColor(h, text.shadowColor);
  h = keys::Mix(h, text.backgroundEnabled ? 1 : 0);
  h = MixColor(h, text.backgroundColor);
  h = keys::Mix(h, keys::DoubleHash(text.backgroundRadius));
  h = keys::Mix(h, static_cast<std::uint64_t>(text.backgroundFit));
  for (const rhv::gfx::TitleTreatmentRun& run :
       BuildTitleUnitStates(text, width, height, time, duration, words)) {
    h = keys::Mix(h, run.begin);
    h = keys::Mix(h, run.end);
    for (const float v : {run.offsetX, run.offsetY, run.scaleX, run.scaleY, run.rotation,
                          run.skewX, run.skewY, run.opacity, run.tint, run.colour[0],
                          run.colour[1], run.colour[2], run.colour[3]}) {
      h = MixFloat(h, v);
    }
  }
  return h;
}

std::uint64_t GraphicKey(const rhv::project::GraphicDefinition& definition,
                         const rhv::project::GraphicInstance& /*instance*/, std::int32_t width,
                         std::int32_t height, std::int64_t time,
                         const std::vector<GraphicSlotSource>& slots, bool exact,
                         std::uint64_t revision) {
  std::uint64_t h = keys::Fnv(definition.sourceHash);
  h = keys::Mix(h, definition.id);
  h = keys::Mix(h, crl::ui::FontRegistryGeneration());
  h = keys::Mix(h, static_cast<std::uint64_t>(width));
  h = keys::Mix(h, static_cast<std::uint64_t>(height));
  h = keys::Mix(h, revision);
  h = keys::Mix(h, exact ? 1 : 0);
  // Without a known end of the package's animation every time may look different, so the time
  // keys the render as it is.
  h = keys::Mix(h, static_cast<std::uint64_t>(time));
  for (const GraphicSlotSource& slot : slots) {
    h = keys::Mix(h, keys::Fnv(slot.slot));
    h = keys::Mix(h, slot.media.id);
    h = keys::Mix(h, static_cast<std::uint64_t>(slot.sourceTime));
    h = keys::Mix(h, slot.missing);
  }
  return h;
}

GraphicRenderQuality ChooseGraphicQuality(const rhv::project::GraphicDefinition& definition,
                                          bool exact, bool playing) {
  const bool lottie = definition.presetId.starts_with("lottie.");
  GraphicRenderQuality q;
  q.quality = exact || (!lottie && !playing);
  q.lottie = lottie && !exact;
  return q;
}

std::array<float, 2> MarqueeRepeatOffset(const ProgramLayer& layer, std::int32_t outputWidth,
                                         std::int32_t outputHeight, std::int32_t canvasWidth,
                                         std::int32_t canvasHeight) {
  double dx = outputWidth;
  double dy = outputHeight;
  if (layer.nestedCanvasWidth > 0) {
    const double cw = canvasWidth < 2 ? 1.0 : canvasWidth;
    const double ch = canvasHeight < 2 ? 1.0 : canvasHeight;
    dx = std::fabs(layer.nestedPlacement.scaleX) * layer.nestedCanvasWidth * outputWidth / cw;
    dy = std::fabs(layer.nestedPlacement.scaleY) * layer.nestedCanvasHeight * outputHeight / ch;
  }
  switch (static_cast<std::int32_t>(layer.clip.title.animation.marquee.direction)) {
    case 1:
      return {static_cast<float>(-dx), 0.0f};
    case 2:
      return {0.0f, static_cast<float>(dy)};
    case 3:
      return {0.0f, static_cast<float>(-dy)};
    default:
      return {static_cast<float>(dx), 0.0f};
  }
}

SlateRaster MediaSlateRaster(std::int32_t mediaWidth, std::int32_t mediaHeight,
                             std::int32_t canvasWidth, std::int32_t canvasHeight,
                             std::int32_t outputWidth, std::int32_t outputHeight) {
  SlateRaster r;
  r.areaWidth = std::max(mediaWidth > 0 ? mediaWidth : canvasWidth, 1);
  r.areaHeight = std::max(mediaHeight > 0 ? mediaHeight : canvasHeight, 1);
  const double ow = std::max(outputWidth, 1);
  const double oh = std::max(outputHeight, 1);
  r.scale = std::min({oh / r.areaHeight, ow / r.areaWidth, 1.0});
  r.width = std::max(1, static_cast<std::int32_t>(std::floor(r.scale * r.areaWidth + 0.5)));
  r.height = std::max(1, static_cast<std::int32_t>(std::floor(r.scale * r.areaHeight + 0.5)));
  return r;
}

ProgramLayer MediaSlateLayer(const ProgramLayer& layer, const SlateRaster& raster,
                             std::int32_t canvasWidth, std::int32_t canvasHeight,
                             std::int64_t planTime) {
  ProgramLayer copy = layer;
  copy.clip.effects.clear();
  rhv::project::Motion& motion = copy.clip.motion;
  const std::int64_t b = std::clamp<std::int64_t>(planTime - layer.clip.timelineStart, 0,
                                                  std::max<std::int64_t>(layer.clip.timelineDuration, 0));
  double ax = raster.areaWidth / 2.0;
  double ay = raster.areaHeight / 2.0;
  if (!motion.IsIdentity(canvasWidth, canvasHeight)) {
    ax = motion.anchorX.ValueAt(b);
    ay = motion.anchorY.ValueAt(b);
  }
  motion.anchorX = rhv::project::Curve(raster.width * ax / raster.areaWidth);
  motion.anchorY = rhv::project::Curve(raster.height * ay / raster.areaHeight);
  if (raster.scale < 1.0 && motion.scaleMode == rhv::project::ScaleMode::None) {
    motion.scale = rhv::project::Curve(motion.scale.ValueAt(b) / raster.scale);
    motion.scaleWidth = rhv::project::Curve(motion.scaleWidth.ValueAt(b) / raster.scale);
  }
  return copy;
}

MediaSlate MakeGraphicUnavailableSlate(const ProgramFramePlan& plan, const ProgramLayer& layer,
                                       const rhv::project::GraphicDefinition& definition,
                                       const std::string& detail) {
  MediaSlate slate;
  slate.kind = MediaSlateKind::GraphicUnavailable;
  slate.sequenceId = plan.sequenceId;
  slate.clipId = layer.clip.id;
  slate.time = plan.time;
  slate.clipStart = layer.clip.timelineStart;
  slate.clipEnd = layer.clip.timelineStart + layer.clip.timelineDuration;
  slate.name = definition.name;
  slate.heading = definition.name.empty() ? std::u16string(u"This package could not be drawn")
                                          : definition.name + u" could not be drawn";
  slate.hint = u"Reinstall RHV or reapply the package. Its typeface or artwork is missing.";
  slate.detail = detail;
  return slate;
}

}  // namespace rhv::engine
