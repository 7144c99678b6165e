#include "platform/colors/cube_lut.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace crl::color {
namespace {

CubeLut Identity3D(int size) {
  CubeLut lut;
  lut.is3D = true;
  lut.size = size;
  const float last = static_cast<float>(size - 1);
  for (int b = 0; b < size; ++b) {
    for (int g = 0; g < size; ++g) {
      for (int r = 0; r < size; ++r) {
        lut.rows.push_back({static_cast<float>(r) / last, static_cast<float>(g) / last,
                            static_cast<float>(b) / last});
      }
    }
  }
  return lut;
}

TEST(CubeLutTest, AFreshRecordIsAnEmpty3DTableOverTheUnitDomain) {
  const CubeLut lut;
  EXPECT_TRUE(lut.is3D);
  EXPECT_EQ(lut.size, 0);
  EXPECT_EQ(lut.domainMin[0], 0.0f);
  EXPECT_EQ(lut.domainMax[2], 1.0f);
  EXPECT_FALSE(lut.IsValid());
}

TEST(CubeLutTest, ValidityFollowsSizeDomainRowCountAndFiniteValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    std::string name;
    std::function<void(CubeLut&)> change;
    bool valid;
  };
  const Case cases[] = {
      {"identity", [](CubeLut&) {}, true},
      {"size 1", [](CubeLut& l) { l.size = 1; }, false},
      {"size 65", [](CubeLut& l) { l.size = 65; }, false},
      {"one row short", [](CubeLut& l) { l.rows.pop_back(); }, false},
      {"1D with cubic rows", [](CubeLut& l) { l.is3D = false; }, false},
      {"NaN entry", [nan](CubeLut& l) { l.rows[5][1] = nan; }, false},
      {"infinite domain", [inf](CubeLut& l) { l.domainMax[0] = inf; }, false},
      {"flat domain", [](CubeLut& l) { l.domainMin[2] = 1.0f; }, false},
      {"falling domain", [](CubeLut& l) { l.domainMin[1] = 2.0f; }, false},
      {"wide domain",
       [](CubeLut& l) {
         l.domainMin = {-1.0f, -2.0f, -3.0f};
       },
       true},
  };
  for (const Case& c : cases) {
    CubeLut lut = Identity3D(3);
    c.change(lut);
    EXPECT_EQ(lut.IsValid(), c.valid) << c.name;
  }
}

TEST(CubeLutTest, A1DTableNeedsOneRowPerEntry) {
  CubeLut lut;
  lut.is3D = false;
  lut.size = 4;
  lut.rows.assign(4, {0.5f, 0.5f, 0.5f});
  EXPECT_TRUE(lut.IsValid());
  lut.rows.push_back({0.0f, 0.0f, 0.0f});
  EXPECT_FALSE(lut.IsValid());
  EXPECT_TRUE(Identity3D(64).IsValid());
}

}  // namespace
}  // namespace crl::color
