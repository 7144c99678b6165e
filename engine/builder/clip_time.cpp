#include "engine/builder/clip_time.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "catalog/effects/effect_judgements.h"
#include "platform/time/tick_math.h"

namespace rhv::engine {
namespace {

constexpr rhv::project::EffectType kStepRateEffect{10};
constexpr rhv::project::EffectType kFrameHoldEffect{11};

std::int64_t HoldFrame(const rhv::project::Effect& effect, std::int64_t local, std::int64_t held,
                       std::int64_t duration) {
  const bool next = rhv::project::EffectParamValueAt(effect, u"Mode", held) >= 0.5;
  std::vector<std::int64_t> holds;
  if (const rhv::project::EffectParam* param = effect.FindParam(u"Holds")) {
    for (const auto& key : param->value.keys) holds.push_back(key.time);
  }
  std::sort(holds.begin(), holds.end());
  std::int64_t chosen = 0;
  if (next) {
    const auto after = std::lower_bound(holds.begin(), holds.end(), local);
    chosen = after != holds.end() ? *after : duration - 1;
  } else {
    const auto after = std::upper_bound(holds.begin(), holds.end(), local);
    chosen = after != holds.begin() ? *(after - 1) : 0;
  }
  return std::clamp<std::int64_t>(chosen, 0, std::max<std::int64_t>(duration - 1, 0));
}

std::int64_t StepFrame(const rhv::project::Effect& effect, std::int64_t local, std::int64_t held,
                       crl::Rational sequenceRate) {
  if (!crl::IsUsableRate(sequenceRate)) return local;
  const std::int64_t frame = crl::FrameDuration(sequenceRate);
  if (frame <= 0) return local;
  double fps = static_cast<double>(sequenceRate.num) / static_cast<double>(sequenceRate.den);
  if (fps < 1.0) fps = 24.0;
  double rate = rhv::project::EffectParamValueAt(effect, u"Rate", held);
  if (!(rate >= 1.0)) rate = 1.0;
  const std::int64_t step =
      fps <= rate ? 1 : std::max<std::int64_t>(std::llround(fps / rate), 1);
  if (step < 2) return local;
  const std::int64_t index = std::max<std::int64_t>(local, 0) / frame;
  return frame * (index - index % step);
}

}  // namespace

std::int64_t RetimeClipTime(const rhv::project::Clip& clip, std::int64_t time,
                            crl::Rational sequenceRate) {
  if (clip.freezeFrame) return time;
  const std::int64_t duration = clip.timelineDuration;
  std::int64_t local = time - clip.timelineStart;
  const std::int64_t held = std::clamp<std::int64_t>(local, 0, std::max<std::int64_t>(duration, 0));
  for (const rhv::project::Effect& effect : clip.effects) {
    if (!effect.enabled) continue;
    if (effect.type == kFrameHoldEffect) {
      local = HoldFrame(effect, local, held, duration);
    } else if (effect.type == kStepRateEffect) {
      local = StepFrame(effect, local, held, sequenceRate);
    }
  }
  return local + clip.timelineStart;
}

std::int64_t SourceTimeWithHandles(const rhv::project::Clip& clip, std::int64_t time,
                                   std::int64_t limit, bool clamp) {
  std::int64_t source = 0;
  const std::int64_t end = rhv::project::ClipEnd(clip);
  const bool reversed = clip.PlaysBackwards();
  if (clip.freezeFrame) {
    source = clip.SourceTimeAt(time);
  } else if (time < clip.timelineStart) {
    const std::int64_t d = clip.SourceDurationOf(clip.timelineStart - time);
    source = reversed ? crl::ticks::SaturatingAdd(clip.sourceOut, d)
                      : crl::ticks::SaturatingSub(clip.sourceIn, d);
  } else if (time >= end) {
    const std::int64_t d = clip.SourceDurationOf(time - end);
    source = reversed ? crl::ticks::SaturatingSub(clip.sourceIn, d)
                      : crl::ticks::SaturatingAdd(clip.sourceOut, d);
  } else {
    source = clip.SourceTimeAt(time);
  }
  if (clamp) source = std::clamp<std::int64_t>(source, 0, std::max<std::int64_t>(limit - 1, 0));
  return source;
}

LayerPlacement ComposePlacement(const LayerPlacement& outer, const LayerPlacement& inner) {
  const double angle = static_cast<double>(outer.rotationDegrees) * 3.14159265358979323846 / 180.0;
  const double dx = static_cast<double>(inner.positionX - outer.anchorX) * outer.scaleX;
  const double dy = static_cast<double>(inner.positionY - outer.anchorY) * outer.scaleY;
  LayerPlacement placement;
  placement.positionX =
      static_cast<float>(dx * std::cos(angle) - dy * std::sin(angle) + outer.positionX);
  placement.positionY =
      static_cast<float>(dx * std::sin(angle) + dy * std::cos(angle) + outer.positionY);
  placement.anchorX = inner.anchorX;
  placement.anchorY = inner.anchorY;
  placement.scaleX = outer.scaleX * inner.scaleX;
  placement.scaleY = outer.scaleY * inner.scaleY;
  placement.rotationDegrees = outer.rotationDegrees + inner.rotationDegrees;
  return placement;
}

}  // namespace rhv::engine
