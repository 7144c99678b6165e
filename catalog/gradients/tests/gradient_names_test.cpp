#include "catalog/gradients/gradient_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string_view>

namespace rhv::project {
namespace {

using crl::color::GradientStopInterpolation;

struct NameCase {
  std::int32_t value;
  std::u16string_view name;
};

// Walks one enumeration's table: every value's name, names unique within the table, and the
// fallback for numbers on both sides of it.
template <typename Enum, typename NameOf, std::size_t N>
void CheckTable(NameOf nameOf, const NameCase (&table)[N], std::u16string_view fallback) {
  std::set<std::u16string_view> names;
  for (std::size_t i = 0; i < N; ++i) {
    EXPECT_EQ(table[i].value, static_cast<std::int32_t>(i));
    EXPECT_EQ(nameOf(static_cast<Enum>(table[i].value)), table[i].name) << table[i].value;
    names.insert(table[i].name);
  }
  EXPECT_EQ(names.size(), N);
  for (std::int32_t outside :
       {static_cast<std::int32_t>(N), static_cast<std::int32_t>(N) + 7, -1, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(nameOf(static_cast<Enum>(outside)), fallback) << outside;
  }
}

TEST(GradientNames, ShapeNames) {
  const NameCase table[] = {
      {0, u"Linear"}, {1, u"Radial"}, {2, u"Angular"}, {3, u"Reflected"}, {4, u"Diamond"}};
  CheckTable<GradientShape>(GradientShapeName, table, u"Linear");
}

TEST(GradientNames, RepeatNames) {
  const NameCase table[] = {{0, u"Clamp"}, {1, u"Repeat"}, {2, u"Mirror"}};
  CheckTable<GradientRepeat>(GradientRepeatName, table, u"Clamp");
}

TEST(GradientNames, SpaceNamesFallBackToTheDefaultSpace) {
  const NameCase table[] = {{0, u"sRGB"}, {1, u"Linear"}, {2, u"Oklab"}};
  CheckTable<GradientColorSpace>(GradientSpaceName, table, u"Oklab");
}

TEST(GradientNames, StopInterpolationNames) {
  const NameCase table[] = {{0, u"Linear"}, {1, u"Smooth"}, {2, u"Hold"}};
  CheckTable<GradientStopInterpolation>(GradientStopInterpolationName, table, u"Linear");
}

}  // namespace
}  // namespace rhv::project
