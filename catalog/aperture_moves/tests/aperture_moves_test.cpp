#include "catalog/aperture_moves/aperture_moves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/time/rational.h"

namespace rhv::project {
namespace {


const EffectParam& Param(const Effect& effect, std::u16string_view name) {
  for (const EffectParam& param : effect.params) {
    if (param.name == name) return param;
  }
  ADD_FAILURE() << "missing parameter";
  static const EffectParam none;
  return none;
}

struct MoveCase {
  int value;
  std::string_view id;
  std::u16string_view name;
  int shape;
  double from;
  double to;
  bool tail;
  std::int64_t duration;
  double aspect;
  int easing;
};

const MoveCase kMoves[] = {
    {0, "cinema_bars_in", u"Cinema Bars In", 0, 0, 100, false, 190512000000, 2.39, 2},
    {1, "cinema_bars_out", u"Cinema Bars Out", 0, 100, 0, true, 190512000000, 2.39, 3},
    {2, "academy_frame_in", u"Academy Frame In", 1, 0, 100, false, 190512000000, 1.375, 2},
    {3, "academy_frame_out", u"Academy Frame Out", 1, 100, 0, true, 190512000000, 1.375, 3},
    {4, "slit_open_wide", u"Slit Open Wide", 2, 0, 100, false, 127008000000, 2.39, 2},
    {5, "slit_open_tall", u"Slit Open Tall", 3, 0, 100, false, 127008000000, 2.39, 2},
    {6, "slit_close_wide", u"Slit Close Wide", 2, 100, 0, true, 101606400000, 2.39, 3},
    {7, "slit_close_tall", u"Slit Close Tall", 3, 100, 0, true, 101606400000, 2.39, 3},
};

TEST(ApertureMovesTest, TableWalk) {
  ASSERT_EQ(ApertureMoves().size(), std::size(kMoves));
  std::set<std::string_view> ids;
  std::set<std::u16string_view> names;
  for (std::size_t i = 0; i < std::size(kMoves); ++i) {
    const MoveCase& c = kMoves[i];
    const ApertureMove move = ApertureMoves()[i];
    EXPECT_EQ(static_cast<int>(move), c.value);
    EXPECT_EQ(ApertureMoveId(move), c.id);
    EXPECT_EQ(ApertureMoveName(move), c.name);
    EXPECT_FALSE(ApertureMoveDescription(move).empty());
    EXPECT_TRUE(ids.insert(c.id).second);
    EXPECT_TRUE(names.insert(c.name).second);
    EXPECT_EQ(ApertureMoveStartAmount(move), c.from);
    EXPECT_EQ(ApertureMoveEndAmount(move), c.to);
    EXPECT_EQ(ApertureMoveEndsAtClipEnd(move), c.tail);
    const ApertureMoveSettings settings = DefaultApertureMoveSettings(move);
    EXPECT_EQ(settings.duration, c.duration);
    EXPECT_EQ(settings.aspect, c.aspect);
    EXPECT_EQ(settings.easing, c.easing);
    EXPECT_EQ(settings.softness, 0.0);
    EXPECT_EQ(settings.center, 50.0);
    EXPECT_FALSE(settings.bars);
    int parsed = -1;
    EXPECT_TRUE(ParseApertureMoveId(c.id, &parsed));
    EXPECT_EQ(parsed, c.value);

    // The defaults lie within the Aperture parameters' limits.
    const Effect effect = MakeApertureMoveEffect(move, settings, 10 * crl::kTicksPerSecond, 1);
    const EffectParam& aspect = Param(effect, u"Aspect");
    EXPECT_GE(c.aspect, aspect.minimum);
    EXPECT_LE(c.aspect, aspect.maximum);
    EXPECT_EQ(Param(effect, u"Shape").value.constant, c.shape);
  }
  EXPECT_EQ(ApertureMoveDescription(ApertureMove::SlitCloseTall),
            u"Collapses the picture into a horizontal center line, the way a tube set does when "
            u"it is switched off.");
}

TEST(ApertureMovesTest, OtherValuesAnswerTheFallbackRow) {
  for (int value : {8, -1, 1000}) {
    const auto move = static_cast<ApertureMove>(value);
    EXPECT_EQ(ApertureMoveId(move), "");
    EXPECT_EQ(ApertureMoveName(move), u"Aperture Move");
    EXPECT_EQ(ApertureMoveDescription(move), u"");
    EXPECT_EQ(ApertureMoveStartAmount(move), 0.0);
    EXPECT_EQ(ApertureMoveEndAmount(move), 100.0);
    EXPECT_FALSE(ApertureMoveEndsAtClipEnd(move));
    const ApertureMoveSettings settings = DefaultApertureMoveSettings(move);
    EXPECT_EQ(settings.duration, 0);
    EXPECT_EQ(settings.aspect, 2.39);
    EXPECT_EQ(settings.easing, 2);
    // Without a duration of its own the move takes three quarters of a second.
    const Effect effect = MakeApertureMoveEffect(move, settings, 10 * crl::kTicksPerSecond, 1);
    EXPECT_EQ(Param(effect, u"Amount").value.keys.back().time, 190512000000);
  }
}

TEST(ApertureMovesTest, ParsingIsExact) {
  int out = -1;
  EXPECT_TRUE(ParseApertureMoveId("slit_open_tall", &out));
  EXPECT_EQ(out, 5);
  EXPECT_TRUE(ParseApertureMoveId("slit_open_tall", nullptr));
  out = -1;
  for (std::string_view text :
       {"Slit_open_tall", "SLIT_OPEN_TALL", "", "slit_open_tall ", "slit_open", "Aperture Move"}) {
    EXPECT_FALSE(ParseApertureMoveId(text, &out)) << text;
  }
  EXPECT_EQ(out, -1);
}

TEST(ApertureMovesTest, CinemaBarsInOnTenSeconds) {
  const Effect effect = MakeApertureMoveEffect(
      ApertureMove::CinemaBarsIn, DefaultApertureMoveSettings(ApertureMove::CinemaBarsIn),
      10 * crl::kTicksPerSecond, 77);
  EXPECT_EQ(effect.id, 77u);
  EXPECT_EQ(effect.type, EffectType{123});
  EXPECT_TRUE(effect.enabled);
  EXPECT_EQ(Param(effect, u"Shape").value, Curve(0.0));
  EXPECT_EQ(Param(effect, u"Aspect").value, Curve(2.39));
  EXPECT_EQ(Param(effect, u"Softness").value, Curve(0.0));
  EXPECT_EQ(Param(effect, u"Bars").value, Curve(0.0));
  const Curve& amount = Param(effect, u"Amount").value;
  const double kValues[] = {0, 42.13, 70.37, 87.5, 96.30, 99.54, 100};
  ASSERT_EQ(amount.keys.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(amount.keys[i].time, static_cast<std::int64_t>(i) * crl::kTicksPerSecond / 8) << i;
    EXPECT_NEAR(amount.keys[i].value, kValues[i], 0.005) << i;
    EXPECT_EQ(amount.keys[i].interpolation, Interpolation::Linear);
    EXPECT_EQ(amount.keys[i].outHandleX, 0.33);
  }
}

TEST(ApertureMovesTest, SlitCloseTallOnAShortClip) {
  const std::int64_t clip = crl::kTicksPerSecond * 3 / 10;
  const Effect effect =
      MakeApertureMoveEffect(ApertureMove::SlitCloseTall,
                             DefaultApertureMoveSettings(ApertureMove::SlitCloseTall), clip, 1);
  EXPECT_EQ(Param(effect, u"Shape").value, Curve(3.0));
  EXPECT_EQ(Param(effect, u"Center").value, Curve(50.0));
  const Curve& amount = Param(effect, u"Amount").value;
  ASSERT_EQ(amount.keys.size(), 7u);
  EXPECT_EQ(amount.keys.front().time, 0);
  EXPECT_EQ(amount.keys.back().time, clip);
  for (std::size_t i = 0; i < 7; ++i) {
    const double u = static_cast<double>(i) / 6.0;
    EXPECT_NEAR(amount.keys[i].value, 100.0 - 100.0 * u * u * u, 1e-9) << i;
  }
}

TEST(ApertureMovesTest, TailMovesEndOnTheClipEnd) {
  const std::int64_t clip = 4 * crl::kTicksPerSecond;
  const Effect effect =
      MakeApertureMoveEffect(ApertureMove::CinemaBarsOut,
                             DefaultApertureMoveSettings(ApertureMove::CinemaBarsOut), clip, 1);
  const Curve& amount = Param(effect, u"Amount").value;
  ASSERT_EQ(amount.keys.size(), 7u);
  EXPECT_EQ(amount.keys.front().time, clip - 190512000000);
  EXPECT_EQ(amount.keys.front().value, 100.0);
  EXPECT_EQ(amount.keys.back().time, clip);
  EXPECT_EQ(amount.keys.back().value, 0.0);
}

TEST(ApertureMovesTest, ClipWithoutLengthGetsTheEndAmount) {
  for (const MoveCase& c : kMoves) {
    const auto move = static_cast<ApertureMove>(c.value);
    const Effect effect = MakeApertureMoveEffect(move, DefaultApertureMoveSettings(move), 0, 1);
    const Curve& amount = Param(effect, u"Amount").value;
    EXPECT_TRUE(amount.keys.empty());
    EXPECT_EQ(amount.constant, c.to);
  }
}

TEST(ApertureMovesTest, LinearEasingKeysOnlyBothEnds) {
  ApertureMoveSettings settings = DefaultApertureMoveSettings(ApertureMove::SlitOpenWide);
  settings.easing = 0;
  settings.duration = crl::kTicksPerSecond;
  const Effect effect =
      MakeApertureMoveEffect(ApertureMove::SlitOpenWide, settings, 3 * crl::kTicksPerSecond, 1);
  const Curve& amount = Param(effect, u"Amount").value;
  ASSERT_EQ(amount.keys.size(), 2u);
  EXPECT_EQ(amount.keys[0].time, 0);
  EXPECT_EQ(amount.keys[0].value, 0.0);
  EXPECT_EQ(amount.keys[1].time, crl::kTicksPerSecond);
  EXPECT_EQ(amount.keys[1].value, 100.0);
}

TEST(ApertureMovesTest, SettingsAreClampedToTheParameterLimits) {
  ApertureMoveSettings settings = DefaultApertureMoveSettings(ApertureMove::AcademyFrameOut);
  EXPECT_EQ(settings.aspect, 1.375);
  settings.aspect = 12.0;
  settings.softness = std::nan("");
  settings.bars = true;
  const Effect effect = MakeApertureMoveEffect(ApertureMove::AcademyFrameOut, settings, crl::kTicksPerSecond, 1);
  const EffectParam& aspect = Param(effect, u"Aspect");
  EXPECT_EQ(aspect.value.constant, aspect.maximum);
  const EffectParam& softness = Param(effect, u"Softness");
  EXPECT_EQ(softness.value.constant, softness.minimum);
  EXPECT_EQ(Param(effect, u"Bars").value.constant, 1.0);

  // Overshoot leaves 0..100 on the way; the keys stay inside.
  settings.easing = 5;
  const Effect overshoot =
      MakeApertureMoveEffect(ApertureMove::CinemaBarsIn, settings, 10 * crl::kTicksPerSecond, 1);
  for (const CurveKey& key : Param(overshoot, u"Amount").value.keys) {
    EXPECT_GE(key.value, 0.0);
    EXPECT_LE(key.value, 100.0);
  }
}

TEST(ApertureMovesTest, HugeClipKeepsKeysInsideTheClip) {
  const std::int64_t clip = std::numeric_limits<std::int64_t>::max();
  ApertureMoveSettings settings = DefaultApertureMoveSettings(ApertureMove::CinemaBarsOut);
  settings.duration = clip;
  const Effect effect = MakeApertureMoveEffect(ApertureMove::CinemaBarsOut, settings, clip, 1);
  const Curve& amount = Param(effect, u"Amount").value;
  ASSERT_EQ(amount.keys.size(), 7u);
  EXPECT_EQ(amount.keys.front().time, 0);
  EXPECT_EQ(amount.keys.back().time, clip);
}

}  // namespace
}  // namespace rhv::project
