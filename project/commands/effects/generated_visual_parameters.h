#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "project/commands/effects/effect_parameters.h"
#include "project/model/project.h"
#include "project/undo/command.h"

// Edits of the parameters of backdrop and particle clips, which make their own picture: their
// settings are a parameter list of the clip, edited by the rules of effect parameters. Every
// command refuses a clip of any other kind, a clip gone or on a locked track, and a name that
// does not resolve. Times are sequence ticks; keys count from the clip's start.
namespace rhv::project::commands {

// The value, kept within the parameter's range, as the constant or at a key; merges like an
// effect parameter write. Labelled "Set " and the name.
std::unique_ptr<crl::Command<Project>> SetGeneratedVisualParameter(std::uint64_t sequenceId,
                                                                   std::uint64_t clipId,
                                                                   std::u16string name,
                                                                   double value, std::int64_t time);
// Several values in one step; the label, when empty, is that of the first value's name. No
// command for no values or no key.
std::unique_ptr<crl::Command<Project>> SetGeneratedVisualParameters(
    std::uint64_t sequenceId, std::uint64_t clipId, std::vector<EffectParameterValue> values,
    std::int64_t time, std::u16string key, std::u16string label);
// Animation on: one key at the time holding the constant. Off: the value at the time becomes
// the constant. "Enable Animation" or "Disable Animation".
std::unique_ptr<crl::Command<Project>> SetGeneratedVisualParameterAnimated(std::uint64_t sequenceId,
                                                                           std::uint64_t clipId,
                                                                           std::u16string name,
                                                                           bool animated,
                                                                           std::int64_t time);
// The curve as given. Labelled as passed, or "Adjust " name " Keyframes".
std::unique_ptr<crl::Command<Project>> SetGeneratedVisualParameterCurve(std::uint64_t sequenceId,
                                                                        std::uint64_t clipId,
                                                                        std::u16string name,
                                                                        Curve curve,
                                                                        std::u16string label);
// Adds a key holding the value shown there (only on an animated parameter) or deletes the key
// at exactly the time; where that is already so, nothing changes. "Add Keyframe" or "Delete
// Keyframe".
std::unique_ptr<crl::Command<Project>> SetGeneratedVisualParameterKeyframeAt(
    std::uint64_t sequenceId, std::uint64_t clipId, std::u16string name, std::int64_t time,
    bool add);
// The default as an unkeyed constant. "Reset " and the name.
std::unique_ptr<crl::Command<Project>> ResetGeneratedVisualParameter(std::uint64_t sequenceId,
                                                                     std::uint64_t clipId,
                                                                     std::u16string name);

}  // namespace rhv::project::commands
