#include "project/animation/uv_transform.h"

#include <gtest/gtest.h>

#include "platform/time/rational.h"

namespace rhv::project {
namespace {


TEST(UvTransformTest, VelocityScrollsOnTopOfTheOffset) {
  UvTransform uv;
  uv.enabled = true;
  uv.velocityU = Curve(10.0);
  uv.offsetU = Curve(5.0);
  uv.velocityV.SetKeyValue(0, 0.0, Interpolation::Linear);
  uv.velocityV.SetKeyValue(crl::kTicksPerSecond, 20.0, Interpolation::Linear);
  uv.tileU = Curve(2.0);
  uv.rotation = Curve(45.0);
  uv.wrap = EdgeMode::Mirror;

  const UvTransformValues one = UvTransformAt(uv, crl::kTicksPerSecond);
  EXPECT_NEAR(one.offsetU, 0.15, 1e-12);
  EXPECT_NEAR(one.offsetV, 0.10, 1e-12);
  EXPECT_EQ(one.tileU, 2.0);
  EXPECT_EQ(one.tileV, 1.0);
  EXPECT_EQ(one.rotation, 45.0);
  EXPECT_EQ(one.wrap, EdgeMode::Mirror);
  EXPECT_NEAR(UvTransformAt(uv, 2 * crl::kTicksPerSecond).offsetU, 0.25, 1e-12);

  // Before the clip starts nothing has scrolled yet.
  EXPECT_NEAR(UvTransformAt(uv, -crl::kTicksPerSecond).offsetU, 0.05, 1e-12);
  EXPECT_NEAR(UvTransformAt(uv, 0).offsetU, 0.05, 1e-12);

  uv.enabled = false;
  EXPECT_EQ(UvTransformAt(uv, crl::kTicksPerSecond), (UvTransformValues{.wrap = EdgeMode::Mirror}));
}

TEST(UvTransformTest, IdentityNeedsEveryPartAtItsDefault) {
  EXPECT_TRUE(UvTransform{}.IsIdentity());
  struct Case {
    const char* name;
    void (*change)(UvTransform&);
  };
  const Case cases[] = {
      {"enabled", [](UvTransform& uv) { uv.enabled = true; }},
      {"wrap", [](UvTransform& uv) { uv.wrap = EdgeMode::Transparent; }},
      {"offset", [](UvTransform& uv) { uv.offsetV = Curve(1.0); }},
      {"velocity", [](UvTransform& uv) { uv.velocityU = Curve(-1.0); }},
      {"tile", [](UvTransform& uv) { uv.tileV = Curve(2.0); }},
      {"rotation", [](UvTransform& uv) { uv.rotation = Curve(90.0); }},
      {"a key at the default value", [](UvTransform& uv) { uv.tileU.EnsureKeyed(0); }},
  };
  for (const Case& c : cases) {
    UvTransform uv;
    c.change(uv);
    EXPECT_FALSE(uv.IsIdentity()) << c.name;
  }
}

TEST(UvTransformTest, EdgeModeNames) {
  EXPECT_EQ(EdgeModeDisplayName(EdgeMode::Repeat), u"Repeat");
  EXPECT_EQ(EdgeModeDisplayName(EdgeMode::Mirror), u"Mirror");
  EXPECT_EQ(EdgeModeDisplayName(EdgeMode::Edge), u"Edge");
  EXPECT_EQ(EdgeModeDisplayName(EdgeMode::Transparent), u"Transparent");
  EXPECT_EQ(EdgeModeDisplayName(static_cast<EdgeMode>(-1)), u"Repeat");
  EXPECT_EQ(EdgeModeDisplayName(static_cast<EdgeMode>(4)), u"Repeat");
}

}  // namespace
}  // namespace rhv::project
