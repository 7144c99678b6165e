#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/records/effect.h"

namespace rhv::project {

// The key under which settings ("recentLooks", "favoriteLooks") and automation name a look: its
// name in UTF-8 with each space an underscore and A-Z lower-cased ("teal_and_orange"). Empty for
// an index outside the catalogue. Not stored: recomputed from the name on every call.
std::string LookPresetKey(std::int32_t index);
// The same key under the name automation uses for it.
std::string LookPresetSlug(std::int32_t index);

// The first look whose key has exactly these bytes; -1 for an empty key or when none has.
std::int32_t FindLookPreset(std::string_view key);

// A Look effect with the given id: every parameter an unkeyed constant at its default, then each
// of the look's values, in stored order, on the parameter of that name, clamped to its range.
// Empty when no look has exactly that name.
std::optional<Effect> MakeLookPresetEffect(std::u16string_view name, std::uint64_t effectId);

// The first look that the effect still holds exactly: a Look effect with all 121 parameters in
// table order and by table name, none keyed, each constant equal to the look's value clamped to
// the range, or to the default where the look is silent. -1 when none matches.
std::int32_t IdentifyLookPreset(const Effect& effect);
// The same recognition under the name the clip commands and automation use.
std::int32_t FindMatchingLookPreset(const Effect& effect);

// Makes `look` the list's only Look effect. It inherits the first old Look effect's mask, and its
// id when that id is non-zero, so references to the clip's grade survive a new look; it goes in
// at its processing stage.
void SetLookEffect(std::vector<Effect>& effects, Effect look);

// Removes every Look effect, keeping the others in order; returns how many went.
std::size_t RemoveLookEffects(std::vector<Effect>& effects);

namespace look_detail {
// The key rule on any name: spaces become underscores, A-Z lower case, other bytes unchanged.
std::string KeyFromName(std::u16string_view name);
}  // namespace look_detail

}  // namespace rhv::project
