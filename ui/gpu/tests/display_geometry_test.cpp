#include "ui/gpu/display_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace crl::ui::render {
namespace {

std::vector<std::array<float, 4>> Lines(const DisplayList& list) {
  std::vector<std::array<float, 4>> out;
  for (const DisplayCommand& c : list.Commands()) {
    if (c.type == kCommandLine) out.push_back(c.geometry);
  }
  return out;
}

TEST(RecordDashedLineTest, DashesFollowThePatternAndItsOffset) {
  struct Case {
    const char* name;
    Point to;
    float offset;
    std::vector<std::array<float, 4>> dashes;
  };
  // Width 1, factor 2: dashes of 2 with gaps of 2.
  const Case cases[] = {
      {"shorter than a dash", {1.5f, 0}, 0, {{0, 0, 1.5f, 0}}},
      {"three dashes", {10, 0}, 0, {{0, 0, 2, 0}, {4, 0, 6, 0}, {8, 0, 10, 0}}},
      {"a whole period of offset", {10, 0}, 4, {{0, 0, 2, 0}, {4, 0, 6, 0}, {8, 0, 10, 0}}},
      {"shifted by one", {7, 0}, 1, {{0, 0, 1, 0}, {3, 0, 5, 0}}},
      {"no length", {0, 0}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayList list;
    RecordDashedLine(list, {0, 0}, c.to, 0xFF000000u, 1, 2, c.offset, 0);
    EXPECT_EQ(Lines(list), c.dashes);
  }
  DisplayList many;
  RecordDashedLine(many, {0, 0}, {100000, 0}, 0xFF000000u, 1, 1, 0, 0);
  EXPECT_EQ(many.Commands().size(), 512u);
}

TEST(RecordDashedLineTest, RoundCapsUseShorterCores) {
  DisplayList list;
  RecordDashedLine(list, {0, 0}, {4, 0}, 0xFF000000u, 2, 2, 0, 1);
  ASSERT_EQ(list.Commands().size(), 1u);
  // A core of (2 - 1) x 2 = 2 with half-width caps: one rounded bar 4 long.
  EXPECT_EQ(list.Commands()[0].type, kCommandRoundedRect);
  EXPECT_EQ(list.Commands()[0].geometry, (std::array<float, 4>{-1, -1, 4, 2}));
  DisplayList slanted;
  RecordDashedLine(slanted, {0, 0}, {3, 4}, 0xFF000000u, 1, 2, 0, 1);
  ASSERT_EQ(slanted.Commands().size(), 6u);  // two dashes, each a line and two round ends
  EXPECT_EQ(slanted.Commands()[0].type, kCommandLine);
  EXPECT_EQ(slanted.Commands()[1].type, kCommandCircle);
}

TEST(RecordDashedRectTest, ThePatternRunsOnAroundTheCorners) {
  DisplayList list;
  // Width 1, factor 2, a 5 x 5 square: the top edge ends inside a dash, which goes on down.
  RecordDashedRect(list, {0, 0, 5, 5}, 0xFF000000u, 1, 2, 0);
  const auto lines = Lines(list);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], (std::array<float, 4>{0, 0, 2, 0}));
  EXPECT_EQ(lines[1], (std::array<float, 4>{4, 0, 5, 0}));
  EXPECT_EQ(lines[2], (std::array<float, 4>{5, 0, 5, 1}));  // the rest of that dash
  DisplayList empty;
  RecordDashedRect(empty, {0, 0, 0, 5}, 0xFF000000u, 1, 2, 0);
  EXPECT_TRUE(empty.Commands().empty());
}

TEST(RecordConvexPolygonTest, FansConvexShapesAndRefusesConcaveOnes) {
  DisplayList list;
  const Point pentagon[] = {{0, 0}, {10, 0}, {12, 6}, {5, 10}, {-2, 6}};
  RecordConvexPolygon(list, pentagon, 5, 0xFF000000u);
  ASSERT_EQ(list.Triangles().size(), 3u);
  EXPECT_EQ(list.Triangles()[0].outerEdges, 1u | 4u);
  EXPECT_EQ(list.Triangles()[1].outerEdges, 1u);
  EXPECT_EQ(list.Triangles()[2].outerEdges, 1u | 2u);
  const Point l[] = {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
  DisplayList concave;
  RecordConvexPolygon(concave, l, 6, 0xFF000000u);
  EXPECT_TRUE(concave.Commands().empty());
  EXPECT_EQ(concave.unsupported, 1);
}

}  // namespace
}  // namespace crl::ui::render
