#include "engine/previews/generated_clip_keys.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <string_view>

#include "catalog/gradients/gradient_model.h"
#include "catalog/music_visualization/visualization_params.h"
#include "graphics/model/graphic_instance_values.h"
#include "project/captions/caption_style_resolution.h"

namespace rhv::media {

using rhv::project::Clip;
using rhv::project::ClipKind;
using rhv::project::Curve;

namespace {

constexpr std::uint64_t kThumbnailFnvBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kThumbnailFnvPrime = 0x100000001b3ull;

// FNV-1a folding: some values whole, others byte by byte.
struct ThumbnailFold {
  std::uint64_t h = kThumbnailFnvBasis;

  void Value(std::int64_t v) { h = (h ^ static_cast<std::uint64_t>(v)) * kThumbnailFnvPrime; }
  void Value(std::uint64_t v) { h = (h ^ v) * kThumbnailFnvPrime; }
  void Value(std::int32_t v) { Value(static_cast<std::int64_t>(v)); }
  void Value(bool v) { Value(std::uint64_t{v ? 1u : 0u}); }
  template <typename E>
  requires std::is_enum_v<E>
  void Value(E v) { Value(static_cast<std::int64_t>(v)); }
  void Byte(std::uint8_t b) { h = (h ^ b) * kThumbnailFnvPrime; }
  void Double(double v) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i)
      Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  void Color(const crl::Color& c) {
    for (float channel : {c.r, c.g, c.b, c.a})
      Double(static_cast<double>(channel));
  }
  void Text(std::u16string_view text) {
    Value(static_cast<std::uint64_t>(text.size()));
    for (char16_t unit : text) {
      Byte(static_cast<std::uint8_t>(unit & 0xFF));
      Byte(static_cast<std::uint8_t>(unit >> 8));
    }
  }
  void Narrow(std::string_view text) {
    Value(static_cast<std::uint64_t>(text.size()));
    for (char c : text)
      Byte(static_cast<std::uint8_t>(c));
  }
  void CurveValues(const Curve& curve) {
    Double(curve.constant);
    Value(static_cast<std::uint64_t>(curve.keys.size()));
    for (const auto& key : curve.keys) {
      Value(key.time);
      Double(key.value);
    }
  }
  void Parameters(const std::vector<rhv::project::EffectParam>& params) {
    Value(static_cast<std::uint64_t>(params.size()));
    for (const auto& param : params) {
      Text(param.name);
      Value(param.kind);
      CurveValues(param.value);
      for (const auto& stop : param.gradient.colorStops) {
        Value(stop.id);
        for (const Curve* curve : {&stop.offset, &stop.red, &stop.green, &stop.blue}) {
          CurveValues(*curve);
        }
      }
      // Opacity stops change the picture too; leaving them out would keep a stale thumbnail.
      for (const auto& stop : param.gradient.opacityStops) {
        Value(stop.id);
        for (const Curve* curve : {&stop.offset, &stop.alpha, &stop.midpoint}) {
          CurveValues(*curve);
        }
      }
    }
  }
  void Title(const rhv::project::TitleText& title) {
    Text(title.text);
    Text(title.fontFamily);
    Value(title.fontMediaId);
    Double(title.fontSize);
    Value(title.bold);
    Value(title.italic);
    Double(title.tracking);
    Double(title.lineHeight);
    Value(title.wordWrap);
    for (double v : {title.boxX, title.boxY, title.boxWidth, title.boxHeight})
      Double(v);
    Value(title.align);
    Value(title.verticalAlign);
    for (double v :
         {title.paddingLeft, title.paddingTop, title.paddingRight, title.paddingBottom}) {
      Double(v);
    }
    Color(title.fill);
    Value(title.strokeEnabled);
    Double(title.strokeWidth);
    Color(title.strokeColor);
    Value(title.shadowEnabled);
    for (double v :
         {title.shadowOffsetX, title.shadowOffsetY, title.shadowBlur, title.shadowOpacity}) {
      Double(v);
    }
    Color(title.shadowColor);
    Value(title.backgroundEnabled);
    Color(title.backgroundColor);
    Double(title.backgroundRadius);
  }
};

const rhv::project::Effect* ThumbnailVisualizationEffect(const Clip& clip) {
  for (const auto& effect : clip.effects) {
    if (effect.type == rhv::project::kMusicVisualizationEffectType) return &effect;
  }
  return nullptr;
}

const rhv::project::CaptionStyle* ThumbnailCaptionStyle(const Clip& clip,
                                                        const rhv::project::Project& project,
                                                        const rhv::project::Sequence* sequence) {
  if (const auto* style = project.FindCaptionStyle(clip.caption.style)) return style;
  if (sequence != nullptr) return &rhv::project::ResolveCaptionStyle(project, *sequence);
  return nullptr;
}

std::array<float, 4> ThumbnailColorOf(const crl::Color& c) {
  return {c.r, c.g, c.b, c.a};
}

std::array<float, 4> ThumbnailTitleColor(const rhv::project::TitleText& title) {
  return ThumbnailColorOf(title.backgroundEnabled ? title.backgroundColor : title.fill);
}

}  // namespace

std::uint64_t HashGeneratedClip(const Clip& clip, const rhv::project::Project& project) {
  ThumbnailFold fold;
  fold.Value(clip.kind);
  switch (clip.kind) {
    case ClipKind::Title:
      fold.Title(clip.title);
      break;
    case ClipKind::Graphic: {
      fold.Value(clip.graphic.definitionId);
      fold.Value(clip.graphic.syncOffset);
      if (const auto* definition = project.FindGraphicDefinition(clip.graphic.definitionId)) {
        fold.Narrow(definition->sourceHash);
      }
      fold.Value(static_cast<std::uint64_t>(clip.graphic.overrides.size()));
      for (const auto& override : clip.graphic.overrides) {
        const auto& value = override.value;
        fold.Narrow(override.parameterId);
        fold.Text(value.text);
        for (const Curve* curve : {&value.number, &value.color.red, &value.color.green,
                                   &value.color.blue, &value.color.alpha}) {
          fold.CurveValues(*curve);
        }
        fold.Value(value.toggle);
        fold.Value(value.choice);
      }
      break;
    }
    case ClipKind::Blank:
      fold.Color(clip.blankColor);
      break;
    case ClipKind::Visualization:
      fold.Value(clip.sourceId);
      fold.Value(clip.streamIndex);
      fold.Value(clip.sourceIn);
      fold.Color(clip.blankColor);
      if (const auto* effect = ThumbnailVisualizationEffect(clip)) fold.Parameters(effect->params);
      break;
    case ClipKind::Backdrop:
      fold.Value(clip.id);
      fold.Value(clip.backdrop.type);
      fold.Parameters(clip.backdrop.params);
      break;
    case ClipKind::Particle:
      fold.Parameters(clip.particle.params);
      break;
    case ClipKind::Caption:
      fold.Value(clip.caption.style);
      break;
    default:
      fold.Value(clip.sourceId);
      break;
  }
  return fold.h;
}

GeneratedClipKey MakeGeneratedClipKey(const Clip& clip, const rhv::project::Project& project,
                                      const rhv::project::Sequence* sequence) {
  ThumbnailFold fold{HashGeneratedClip(clip, project)};
  if (clip.kind == ClipKind::Title && sequence != nullptr) {
    fold.Value(std::max<std::int32_t>(1, (*sequence)->settings.width));
    fold.Value(std::max<std::int32_t>(1, (*sequence)->settings.height));
  }
  if (clip.kind == ClipKind::Caption) {
    if (const auto* style = ThumbnailCaptionStyle(clip, project, sequence)) {
      fold.Title(style->look);
    }
  }
  GeneratedClipKey key;
  key.kind = static_cast<std::int32_t>(clip.kind);
  key.hash = fold.h;
  key.height = kGeneratedClipThumbnailHeight;
  return key;
}

GeneratedClipJob MakeGeneratedClipJob(const Clip& clip, const rhv::project::Project& project,
                                      const rhv::project::Sequence* sequence) {
  GeneratedClipJob job;
  job.key = MakeGeneratedClipKey(clip, project, sequence);
  job.clipId = clip.id;
  job.clipDuration = clip.timelineDuration;
  job.swatchColor = ThumbnailColorOf(clip.blankColor);
  if (sequence != nullptr) {
    job.frameWidth = std::max<std::int32_t>(1, (*sequence)->settings.width);
    job.frameHeight = std::max<std::int32_t>(1, (*sequence)->settings.height);
  }
  switch (clip.kind) {
    case ClipKind::Title:
      job.title = clip.title;
      job.swatchColor = ThumbnailTitleColor(clip.title);
      break;
    case ClipKind::Graphic:
      job.graphic = clip.graphic;
      if (const auto* definition = project.FindGraphicDefinition(clip.graphic.definitionId)) {
        job.graphicDefinition = *definition;
        job.hasGraphicDefinition = true;
        job.swatchColor = GraphicThumbnailColor(*definition, GraphicThumbnailTime(*definition));
      }
      break;
    case ClipKind::Visualization:
      if (const auto* effect = ThumbnailVisualizationEffect(clip)) {
        job.visualizationParameters = effect->params;
      }
      break;
    case ClipKind::Backdrop:
      job.backdropType = clip.backdrop.type;
      job.backdropParameters = clip.backdrop.params;
      job.swatchColor = BackdropThumbnailColor(clip.backdrop.params);
      break;
    case ClipKind::Particle:
      job.particleParameters = clip.particle.params;
      break;
    case ClipKind::Caption:
      if (const auto* style = ThumbnailCaptionStyle(clip, project, sequence)) {
        job.swatchColor = ThumbnailTitleColor(style->look);
      }
      break;
    default:
      break;
  }
  return job;
}

std::int64_t GraphicThumbnailTime(const rhv::project::GraphicDefinition& definition,
                                  std::optional<double> packageThumbnailSeconds) {
  if (packageThumbnailSeconds) {
    const auto t = static_cast<std::int64_t>(
        std::round(*packageThumbnailSeconds * static_cast<double>(crl::kTicksPerSecond)));
    return definition.defaultDuration > 0 ? std::min(definition.defaultDuration, t) : t;
  }
  if (definition.introDuration > 0) return definition.introDuration * 2 / 3;
  return definition.defaultDuration > 0 ? definition.defaultDuration / 4 : 0;
}

std::array<float, 4> GraphicThumbnailColor(const rhv::project::GraphicDefinition& definition,
                                           std::int64_t tick) {
  std::array<float, 4> color{};
  for (const auto& node : definition.nodes) {
    if (!node.visible) continue;
    if (node.fill.kind == rhv::project::GraphicPaintKind::Solid) {
      return rhv::project::EvaluateColorCurves(node.fill.color, color, tick);
    }
    if (!node.fill.stops.empty()) {
      return rhv::project::EvaluateColorCurves(node.fill.stops.front().color, color, tick);
    }
  }
  return {0.16f, 0.16f, 0.2f, 1.0f};
}

std::array<float, 4> BackdropThumbnailColor(const std::vector<rhv::project::EffectParam>& params) {
  for (const auto& param : params) {
    if (param.kind != rhv::project::EffectParamKind::Gradient) continue;
    const auto ramp = rhv::project::SampleGradient(param.gradient, 0);
    if (ramp.colorStops.empty()) continue;
    const auto c = ramp.ColorAt(ramp.ApplyExtend(0.45));
    return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
            static_cast<float>(c[3])};
  }
  return {0.18f, 0.2f, 0.24f, 1.0f};
}

}  // namespace rhv::media
