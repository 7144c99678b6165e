#include "engine/render/timecode_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "catalog/effects/effect_judgements.h"
#include "catalog/effects/time_effects.h"
#include "engine/render/render_keys.h"
#include "graphics/titles/title_fonts.h"

namespace rhv::engine {
namespace {

constexpr std::int32_t kTimecodeEffectType = 12;
constexpr std::int64_t kTicksPerSecond = 254016000000;

crl::Rational UsableRate(crl::Rational rate) {
  return rate.num == 0 || rate.den == 0 ? crl::Rational{24, 1} : rate;
}

const rhv::project::Effect* FirstTimecodeEffect(const rhv::project::Clip& clip) {
  for (const rhv::project::Effect& effect : clip.effects) {
    if (effect.enabled && static_cast<std::int32_t>(effect.type) == kTimecodeEffectType) {
      return &effect;
    }
  }
  return nullptr;
}

}  // namespace

std::u16string TimecodeText(const rhv::project::Effect& effect, const ProgramLayer& layer,
                            const TimecodeFrame& frame) {
  auto read = [&](std::u16string_view name) {
    return rhv::project::EffectParamValueAt(effect, name, frame.clipTime);
  };
  const auto field = std::lround(read(u"Field"));
  const auto format = static_cast<int>(std::lround(read(u"Format")));
  const auto offset = std::llround(read(u"Offset"));
  std::int64_t time = frame.planTime;
  crl::Rational rate = UsableRate(frame.planRate);
  if (field == 1) {
    time = frame.clipTime;
  } else if (field == 2) {
    time = frame.sourceTime;
    const crl::Rational media = layer.media.frameRate;
    if (media.num != 0 && media.den != 0) rate = media;
  }
  const auto frameTicks =
      static_cast<std::int64_t>(static_cast<__int128>(rate.den) * kTicksPerSecond / rate.num);
  return rhv::project::TimecodeOverlayText(time + offset * frameTicks, rate, format);
}

void AttachTimecodeOverlay(rhv::gfx::CompositeLayer& layer, const ProgramLayer& planLayer,
                           const TimecodeFrame& frame, rhv::gfx::TitleRasterizer& titles,
                           TitleRasterCache& cache) {
  const rhv::project::Effect* effect = FirstTimecodeEffect(planLayer.clip);
  if (effect == nullptr) return;
  auto read = [&](std::u16string_view name) {
    return rhv::project::EffectParamValueAt(*effect, name, frame.clipTime);
  };
  const int position = static_cast<int>(std::lround(read(u"Position")));
  const double size = read(u"Size");
  const bool background = read(u"Background") >= 0.5;
  const std::u16string text = TimecodeText(*effect, planLayer, frame);

  const std::int32_t surfaceWidth = std::max(layer.sourceWidth, 1);
  const std::int32_t surfaceHeight = std::max(layer.sourceHeight, 1);
  float boxWidth = 0.0f;
  float boxHeight = 0.0f;
  int column = 1;
  int row = 0;
  rhv::project::TimecodeOverlayLayout(surfaceWidth, surfaceHeight, position, size, nullptr,
                                      nullptr, &boxWidth, &boxHeight, &column, &row);
  const std::int32_t width = std::max(1, static_cast<std::int32_t>(std::ceil(boxWidth)));
  const std::int32_t height = std::max(1, static_cast<std::int32_t>(std::ceil(boxHeight)));
  const float em = static_cast<float>(surfaceHeight * size / 100.0);

  std::u16string family = u"Cascadia Mono";
  if (rhv::gfx::ResolveTitleFont(family, 0).substituted) family = u"Consolas";
  namespace keys = render_keys;
  std::uint64_t key = keys::Mix(keys::Fnv(text), keys::Fnv(family));
  key = keys::Mix(key, static_cast<std::uint64_t>(width));
  key = keys::Mix(key, static_cast<std::uint64_t>(height));
  key = keys::Mix(key, keys::DoubleHash(em));
  key = keys::Mix(key, background ? 1 : 0);
  key = keys::Mix(key, static_cast<std::uint64_t>(column));
  key = keys::Mix(key, static_cast<std::uint64_t>(row));

  TitleRasterEntry& entry = cache[effect->id];
  entry.lastUse = frame.frameSerial;
  if (!entry.surface.texture || entry.key != key) {
    rhv::gfx::TitleRenderRequest request;
    request.width = width;
    request.height = height;
    request.text = text;
    request.fontFamily = family;
    request.fontSize = em;
    request.bold = true;
    request.wordWrap = false;
    request.boxX = 0;
    request.boxY = 0;
    request.boxWidth = static_cast<float>(width);
    request.boxHeight = static_cast<float>(height);
    request.align = std::clamp(column, 0, 2);
    request.verticalAlign = std::clamp(row, 0, 2);
    request.paddingLeft = request.paddingRight = 0.28f * em;
    request.paddingTop = request.paddingBottom = 0.18f * em;
    request.fill = {1.0f, 1.0f, 1.0f, 1.0f};
    request.strokeEnabled = true;
    request.strokeWidth = std::max(0.06f * em, 1.0f);
    request.strokeColor = {0.0f, 0.0f, 0.0f, 1.0f};
    request.backgroundEnabled = background;
    request.backgroundColor = {0.0f, 0.0f, 0.0f, 0.8f};
    request.backgroundRadius = 0.12f * em;
    std::optional<rhv::gfx::TitleSurface> surface = titles.Rasterize(request);
    if (!surface) {
      cache.erase(effect->id);
      // A preview may go without its burn-in for a frame; an exported frame may not.
      if (frame.exact) {
        layer.error = titles.LastError().empty()
                          ? std::string("The Timecode overlay could not be drawn.")
                          : "The Timecode overlay could not be drawn: " + titles.LastError();
      }
      return;
    }
    entry.key = key;
    entry.surface = *surface;
    entry.bytes = static_cast<std::uint64_t>(surface->width) * surface->height * 4;
  }
  layer.stamp = rhv::gfx::LayerTexture(entry.surface.texture, entry.surface.lifetime);
  layer.stampWidth = entry.surface.width;
  layer.stampHeight = entry.surface.height;
}

}  // namespace rhv::engine
