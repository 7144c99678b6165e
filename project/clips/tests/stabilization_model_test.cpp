#include "project/clips/stabilization_model.h"

#include <gtest/gtest.h>

namespace rhv::project {
namespace {

TEST(StabilizationModelTest, NamesAndParsingAgree) {
  for (std::int32_t model : {0, 1, 2}) {
    std::int32_t parsed = -1;
    ASSERT_TRUE(ParseStabilizationModel(StabilizationModelName(model), &parsed));
    EXPECT_EQ(parsed, model);
  }
}

TEST(StabilizationModelTest, UnknownNumbersNameSimilarity) {
  EXPECT_EQ(StabilizationModelName(-1), "similarity");
  EXPECT_EQ(StabilizationModelName(3), "similarity");
}

TEST(StabilizationModelTest, UnknownNamesLeaveTheOutput) {
  for (const char* name : {"perspective", "Translation", "", "homography "}) {
    std::int32_t model = 7;
    EXPECT_FALSE(ParseStabilizationModel(name, &model)) << name;
    EXPECT_EQ(model, 7) << name;
  }
  EXPECT_FALSE(ParseStabilizationModel("translation", nullptr));
}

}  // namespace
}  // namespace rhv::project
