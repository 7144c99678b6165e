#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/looks/builtin_looks.h"
#include "project/model/project.h"
#include "project/undo/command.h"

// The commands that change a clip's list of effects. The list stays grouped by processing
// stage (frame selection, temporal blend, pixels, placement, audio); inside a stage the order is
// the user's, and no insertion or move crosses a stage.
namespace rhv::project::commands {

// Inserts next to the anchor: right before `beforeId` when it is not 0, else right after
// `afterId`. An anchor of 0, one the list does not hold, or one of another stage leaves the
// effect at the end of its own stage. Returns the effect's position.
std::size_t InsertEffectNextTo(std::vector<Effect>& effects, Effect effect, std::uint64_t beforeId,
                               std::uint64_t afterId);

// A new effect of the type, at its defaults, on every listed clip that can take it: audio
// effects on audio clips, picture effects on the others, captions only where captions show.
// Captions and music visualizations (at most four of them together per clip) refuse the whole
// edit when any listed clip cannot take one. Applied when one clip took it. No command for no
// clips or a type that describes a generated clip (particles, backdrops). "Add " and the name.
std::unique_ptr<crl::Command<Project>> AddEffect(std::uint64_t sequenceId,
                                                 std::vector<std::uint64_t> clipIds,
                                                 EffectType type);

// A copy of the effect with a fresh id right after it. "Duplicate Effect".
std::unique_ptr<crl::Command<Project>> DuplicateEffect(std::uint64_t sequenceId,
                                                       std::uint64_t clipId,
                                                       std::uint64_t effectId);

// A copy of the effect, each with a fresh id, on every listed clip that can take it, next to
// the anchor as InsertEffectNextTo places it. No command for no clips, a generated clip's type
// or two anchors.
std::unique_ptr<crl::Command<Project>> InsertEffectCopy(std::u16string label,
                                                        std::uint64_t sequenceId, Effect effect,
                                                        std::vector<std::uint64_t> clipIds,
                                                        std::uint64_t beforeId,
                                                        std::uint64_t afterId);
// InsertEffectCopy labelled "Paste Effect".
std::unique_ptr<crl::Command<Project>> PasteEffect(std::uint64_t sequenceId, Effect effect,
                                                   std::vector<std::uint64_t> clipIds,
                                                   std::uint64_t beforeId, std::uint64_t afterId);
// The built-in look's effect inserted on the clips. "Apply " and the look's name.
std::unique_ptr<crl::Command<Project>> ApplyBuiltinLook(std::uint64_t sequenceId,
                                                        const BuiltinLook& look,
                                                        std::vector<std::uint64_t> clipIds);

// Moves the effect to the index, which must hold an effect of the same stage. "Reorder Effect".
std::unique_ptr<crl::Command<Project>> MoveEffect(std::uint64_t sequenceId, std::uint64_t clipId,
                                                  std::uint64_t effectId, int newIndex);
// "Delete Effect".
std::unique_ptr<crl::Command<Project>> RemoveEffect(std::uint64_t sequenceId, std::uint64_t clipId,
                                                    std::uint64_t effectId);
// "Enable Effect" or "Disable Effect"; the parameters are untouched.
std::unique_ptr<crl::Command<Project>> SetEffectEnabled(std::uint64_t sequenceId,
                                                        std::uint64_t clipId,
                                                        std::uint64_t effectId, bool enabled);

}  // namespace rhv::project::commands
