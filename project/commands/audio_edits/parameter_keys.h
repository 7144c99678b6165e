#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/clip_params/param_ids.h"
#include "project/animation/curve.h"
#include "project/model/project.h"
#include "project/undo/command.h"

// Keys of clip parameters replaced whole by one undo step: the command that Animate from Audio
// and Duck Under apply their plans with.
namespace rhv::project::commands {

// At most this many keys on one curve made from a sound.
inline constexpr std::size_t kMaxGeneratedKeys = 4000;

// An animatable value of a clip: a built-in parameter, or an effect's parameter by its name or
// group/name path when the effect id is not 0.
struct ParameterRef {
  ParamId param = ParamId::PositionX;
  std::uint64_t effectId = 0;
  std::u16string name;
};

// One curve's new keys; the constant too when given.
struct ParameterKeyBatch {
  std::uint64_t clipId = 0;
  ParamId param = ParamId::PositionX;
  std::uint64_t effectId = 0;
  std::u16string name;
  std::vector<CurveKey> keys;
  double constant = 0.0;
  bool constantGiven = false;
};

// Each batch's curve gets exactly its keys (later keys on one tick win) and, when given, its
// constant; a clip's own Position X or Y keeps its motion path's spatial keys in step. None for
// no batch, a batch of more than 4000 keys or a key value that is no finite number. Label
// "Replace Keyframes" when empty. Applied when a curve changed; refused when nothing changed and
// a clip was missing or locked; else nothing to change. A batch whose effect or parameter is not
// on the clip is passed over.
std::unique_ptr<crl::Command<Project>> ReplaceParameterKeys(std::uint64_t sequenceId,
                                                            std::vector<ParameterKeyBatch> batches,
                                                            std::u16string label);

// The keys as the parameter's curve, keeping its constant: "Animate <name> from Audio" ("Parameter"
// for an empty name). None for no keys.
std::unique_ptr<crl::Command<Project>> AnimateFromAudio(std::uint64_t sequenceId,
                                                        std::uint64_t clipId,
                                                        const ParameterRef& target,
                                                        std::vector<CurveKey> keys,
                                                        const std::u16string& displayName);

// One music clip's volume ride.
struct DuckClip {
  std::uint64_t clipId = 0;
  double baseDb = 0.0;
  bool replacesKeyframes = false;
  std::int64_t spanCount = 0;
  std::vector<CurveKey> keys;  // clip-relative ticks
};

// Each ride with keys replaces its clip's whole volume curve (constant: the base volume) as one
// step, "Duck Under". None when no clip has keys or a ride breaks the key limits.
std::unique_ptr<crl::Command<Project>> DuckUnder(std::uint64_t sequenceId,
                                                 std::vector<DuckClip> clips);

}  // namespace rhv::project::commands
