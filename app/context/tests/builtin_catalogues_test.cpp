#include "app/context/builtin_catalogues.h"

#include <gtest/gtest.h>

#include "app/context/editor_context.h"
#include "catalog/effects/make_effect.h"

namespace rhv::app {
namespace {

TEST(BuiltinCataloguesTest, EveryEffectTypeGetsItsParametersOnceTheEditorStarts) {
  EditorContext context;
  EXPECT_TRUE(RegisterBuiltinCatalogues());  // repeating is harmless
  // One type of each family registered from above the effect catalogue.
  const struct {
    std::int32_t type;
    const char* family;
  } cases[] = {{19, "stylize"},  {31, "texture"},  {79, "lens"},
               {93, "Post FX"},  {46, "backdrop"}, {40, "music visualization"},
               {125, "captions"}};
  for (const auto& c : cases) {
    const project::Effect effect = project::MakeEffect(project::EffectType{c.type}, 7);
    EXPECT_FALSE(effect.params.empty()) << c.family;
  }
}

}  // namespace
}  // namespace rhv::app
