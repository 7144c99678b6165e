#include "graphics/lottie/lottie_loops.h"

#include <gtest/gtest.h>

namespace rhv::media {
namespace {

rhv::project::GraphicParameterValue Toggle(bool on) {
  rhv::project::GraphicParameterValue value;
  value.type = rhv::project::GraphicParameterKind::Toggle;
  value.toggle = on;
  return value;
}

TEST(LottieLoopsTest, TheClipThenTheDefinitionDecide) {
  rhv::project::GraphicDefinition definition;
  rhv::project::GraphicInstance instance;
  definition.presetId = "lottie";
  EXPECT_FALSE(LottieGraphicLoops(definition, instance));
  definition.presetId = "title.lower-third";
  EXPECT_FALSE(LottieGraphicLoops(definition, instance));
  definition.presetId = "lottie.0123456789abcdef";
  EXPECT_TRUE(LottieGraphicLoops(definition, instance));

  rhv::project::GraphicParameter loop;
  loop.id = "loop";
  loop.type = rhv::project::GraphicParameterKind::Toggle;
  loop.defaultValue = Toggle(false);
  definition.parameters.push_back(loop);
  EXPECT_FALSE(LottieGraphicLoops(definition, instance));
  instance.overrides.push_back({"loop", Toggle(true)});
  EXPECT_TRUE(LottieGraphicLoops(definition, instance));
}

}  // namespace
}  // namespace rhv::media
