#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "project/model/project.h"
#include "project/records/gradient.h"
#include "project/undo/command.h"

// The gradient editor's edits: one stop added, removed or re-interpolated, the gradient's
// discrete properties set, or the whole gradient replaced. None of them folds into another.
namespace rhv::project::commands {

// One gradient: a parameter of one of the clip's effects, or with `clipParameter` a parameter of
// the clip's own list (backdrop and particle clips).
struct GradientTarget {
  std::uint64_t sequenceId = 0;
  std::uint64_t clipId = 0;
  std::uint64_t effectId = 0;  // not read with clipParameter
  bool clipParameter = false;
  std::u16string parameterName;
};

enum class GradientLane : std::int32_t { Color = 0, Opacity = 1 };

// The properties to set; those left empty stay as they are.
struct GradientPropertyEdit {
  std::optional<std::int32_t> shape;   // GradientShape
  std::optional<std::int32_t> repeat;  // GradientRepeat
  std::optional<std::int32_t> space;   // GradientColorSpace
  std::optional<bool> reverse;
  std::optional<bool> dither;
};

// Every factory gives no command for a target that names no gradient (no effect and no
// clip-parameter flag), nor for stop id 0 where it takes one.

// A stop with the colour or opacity the gradient shows at the offset (percent, clamped to 0 to
// 100) at the sequence time, appended to its lane. It holds when it falls strictly inside a span
// that starts on a holding stop, else it is linear. Refused on a full lane, for an id already in
// use in either lane, and for an offset that is not a number. "Add Gradient Stop".
std::unique_ptr<crl::Command<Project>> AddGradientStop(GradientTarget target, GradientLane lane,
                                                       std::uint64_t stopId, double offset,
                                                       std::int64_t time);
// A lane keeps its last stop: refused then. "Delete Gradient Stop".
std::unique_ptr<crl::Command<Project>> RemoveGradientStop(GradientTarget target, GradientLane lane,
                                                          std::uint64_t stopId);
// The whole gradient. No command for more than the most stops a lane holds, or stop ids that
// are 0 or repeat over both lanes. "Apply Gradient".
std::unique_ptr<crl::Command<Project>> SetGradient(GradientTarget target, Gradient gradient);
// "Set Gradient".
std::unique_ptr<crl::Command<Project>> SetGradientProperties(GradientTarget target,
                                                             GradientPropertyEdit edit);
// "Set Stop Interpolation".
std::unique_ptr<crl::Command<Project>> SetGradientStopInterpolation(
    GradientTarget target, GradientLane lane, std::uint64_t stopId,
    crl::color::GradientStopInterpolation interpolation);

}  // namespace rhv::project::commands
