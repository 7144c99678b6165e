#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/clip_params/param_ids.h"
#include "project/commands/multi_clip/multi_clip_commands.h"
#include "project/model/project.h"
#include "project/undo/command.h"

// Edits of the keys of one clip's parameter and of the path its position follows. Times are
// sequence ticks; a key's tick is the time less the clip's start. A clip gone or on a locked
// track, or a parameter its kind lacks, refuses the edit. A position key that moves, comes or
// goes takes its path key along; a transform edit first centres an untouched clip's pivot on its
// own picture.
namespace rhv::project::commands {

// Removes the key at exactly the time; the last key leaves its value as the constant. Refused
// where no key stands. "Delete Keyframe".
std::unique_ptr<crl::Command<Project>> RemoveKeyframe(std::uint64_t sequenceId,
                                                      std::uint64_t clipId, ParamId parameter,
                                                      std::int64_t time);
// The key at exactly the time keeps its value and handles. "Set Interpolation".
std::unique_ptr<crl::Command<Project>> SetKeyframeInterpolation(std::uint64_t sequenceId,
                                                                std::uint64_t clipId,
                                                                ParamId parameter,
                                                                std::int64_t time,
                                                                Interpolation interpolation);
// On: one linear key at the time holding the constant. Off: the value at the time becomes the
// constant. "Enable Animation" / "Disable Animation".
std::unique_ptr<crl::Command<Project>> SetParameterAnimated(std::uint64_t sequenceId,
                                                            std::uint64_t clipId, ParamId parameter,
                                                            bool animated, std::int64_t time);
// Replaces the curve whole. Labelled as passed, or "Adjust " and the parameter's name. Refused
// for a curve with a value that is not finite or keys out of order.
std::unique_ptr<crl::Command<Project>> SetParameterCurve(std::uint64_t sequenceId,
                                                         std::uint64_t clipId, ParamId parameter,
                                                         Curve curve, std::u16string label);
// Several curves at once; one parameter the clip lacks refuses all. No command for no changes,
// no label or a parameter named twice.
std::unique_ptr<crl::Command<Project>> SetParameterCurves(std::uint64_t sequenceId,
                                                          std::uint64_t clipId,
                                                          std::vector<ParameterCurveChange> changes,
                                                          std::u16string label);
// Both position curves and the path keys, given whole. Refused for curves or path keys that are
// not finite or out of order. No command for no label.
std::unique_ptr<crl::Command<Project>> SetPositionPath(std::uint64_t sequenceId,
                                                       std::uint64_t clipId, Curve positionX,
                                                       Curve positionY,
                                                       std::vector<SpatialPositionKey> path,
                                                       std::u16string label);

}  // namespace rhv::project::commands
