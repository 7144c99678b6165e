#include "project/titles/title_names.h"

#include <array>
#include <cstdint>

namespace rhv::project {

namespace {

// Names indexed by enumeration value; anything outside the table takes the fallback row.
template <typename Text, size_t N, typename Enum>
Text NameOf(const std::array<Text, N>& names, Enum value, Enum fallback) {
  const auto index = static_cast<int32_t>(value);
  if (index < 0 || static_cast<size_t>(index) >= N) {
    return names[static_cast<size_t>(fallback)];
  }
  return names[static_cast<size_t>(index)];
}

using Display = std::u16string_view;
using Name = std::string_view;

constexpr std::array<Display, 4> kTextAlignNames = {u"Left", u"Center", u"Right", u"Justify"};
constexpr std::array<Display, 3> kVerticalAlignNames = {u"Top", u"Middle", u"Bottom"};
constexpr std::array<Display, 3> kTitleUnitNames = {u"Character", u"Word", u"Line"};
constexpr std::array<Display, 5> kTitlePresetNames = {u"Plain", u"Lower Third", u"Centered Card",
                                                      u"Subtitle", u"Credits"};
constexpr std::array<Display, 19> kTitleAnimationNames = {
    u"Still",         u"Type On",    u"Reveal by Unit", u"Pop",        u"Bounce",
    u"Slide Up",      u"Marquee",    u"Word Pop",       u"Word Wave",  u"Word Tumble",
    u"Skew Slide",    u"Shear Snap", u"Jelly Morph",    u"Cute Hop",   u"Heartbeat",
    u"Rainbow Morph", u"Candy Pop",  u"Confetti Toss",  u"Neon Pulse",
};

constexpr std::array<Name, 4> kEaseNames = {"linear", "out_cubic", "out_back", "in_out_cubic"};
constexpr std::array<Name, 2> kPreStateNames = {"entrance", "neutral"};
constexpr std::array<Name, 5> kOrderNames = {"forward", "reverse", "center_out", "edges_in",
                                             "shuffled"};
constexpr std::array<Name, 2> kTimingNames = {"stagger", "marks"};
constexpr std::array<Name, 4> kDirectionNames = {"left", "right", "up", "down"};
constexpr std::array<Name, 4> kCadenceNames = {"pixel", "character", "word", "sentence"};
constexpr std::array<Name, 3> kAlignmentNames = {"start", "center", "end"};

}  // namespace

Display TextAlignDisplayName(TextAlign align) {
  return NameOf(kTextAlignNames, align, TextAlign::Center);
}

Display VerticalAlignDisplayName(VerticalAlign align) {
  return NameOf(kVerticalAlignNames, align, VerticalAlign::Middle);
}

Display TitleUnitDisplayName(TitleUnit unit) {
  return NameOf(kTitleUnitNames, unit, TitleUnit::Character);
}

Display TitlePresetDisplayName(TitlePreset preset) {
  return NameOf(kTitlePresetNames, preset, TitlePreset::Plain);
}

Display TitleAnimationDisplayName(TitleAnimationType preset) {
  return NameOf(kTitleAnimationNames, preset, TitleAnimationType::Still);
}

Name TitleEaseName(TitleEase ease) {
  return NameOf(kEaseNames, ease, TitleEase::Linear);
}

Name TitlePreStateName(TitlePreState preState) {
  return NameOf(kPreStateNames, preState, TitlePreState::Entrance);
}

Name TitleUnitOrderName(TitleUnitOrder order) {
  return NameOf(kOrderNames, order, TitleUnitOrder::Forward);
}

Name TitleTimingName(TitleTiming timing) {
  return NameOf(kTimingNames, timing, TitleTiming::Stagger);
}

Name MarqueeDirectionName(MarqueeDirection direction) {
  return NameOf(kDirectionNames, direction, MarqueeDirection::Left);
}

Name MarqueeCadenceName(MarqueeCadence cadence) {
  return NameOf(kCadenceNames, cadence, MarqueeCadence::Pixel);
}

Name MarqueeAlignmentName(MarqueeAlignment alignment) {
  return NameOf(kAlignmentNames, alignment, MarqueeAlignment::Center);
}

}  // namespace rhv::project
