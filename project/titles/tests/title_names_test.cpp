#include "project/titles/title_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>

namespace rhv::project {
namespace {

// Every row of a table has its own name, and numbers outside the table show the fallback's.
template <typename Enum, typename Text>
void ExpectTable(Text (*name)(Enum), int32_t count, int32_t fallback) {
  std::set<Text> seen;
  for (int32_t value = 0; value < count; ++value) {
    const Text text = name(static_cast<Enum>(value));
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(seen.insert(text).second) << value;
  }
  for (int32_t outside :
       {-1, count, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    EXPECT_EQ(name(static_cast<Enum>(outside)), name(static_cast<Enum>(fallback))) << outside;
  }
}

TEST(TitleNamesTest, DisplayNames) {
  ExpectTable(TextAlignDisplayName, 4, 1);
  ExpectTable(VerticalAlignDisplayName, 3, 1);
  ExpectTable(TitleUnitDisplayName, 3, 0);
  ExpectTable(TitlePresetDisplayName, 5, 0);
  ExpectTable(TitleAnimationDisplayName, 19, 0);
  EXPECT_EQ(TextAlignDisplayName(TextAlign::Justify), u"Justify");
  EXPECT_EQ(VerticalAlignDisplayName(VerticalAlign::Bottom), u"Bottom");
  EXPECT_EQ(TitleUnitDisplayName(TitleUnit::Line), u"Line");
  EXPECT_EQ(TitlePresetDisplayName(TitlePreset::LowerThird), u"Lower Third");
  EXPECT_EQ(TitlePresetDisplayName(TitlePreset::CenteredCard), u"Centered Card");
  EXPECT_EQ(TitleAnimationDisplayName(TitleAnimationType::RevealByUnit), u"Reveal by Unit");
  EXPECT_EQ(TitleAnimationDisplayName(TitleAnimationType::Heartbeat), u"Heartbeat");
  EXPECT_EQ(TitleAnimationDisplayName(TitleAnimationType::NeonPulse), u"Neon Pulse");
  EXPECT_EQ(TitleAnimationDisplayName(static_cast<TitleAnimationType>(19)), u"Still");
}

TEST(TitleNamesTest, AutomationNames) {
  ExpectTable(TitleEaseName, 4, 0);
  ExpectTable(TitlePreStateName, 2, 0);
  ExpectTable(TitleUnitOrderName, 5, 0);
  ExpectTable(TitleTimingName, 2, 0);
  ExpectTable(MarqueeDirectionName, 4, 0);
  ExpectTable(MarqueeCadenceName, 4, 0);
  ExpectTable(MarqueeAlignmentName, 3, 1);
  EXPECT_EQ(TitleEaseName(TitleEase::InOutCubic), "in_out_cubic");
  EXPECT_EQ(TitleEaseName(TitleEase::OutBack), "out_back");
  EXPECT_EQ(TitlePreStateName(TitlePreState::Neutral), "neutral");
  EXPECT_EQ(TitleUnitOrderName(TitleUnitOrder::CenterOut), "center_out");
  EXPECT_EQ(TitleUnitOrderName(TitleUnitOrder::EdgesIn), "edges_in");
  EXPECT_EQ(TitleTimingName(TitleTiming::Marks), "marks");
  EXPECT_EQ(MarqueeDirectionName(MarqueeDirection::Down), "down");
  EXPECT_EQ(MarqueeCadenceName(MarqueeCadence::Sentence), "sentence");
  EXPECT_EQ(MarqueeAlignmentName(static_cast<MarqueeAlignment>(7)), "center");
}

}  // namespace
}  // namespace rhv::project
