#include "export/picture_additions/export_picture_additions.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "catalog/caption_styles/caption_style_presets.h"
#include "catalog/looks/look_preset_effects.h"
#include "engine/builder/caption_layers.h"
#include "platform/time/tick_math.h"
#include "platform/time/timecode.h"

namespace rhv::exporting {
namespace {

// Output size (the plan's, else the canvas) and canvas size (else the output size).
struct AdditionFrame {
  double w = 0, h = 0, wc = 0, hc = 0;
  bool Usable() const { return w > 0 && h > 0 && wc > 0 && hc > 0; }
  double Rx() const { return w / wc; }
  double Ry() const { return h / hc; }
};

AdditionFrame AdditionFrameOf(const engine::ProgramFramePlan& plan) {
  AdditionFrame f;
  f.w = plan.outputWidth > 0 ? plan.outputWidth : plan.canvasWidth;
  f.h = plan.outputHeight > 0 ? plan.outputHeight : plan.canvasHeight;
  f.wc = plan.canvasWidth > 0 ? plan.canvasWidth : plan.outputWidth;
  f.hc = plan.canvasHeight > 0 ? plan.canvasHeight : plan.outputHeight;
  return f;
}

enum class AdditionSide { Start, Centre, End };

// Anchors 1, 4, 7 centre across, 2, 5, 8 sit right; any other code sits left.
AdditionSide HorizontalSide(std::int32_t anchor) {
  if (anchor == 1 || anchor == 4 || anchor == 7) return AdditionSide::Centre;
  if (anchor == 2 || anchor == 5 || anchor == 8) return AdditionSide::End;
  return AdditionSide::Start;
}

// Anchors 3, 4, 5 centre down, 6, 7, 8 sit at the bottom; any other code sits at the top.
AdditionSide VerticalSide(std::int32_t anchor) {
  if (anchor == 3 || anchor == 4 || anchor == 5) return AdditionSide::Centre;
  if (anchor == 6 || anchor == 7 || anchor == 8) return AdditionSide::End;
  return AdditionSide::Start;
}

// Where a box of `size` starts within `extent`, `margin` away from the edge it sits at.
double BoxOrigin(AdditionSide side, double extent, double size, double margin) {
  switch (side) {
    case AdditionSide::Centre:
      return (extent - size) * 0.5;
    case AdditionSide::End:
      return extent - size - margin;
    case AdditionSide::Start:
      break;
  }
  return margin;
}

std::uint64_t AdditionLayerId(std::int64_t id) {
  return static_cast<std::uint64_t>(id);
}

bool PositiveRate(crl::Rational rate) {
  return rate.num > 0 && rate.den > 0;
}

bool IsLabelBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The last '/'-separated component of a path, and the same without its extension.
std::u16string AdditionFileName(const std::u16string& path) {
  const size_t slash = path.find_last_of(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string AdditionStem(const std::u16string& path) {
  return std::filesystem::path(AdditionFileName(path)).stem().u16string();
}

void PlaceLabelBox(project::TitleText& title, std::int32_t anchor, std::int32_t x, std::int32_t y,
                   const AdditionFrame& frame, double margin) {
  title.boxX = BoxOrigin(HorizontalSide(anchor), frame.w, title.boxWidth, margin) + x;
  title.boxY = BoxOrigin(VerticalSide(anchor), frame.h, title.boxHeight, margin) + y;
}

}  // namespace

void ApplyExportToneMapping(engine::ProgramFramePlan& plan, const RenderSettings& settings) {
  if (!settings.toneMapping) return;
  const std::int32_t method =
      settings.toneMapMethod == 1 || settings.toneMapMethod == 2 ? settings.toneMapMethod : 0;
  plan.toneMapping = {method, static_cast<float>(settings.toneMapExposure),
                      static_cast<float>(settings.toneMapHighlightSaturation),
                      static_cast<float>(settings.toneMapKnee)};
  plan.toneMappingEnabled = 1;
  plan.outputStageLayerIndex = static_cast<std::int64_t>(plan.layers.size());
}

void ApplyExportLook(engine::ProgramFramePlan& plan, const RenderSettings& settings,
                     const std::shared_ptr<const crl::color::CubeLut>& loadedLut) {
  if (!settings.look) return;
  plan.outputStageLayerIndex = static_cast<std::int64_t>(plan.layers.size());
  if (settings.lookKind == 1) {
    plan.outputLut = loadedLut;
    return;
  }
  if (std::optional<project::Effect> look =
          project::MakeLookPresetEffect(settings.lookPresetName, 0)) {
    plan.outputLook = std::move(look);
  }
}

void ApplyExportSdrConform(engine::ProgramFramePlan& plan, const RenderSettings& settings) {
  if (!settings.sdrConform) return;
  plan.sdrConform = {static_cast<float>(settings.sdrBrightness),
                     static_cast<float>(settings.sdrContrast),
                     static_cast<float>(settings.sdrSoftKnee)};
  plan.sdrConformEnabled = 1;
  plan.outputStageLayerIndex = static_cast<std::int64_t>(plan.layers.size());
}

void AddImageOverlayLayer(engine::ProgramFramePlan& plan, const RenderSettings& settings,
                          const project::MediaItem* overlayItem) {
  if (!settings.imageOverlay || overlayItem == nullptr) return;
  if (overlayItem->videoStreams <= 0 || overlayItem->width <= 0 || overlayItem->height <= 0) {
    return;
  }
  const AdditionFrame frame = AdditionFrameOf(plan);
  if (!frame.Usable()) return;
  const double s = std::clamp(settings.imageOverlaySize, 1.0, 100.0) / 100.0;
  const bool exact = settings.imageOverlayPixelExact;
  const double half_w = overlayItem->width * s * (exact ? 1.0 : frame.Rx()) * 0.5;
  const double half_h = overlayItem->height * s * (exact ? 1.0 : frame.Ry()) * 0.5;
  const std::int32_t anchor = settings.imageOverlayAnchor;
  double x = half_w;
  if (HorizontalSide(anchor) == AdditionSide::Centre) x = frame.w * 0.5;
  if (HorizontalSide(anchor) == AdditionSide::End) x = frame.w - half_w;
  double y = half_h;
  if (VerticalSide(anchor) == AdditionSide::Centre) y = frame.h * 0.5;
  if (VerticalSide(anchor) == AdditionSide::End) y = frame.h - half_h;

  engine::ProgramLayer layer;
  layer.media = *overlayItem;
  project::Clip& clip = layer.clip;
  clip.id = clip.sourceId = AdditionLayerId(kImageOverlayLayerId);
  clip.name = u"Image Overlay";
  clip.timelineStart = plan.time;
  clip.timelineDuration = 1;
  clip.motion.positionX = project::Curve((settings.imageOverlayX + x) / frame.Rx());
  clip.motion.positionY = project::Curve((settings.imageOverlayY + y) / frame.Ry());
  clip.motion.anchorX = project::Curve(overlayItem->width * 0.5);
  clip.motion.anchorY = project::Curve(overlayItem->height * 0.5);
  if (exact) {
    // Image pixels land one to one on output pixels at 100 percent.
    clip.motion.uniformScale = false;
    clip.motion.scaleWidth = project::Curve(s * 100.0 / frame.Rx());
    clip.motion.scale = project::Curve(s * 100.0 / frame.Ry());
  } else {
    clip.motion.uniformScale = true;
    clip.motion.scale = project::Curve(s * 100.0);
  }
  clip.opacity.opacity = project::Curve(settings.imageOverlayOpacity);
  plan.layers.push_back(std::move(layer));
}

std::optional<engine::ProgramLayer> BuildOverlayLabel(const engine::ProgramFramePlan& plan,
                                                      const std::u16string& text,
                                                      std::int32_t anchor, std::int32_t x,
                                                      std::int32_t y, double sizePercent,
                                                      double labelOpacityPercent,
                                                      double layerOpacityPercent,
                                                      std::int64_t layerId) {
  const AdditionFrame frame = AdditionFrameOf(plan);
  if (text.empty() || !frame.Usable()) return std::nullopt;
  const double wanted = frame.h * sizePercent / 100.0;
  const double f = wanted > frame.h ? frame.h : std::max(wanted, 8.0);
  const double px = std::max(f * 0.35, 4.0);
  const double py = std::max(f * 0.18, 2.0);
  const double m = std::max(frame.h * 0.035, 4.0);

  engine::ProgramLayer layer;
  layer.isTitle = 1;
  project::Clip& clip = layer.clip;
  clip.kind = project::ClipKind::Title;
  clip.id = clip.sourceId = AdditionLayerId(layerId);
  clip.timelineStart = plan.time;
  clip.timelineDuration = 1;
  clip.opacity.opacity = project::Curve(layerOpacityPercent);
  project::TitleText& title = clip.title;
  title.text = text;
  title.fontSize = f;
  title.boxWidth =
      std::min(static_cast<double>(text.size()) * f * 0.68 + 2 * px, std::max(frame.w - 2 * m, 1.0));
  title.boxHeight = std::min(2 * py + f * 1.45, frame.h);
  PlaceLabelBox(title, anchor, x, y, frame, m);
  title.align = project::TextAlign::Center;
  title.verticalAlign = project::VerticalAlign::Middle;
  title.paddingLeft = title.paddingRight = px;
  title.paddingTop = title.paddingBottom = py;
  title.fill = crl::Color{1.0f, 1.0f, 1.0f, 1.0f};
  title.multiline = false;
  title.wordWrap = false;
  title.backgroundEnabled = true;
  title.backgroundColor =
      crl::Color{0.0f, 0.0f, 0.0f, static_cast<float>(std::clamp(labelOpacityPercent, 0.0, 100.0) / 100.0)};
  title.backgroundRadius = 0.12 * f;
  return layer;
}

std::int64_t WrappedLineCount(const std::u16string& text, std::int64_t perLine) {
  const std::int64_t n = std::max<std::int64_t>(perLine, 1);
  std::int64_t total = 0;
  size_t at = 0;
  while (true) {
    const size_t end = std::min(text.find(u'\n', at), text.size());
    std::int64_t lines = 1;
    std::int64_t length = 0;  // of the current line
    size_t i = at;
    while (i < end) {
      if (IsLabelBlank(text[i])) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < end && !IsLabelBlank(text[j]))
        ++j;
      const std::int64_t word = static_cast<std::int64_t>(j - i);
      if (word > n) {
        if (length > 0) ++lines;
        const std::int64_t pieces = (word + n - 1) / n;
        lines += pieces - 1;
        length = word - (pieces - 1) * n;
      } else if (length == 0) {
        length = word;
      } else if (length + 1 + word <= n) {
        length += 1 + word;
      } else {
        ++lines;
        length = word;
      }
      i = j;
    }
    total += lines;
    if (end >= text.size()) break;
    at = end + 1;
  }
  return std::max<std::int64_t>(total, 1);
}

void AddNameOverlayLayer(engine::ProgramFramePlan& plan, const RenderSettings& settings,
                         const std::u16string& jobLabel, const std::u16string& outputPath) {
  if (!settings.nameOverlay) return;
  std::u16string name;
  switch (settings.nameOverlayFormat) {
    case 1:
      name = AdditionFileName(jobLabel);
      break;
    case 2:
      name = AdditionStem(jobLabel);
      break;
    case 3:
      name = AdditionFileName(outputPath);
      break;
    case 4:
      name = AdditionStem(outputPath);
      break;
    default:
      break;
  }
  const std::u16string text = settings.nameOverlayPrefix + name + settings.nameOverlaySuffix;
  std::optional<engine::ProgramLayer> label =
      BuildOverlayLabel(plan, text, settings.nameOverlayAnchor, settings.nameOverlayX,
                        settings.nameOverlayY, settings.nameOverlaySize,
                        settings.nameOverlayOpacity, 100.0, kNameOverlayLayerId);
  if (!label) return;
  const AdditionFrame frame = AdditionFrameOf(plan);
  project::TitleText& title = label->clip.title;
  const double m = std::max(frame.h * 0.035, 4.0);
  const double available = std::max(frame.w - 2 * m, 1.0);
  const double character = title.fontSize * 0.68;
  const bool one_line = text.find_first_of(u"\r\n") == std::u16string::npos &&
                        available >= static_cast<double>(text.size()) * character +
                                         title.paddingLeft + title.paddingRight;
  if (!one_line) {
    title.boxWidth = available;
    title.multiline = true;
    title.wordWrap = true;
    const std::int64_t per_line = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::floor(
               std::max(available - title.paddingLeft - title.paddingRight, 1.0) /
               std::max(character, 1.0))));
    const std::int64_t lines = WrappedLineCount(text, per_line);
    title.boxHeight =
        std::min(title.fontSize * 1.35 * static_cast<double>(lines) + title.paddingTop +
                     title.paddingBottom,
                 std::max(frame.h - 2 * m, 1.0));
    PlaceLabelBox(title, settings.nameOverlayAnchor, settings.nameOverlayX, settings.nameOverlayY,
                  frame, m);
  }
  plan.layers.push_back(std::move(*label));
}

void AddTimecodeOverlayLayer(engine::ProgramFramePlan& plan, const RenderSettings& settings,
                             std::int64_t frameTick, std::int64_t rangeStart,
                             crl::Rational sequenceRate, crl::Rational outputRate) {
  if (!settings.timecodeOverlay) return;
  const bool generated = settings.timecodeSource == 1;
  crl::Rational rate{24, 1};
  std::int64_t time = frameTick;
  if (generated && PositiveRate(settings.generatedTimecodeRate)) {
    rate = settings.generatedTimecodeRate;
    time = frameTick + settings.generatedTimecodeStart - rangeStart;
  } else if (settings.timecodeSource == 0 && PositiveRate(sequenceRate)) {
    rate = sequenceRate;
  } else {
    if (PositiveRate(outputRate)) {
      rate = outputRate;
    } else if (PositiveRate(sequenceRate)) {
      rate = sequenceRate;
    }
    if (generated) time = frameTick + settings.generatedTimecodeStart - rangeStart;
  }
  const long double frame_ticks = static_cast<long double>(rate.den) *
                                  static_cast<long double>(crl::kTicksPerSecond) /
                                  static_cast<long double>(rate.num);
  time += static_cast<std::int64_t>(
      std::llround(static_cast<long double>(settings.timecodeFrameOffset) * frame_ticks));
  const std::u16string text = crl::FormatTimecode(crl::TimecodeFromTicks(time, rate));
  std::optional<engine::ProgramLayer> label = BuildOverlayLabel(
      plan, text, settings.timecodeOverlayAnchor, settings.timecodeOverlayX,
      settings.timecodeOverlayY, settings.timecodeOverlaySize, 75.0,
      settings.timecodeOverlayOpacity, kTimecodeOverlayLayerId);
  if (label) plan.layers.push_back(std::move(*label));
}

void AddBurnedInCaptionLayer(engine::ProgramFramePlan& plan, std::int32_t captionMode,
                             const CaptionTrack& track, std::int64_t frameTick) {
  if (captionMode != 1) return;
  // The sequence's own captions already speak for this frame; a second caption would sit on
  // top of the first.
  const bool captioned =
      std::any_of(plan.layers.begin(), plan.layers.end(), [](const engine::ProgramLayer& layer) {
        return layer.clip.id == engine::kCaptionLayerClipId;
      });
  if (captioned) return;
  const AdditionFrame frame = AdditionFrameOf(plan);
  if (!frame.Usable()) return;
  std::u16string text = CaptionTextAt(track, frameTick);
  if (text.empty()) return;
  std::int64_t start = INT64_MIN;
  std::int64_t end = INT64_MAX;
  for (const CaptionCue& cue : track.cues) {
    if (cue.start > frameTick) break;
    if (frameTick >= cue.end) continue;
    start = std::max(start, cue.start);
    end = std::min(end, cue.end);
  }
  if (start >= end) {
    start = frameTick;
    end = frameTick + 1;
  }
  // Drawn as the sequence's captions are, under the caption layers' own id: the renderer keeps
  // one raster for it and lays it out again whenever the text changes.
  plan.layers.push_back(engine::MakeCaptionLayer(
      project::DefaultCaptionStyle(), std::move(text), start, end - start,
      static_cast<std::int32_t>(frame.wc), static_cast<std::int32_t>(frame.hc)));
}

}  // namespace rhv::exporting
