#include "project/records/mask_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rhv::project {
namespace {

TEST(MaskNamesTest, EveryNameParsesBackToItsValue) {
  for (std::int32_t value = 0; value < 5; ++value) {
    MaskShape shape = MaskShape::Ellipse;
    ASSERT_TRUE(ParseMaskShape(MaskShapeName(static_cast<MaskShape>(value)), shape));
    EXPECT_EQ(static_cast<std::int32_t>(shape), value);
    MaskCombine combine = MaskCombine::Add;
    ASSERT_TRUE(ParseMaskCombine(MaskCombineName(static_cast<MaskCombine>(value)), combine));
    EXPECT_EQ(static_cast<std::int32_t>(combine), value);
  }
  EXPECT_EQ(MaskShapeName(MaskShape::Object), "object");
  EXPECT_EQ(MaskCombineName(MaskCombine::Exclude), "exclude");
}

TEST(MaskNamesTest, ValuesOutsideTheTablesHaveNoName) {
  for (std::int32_t value : {-1, 5, 1000}) {
    EXPECT_EQ(MaskShapeName(static_cast<MaskShape>(value)), "");
    EXPECT_EQ(MaskCombineName(static_cast<MaskCombine>(value)), "");
  }
}

TEST(MaskNamesTest, ParsingIsExactAndLeavesTheOutputOnFailure) {
  for (const std::string& text : std::vector<std::string>{"Path", "", " path", "pathx"}) {
    MaskShape shape = MaskShape::Brush;
    EXPECT_FALSE(ParseMaskShape(text, shape)) << text;
    EXPECT_EQ(shape, MaskShape::Brush);
  }
  MaskCombine combine = MaskCombine::Replace;
  EXPECT_FALSE(ParseMaskCombine("ADD", combine));
  EXPECT_EQ(combine, MaskCombine::Replace);
}

}  // namespace
}  // namespace rhv::project
