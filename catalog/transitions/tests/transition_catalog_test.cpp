#include "catalog/transitions/transition_catalog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace rhv::project {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(TransitionCatalogTest, MakeTransitionSetsTypeIdAndDefaults) {
  const Transition t = MakeTransition(55, 7);
  EXPECT_EQ(t.type, 55);
  EXPECT_EQ(t.id, 7u);
  EXPECT_EQ(t.alignment, TransitionAlignment::Centered);
  EXPECT_EQ(t.freezePhase, 0.5);
  EXPECT_FALSE(t.freeze);
  EXPECT_EQ(t.cutPoint, 0);
  EXPECT_EQ(t.duration, 0);
  EXPECT_EQ(t.outgoingClipId, 0u);
  EXPECT_EQ(t.incomingClipId, 0u);
  EXPECT_TRUE(t.package.empty());
  EXPECT_EQ(t.packageSeed, 0u);
  EXPECT_TRUE(t.soundId.empty());
}

struct StartCase {
  TransitionAlignment alignment;
  std::int64_t cut;
  std::int64_t duration;
  std::int64_t start;
};

TEST(TransitionCatalogTest, StartFollowsAlignment) {
  const StartCase cases[] = {
      {TransitionAlignment::StartAtCut, 100, 11, 100},
      {TransitionAlignment::EndAtCut, 100, 11, 89},
      {TransitionAlignment::Centered, 100, 11, 95},
      {TransitionAlignment::Centered, 100, -11, 105},  // truncates toward zero
      {static_cast<TransitionAlignment>(9), 100, 10, 95},
      // Sums past the tick range saturate instead of wrapping.
      {TransitionAlignment::EndAtCut, kMin + 5, 10, kMin},
      {TransitionAlignment::EndAtCut, kMax, kMin, kMax},
      {TransitionAlignment::Centered, kMin, kMax, kMin},
  };
  for (const StartCase& c : cases) {
    Transition t = MakeTransition(1, 1);
    t.alignment = c.alignment;
    t.cutPoint = c.cut;
    t.duration = c.duration;
    EXPECT_EQ(TransitionStart(t), c.start) << c.cut << " " << c.duration;
  }
}

TEST(TransitionCatalogTest, UnknownPackageIsNotFound) {
  EXPECT_EQ(FindBuiltinTransition("no.such.package"), nullptr);
  EXPECT_EQ(FindBuiltinTransition(""), nullptr);
}

}  // namespace
}  // namespace rhv::project
