#include "project/animation/blend_mode.h"

#include <array>

namespace rhv::project {
namespace {

// Index = mode number. The names are also the project file's values.
constexpr std::array<std::u16string_view, kBlendModeCount> kBlendModeNames = {
    u"Normal",     u"Multiply",    u"Screen",     u"Overlay",    u"Darken",
    u"Lighten",    u"Color Dodge", u"Color Burn", u"Hard Light", u"Soft Light",
    u"Difference", u"Exclusion",   u"Add",        u"Subtract",
};

}  // namespace

std::u16string_view BlendModeDisplayName(BlendMode mode) {
  const auto index = static_cast<std::int32_t>(mode);
  if (index < 0 || index >= kBlendModeCount) return kBlendModeNames[0];
  return kBlendModeNames[static_cast<std::size_t>(index)];
}

BlendMode BlendModeFromName(std::u16string_view name) {
  for (std::int32_t i = 0; i < kBlendModeCount; ++i) {
    if (kBlendModeNames[static_cast<std::size_t>(i)] == name) return static_cast<BlendMode>(i);
  }
  return BlendMode::Normal;
}

}  // namespace rhv::project
