#include "project/commands/gradients/gradient_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "catalog/gradients/gradient_model.h"
#include "catalog/gradients/gradient_ramp.h"
#include "project/captions/effect_param_equality.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;
using crl::color::GradientStopInterpolation;

struct ResolvedGradient {
  Gradient* gradient = nullptr;
  const Clip* clip = nullptr;

  explicit operator bool() const { return gradient != nullptr; }
};

ResolvedGradient Resolve(Sequence& sequence, const GradientTarget& target) {
  const EditableClip found = FindEditableClip(sequence, target.clipId);
  if (!found) return {};
  Clip& clip = *found.clip;
  EffectParam* param = nullptr;
  if (target.clipParameter) {
    std::vector<EffectParam>* params = clip.kind == ClipKind::Backdrop   ? &clip.backdrop.params
                                       : clip.kind == ClipKind::Particle ? &clip.particle.params
                                                                         : nullptr;
    if (params == nullptr) return {};
    const auto it = std::find_if(params->begin(), params->end(), [&](const EffectParam& p) {
      return p.name == target.parameterName && p.kind == EffectParamKind::Gradient;
    });
    if (it != params->end()) param = &*it;
  } else if (Effect* effect = clip.FindEffect(target.effectId); effect != nullptr) {
    param = FindEffectParam(effect->params, target.parameterName);
  }
  if (param == nullptr || param->kind != EffectParamKind::Gradient) return {};
  return {&param->gradient, &clip};
}

bool NamesGradient(const GradientTarget& target) {
  return target.clipParameter || target.effectId != 0;
}

using GradientChange = std::function<EditResult(Gradient&, const Clip&)>;

std::unique_ptr<crl::Command<Project>> GradientEdit(std::u16string label, GradientTarget target,
                                                    GradientChange change) {
  const std::uint64_t sequenceId = target.sequenceId;
  return std::make_unique<command_detail::SequenceEdit>(
      std::move(label), sequenceId,
      [target = std::move(target), change = std::move(change)](Project&, Sequence& sequence) {
        const ResolvedGradient resolved = Resolve(sequence, target);
        return resolved ? change(*resolved.gradient, *resolved.clip) : EditResult::Refused;
      },
      true);
}

std::size_t LaneSize(const Gradient& gradient, GradientLane lane) {
  return lane == GradientLane::Color ? gradient.colorStops.size() : gradient.opacityStops.size();
}

// The interpolation of a stop that lands on the offset: a stop inside a span that starts on a
// holding stop holds too, so the ramp keeps its look; every other place gives a linear stop.
template <typename Stops>
GradientStopInterpolation InterpolationAt(const Stops& stops, const std::vector<std::size_t>& order,
                                          std::int64_t tick, double offset) {
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    const auto& left = stops[order[i]];
    const auto& right = stops[order[i + 1]];
    if (left.offset.ValueAt(tick) < offset && offset < right.offset.ValueAt(tick)) {
      return left.interpolation == GradientStopInterpolation::Hold
                 ? GradientStopInterpolation::Hold
                 : GradientStopInterpolation::Linear;
    }
  }
  return GradientStopInterpolation::Linear;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> AddGradientStop(GradientTarget target, GradientLane lane,
                                                       std::uint64_t stopId, double offset,
                                                       std::int64_t time) {
  if (!NamesGradient(target) || stopId == 0) return nullptr;
  return GradientEdit(
      u"Add Gradient Stop", std::move(target),
      [lane, stopId, offset, time](Gradient& gradient, const Clip& clip) {
        if (LaneSize(gradient, lane) >= kMaxGradientStops) return EditResult::Refused;
        const std::vector<std::uint64_t> ids = GradientStopIds(gradient);
        if (std::find(ids.begin(), ids.end(), stopId) != ids.end()) return EditResult::Refused;
        // A stop at no number would make every colour of the ramp undefined.
        if (!std::isfinite(offset)) return EditResult::Refused;
        const std::optional<std::int64_t> local = CheckedSub(time, clip.timelineStart);
        if (!local) return EditResult::Refused;
        const double at = std::clamp(offset, 0.0, 100.0);
        const std::array<double, 4> color = SampleGradient(gradient, *local).ColorAt(at / 100.0);
        if (lane == GradientLane::Color) {
          GradientColorStop stop;
          stop.id = stopId;
          stop.offset = Curve(at);
          stop.red = Curve(color[0]);
          stop.green = Curve(color[1]);
          stop.blue = Curve(color[2]);
          stop.midpoint = Curve(50.0);
          stop.interpolation = InterpolationAt(
              gradient.colorStops, GradientColorStopOrder(gradient, *local), *local, at);
          gradient.colorStops.push_back(std::move(stop));
        } else {
          GradientOpacityStop stop;
          stop.id = stopId;
          stop.offset = Curve(at);
          stop.alpha = Curve(color[3] * 100.0);
          stop.midpoint = Curve(50.0);
          stop.interpolation = InterpolationAt(
              gradient.opacityStops, GradientOpacityStopOrder(gradient, *local), *local, at);
          gradient.opacityStops.push_back(std::move(stop));
        }
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> RemoveGradientStop(GradientTarget target, GradientLane lane,
                                                          std::uint64_t stopId) {
  if (!NamesGradient(target) || stopId == 0) return nullptr;
  return GradientEdit(
      u"Delete Gradient Stop", std::move(target), [lane, stopId](Gradient& gradient, const Clip&) {
        const auto erase = [stopId](auto& stops) {
          if (stops.size() < 2) return EditResult::Refused;
          const auto it = std::find_if(stops.begin(), stops.end(),
                                       [stopId](const auto& s) { return s.id == stopId; });
          if (it == stops.end()) return EditResult::Refused;
          stops.erase(it);
          return EditResult::Applied;
        };
        return lane == GradientLane::Color ? erase(gradient.colorStops)
                                           : erase(gradient.opacityStops);
      });
}

std::unique_ptr<crl::Command<Project>> SetGradient(GradientTarget target, Gradient gradient) {
  if (!NamesGradient(target)) return nullptr;
  if (gradient.colorStops.size() > kMaxGradientStops ||
      gradient.opacityStops.size() > kMaxGradientStops) {
    return nullptr;
  }
  const std::vector<std::uint64_t> ids = GradientStopIds(gradient);
  const std::set<std::uint64_t> unique(ids.begin(), ids.end());
  if (unique.size() != ids.size() || unique.contains(0)) return nullptr;
  return GradientEdit(u"Apply Gradient", std::move(target),
                      [gradient = std::move(gradient)](Gradient& current, const Clip&) {
                        if (GradientsEqual(current, gradient)) return EditResult::NothingToChange;
                        current = gradient;
                        return EditResult::Applied;
                      });
}

std::unique_ptr<crl::Command<Project>> SetGradientProperties(GradientTarget target,
                                                             GradientPropertyEdit edit) {
  if (!NamesGradient(target)) return nullptr;
  return GradientEdit(u"Set Gradient", std::move(target), [edit](Gradient& gradient, const Clip&) {
    const Gradient before = gradient;
    if (edit.shape) gradient.shape = static_cast<GradientShape>(*edit.shape);
    if (edit.repeat) {
      gradient.repeat = static_cast<GradientRepeat>(*edit.repeat);
    }
    if (edit.space) {
      gradient.space = static_cast<GradientColorSpace>(*edit.space);
    }
    if (edit.reverse) gradient.reverse = *edit.reverse;
    if (edit.dither) gradient.dither = *edit.dither;
    return GradientsEqual(before, gradient) ? EditResult::NothingToChange : EditResult::Applied;
  });
}

std::unique_ptr<crl::Command<Project>> SetGradientStopInterpolation(
    GradientTarget target, GradientLane lane, std::uint64_t stopId,
    GradientStopInterpolation interpolation) {
  if (!NamesGradient(target) || stopId == 0) return nullptr;
  return GradientEdit(
      u"Set Stop Interpolation", std::move(target),
      [lane, stopId, interpolation](Gradient& gradient, const Clip&) {
        GradientStopInterpolation* current = nullptr;
        if (lane == GradientLane::Color) {
          if (GradientColorStop* stop = FindGradientColorStop(gradient, stopId)) {
            current = &stop->interpolation;
          }
        } else if (GradientOpacityStop* stop = FindGradientOpacityStop(gradient, stopId)) {
          current = &stop->interpolation;
        }
        if (current == nullptr) return EditResult::Refused;
        if (*current == interpolation) return EditResult::NothingToChange;
        *current = interpolation;
        return EditResult::Applied;
      });
}

}  // namespace rhv::project::commands
