#include "app/context/builtin_catalogues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "app/context/editor_context.h"
#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"
#include "catalog/testing/param_checks.h"
#include "project/captions/caption_effect_params.h"

namespace rhv::app {
namespace {

using project::EffectParam;
using project::EffectType;

std::string Label(std::uint32_t value) {
  return std::to_string(value) + " " +
         project::testing::Utf8(project::EffectTypeName(project::ToEffectType(value)));
}

// Every effect type, whichever library defines its list, comes with a named, well-formed list
// once the editor has started: a family nobody registers, or a broken row of any table, fails
// here under the type's number and name.
TEST(BuiltinCataloguesTest, EveryEffectTypeComesWithItsParameters) {
  EditorContext context;
  EXPECT_TRUE(RegisterBuiltinCatalogues());  // repeating is harmless

  std::set<std::pair<std::u16string_view, std::u16string_view>> categoryAndName;
  for (std::uint32_t v = 0; v < static_cast<std::uint32_t>(project::kEffectTypeCount); ++v) {
    const EffectType type = project::ToEffectType(v);
    const std::string label = Label(v);
    EXPECT_NE(project::EffectTypeName(type), u"Effect") << label;
    // Names repeat across categories ("Kaleidoscope"), never within one.
    EXPECT_TRUE(
        categoryAndName.emplace(project::EffectCategoryName(type), project::EffectTypeName(type))
            .second)
        << label;
    EXPECT_EQ(project::EffectTypeCategory(type) == project::EffectStage::Audio,
              project::IsAudioEffect(type))
        << label;

    const project::Effect effect = project::MakeEffect(type, 7);
    EXPECT_EQ(effect.type, type) << label;
    EXPECT_FALSE(effect.params.empty()) << label << " has no parameters";
    // The captions effect stores its choices with step 0, as caption styles are written.
    const double choiceStep = type == project::kCaptionsEffectType ? 0 : 1;
    project::testing::ExpectWellFormed(effect.params, label, choiceStep);
    EXPECT_EQ(project::FindEffectParam(effect.params, u"Mix") != nullptr,
              project::EffectTypeHasMix(type))
        << label;
  }
}

}  // namespace
}  // namespace rhv::app
