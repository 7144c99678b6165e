#include "catalog/looks/look_presets.h"

#include <span>

namespace rhv::project {
namespace {

struct LookOverrideRow {
  std::u16string_view parameter;
  double value;
};

struct LookPresetRow {
  std::u16string_view name;
  std::u16string_view category;
  std::u16string_view description;
  std::span<const LookOverrideRow> overrides;
};

#include "catalog/looks/look_presets.inc"

static_assert(std::size(kLookPresetRows) == kLookPresetCount);

std::vector<LookPreset> BuildLookPresets() {
  std::vector<LookPreset> looks;
  looks.reserve(std::size(kLookPresetRows));
  for (const LookPresetRow& row : kLookPresetRows) {
    LookPreset look{row.name, row.category, row.description, {}};
    look.overrides.reserve(row.overrides.size());
    for (const LookOverrideRow& pair : row.overrides)
      look.overrides.push_back({pair.parameter, pair.value});
    looks.push_back(std::move(look));
  }
  return looks;
}

}  // namespace

const std::vector<LookPreset>& LookPresets() {
  // A throwing build leaves the static unbuilt, so the next call starts again from scratch.
  static const std::vector<LookPreset> looks = BuildLookPresets();
  return looks;
}

std::int32_t FindLookPresetByName(std::u16string_view name) {
  const std::vector<LookPreset>& looks = LookPresets();
  for (std::size_t index = 0; index < looks.size(); ++index) {
    // string_view equality compares the lengths before the code units.
    if (looks[index].name == name) return static_cast<std::int32_t>(index);
  }
  return -1;
}

}  // namespace rhv::project
