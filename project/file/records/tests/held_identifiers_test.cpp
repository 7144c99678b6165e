#include "project/file/records/held_identifiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "project/file/effects/effect_encoding.h"

namespace rhv::project {
namespace {

TEST(HeldIdentifiers, EffectTypesOutOfMenusAreExactlyTheStylizeRangeAndFollow) {
  for (std::int32_t value = 0; value <= 171; ++value) {
    const EffectType type{value};
    const bool held = (value >= 19 && value <= 30) || EffectTypeKey(type) == "follow";
    EXPECT_EQ(IsEffectTypeOffered(type), !held) << value << " " << EffectTypeKey(type);
  }
  const std::optional<HeldSurface> follow = FindHeldSurface(HeldKind::EffectType, "follow");
  ASSERT_TRUE(follow.has_value());
  EXPECT_EQ(follow->status, HeldStatus::Deferred);
  const std::optional<HeldSurface> cel = FindHeldSurface(HeldKind::EffectType, "celShade");
  ASSERT_TRUE(cel.has_value());
  EXPECT_EQ(cel->status, HeldStatus::Held);
}

TEST(HeldIdentifiers, TransitionTypesOutOfMenusAreTheCatalogueRange) {
  for (std::int32_t type = 0; type <= 57; ++type) {
    EXPECT_EQ(IsTransitionTypeOffered(type), type < 15 || type > 54) << type;
  }
  EXPECT_TRUE(FindHeldSurface(HeldKind::TransitionType, "wrongTransition").has_value());
  // The same text under another kind is another row.
  EXPECT_FALSE(FindHeldSurface(HeldKind::EffectType, "wrongTransition").has_value());
}

TEST(HeldIdentifiers, EveryTitleAnimationIsOffered) {
  for (std::int32_t preset = 0; preset <= 18; ++preset) {
    EXPECT_TRUE(IsTitleAnimationOffered(static_cast<TitleAnimationType>(preset))) << preset;
  }
}

TEST(HeldIdentifiers, LookupNeedsTheWholeId) {
  EXPECT_FALSE(FindHeldSurface(HeldKind::EffectType, "follo").has_value());
  EXPECT_FALSE(FindHeldSurface(HeldKind::EffectType, "followed").has_value());
  EXPECT_FALSE(FindHeldSurface(HeldKind::EffectType, "celShad").has_value());
  EXPECT_FALSE(FindHeldSurface(HeldKind::EffectType, "").has_value());
}

TEST(HeldIdentifiers, RowsAreSortedAndUnique) {
  const auto rows = HeldSurfaces();
  EXPECT_EQ(rows.size(), 1u + 12u + 40u);
  EXPECT_TRUE(std::adjacent_find(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
                return std::tuple(b.kind, std::string_view(b.id)) <=
                       std::tuple(a.kind, std::string_view(a.id));
              }) == rows.end());
}

}  // namespace
}  // namespace rhv::project
