#include "ui/text_editing/caret_stops.h"

#include <gtest/gtest.h>

#include "ui/text/text_engine.h"

namespace crl::ui {
namespace {

TEST(CaretStopsTest, UnitsInsideAClusterShareItsStart) {
  CaretStops stops;
  // Clusters: "a" (1 unit, 10 wide), a surrogate pair (2 units, 20 wide), "b" (1 unit, 5 wide).
  stops.BuildFromClusters(4, {{10, 1}, {30, 3}, {35, 4}});
  ASSERT_EQ(stops.Length(), 4u);
  EXPECT_EQ(stops.Prefix(0), 0);
  EXPECT_EQ(stops.Prefix(1), 10);
  EXPECT_EQ(stops.Prefix(2), 10);  // inside the pair
  EXPECT_EQ(stops.Prefix(3), 30);
  EXPECT_EQ(stops.Prefix(4), 35);
  EXPECT_EQ(stops.Prefix(99), 35);
  struct Case {
    float x;
    size_t index;
  };
  const Case cases[] = {{-5, 0}, {4, 0}, {5, 0}, {6, 1}, {19, 1}, {21, 3}, {33, 4}, {1e9f, 4}};
  for (const Case& c : cases) EXPECT_EQ(stops.Nearest(c.x), c.index) << c.x;
}

TEST(CaretStopsTest, AnswersAsMeasuringEachPrefixWould) {
  const std::u16string text = u"Hello, wide world of editing";
  const float size = 13;
  CaretStops stops;
  stops.Build(text, size, false, kTextInterface);
  ASSERT_EQ(stops.Length(), text.size());
  for (size_t i = 0; i <= text.size(); ++i) {
    const float prefix =
        MeasureTextCached(std::u16string_view(text).substr(0, i), size, false, 1e8f,
                          kTextInterface, false, false)
            .width;
    EXPECT_NEAR(stops.Prefix(i), prefix, 0.75f) << i;
  }
  for (size_t i = 0; i <= text.size(); ++i) EXPECT_EQ(stops.Nearest(stops.Prefix(i)), i) << i;
}

}  // namespace
}  // namespace crl::ui
