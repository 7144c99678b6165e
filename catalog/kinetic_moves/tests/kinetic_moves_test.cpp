#include "catalog/kinetic_moves/kinetic_moves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "platform/time/rational.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {


const EffectParam& Param(const std::vector<EffectParam>& params, std::u16string_view name) {
  for (const EffectParam& param : params) {
    if (param.name == name) return param;
  }
  ADD_FAILURE() << "no parameter";
  static const EffectParam kNone;
  return kNone;
}

TEST(KineticMovesTest, TableIsWellFormed) {
  ASSERT_EQ(KineticMoves().size(), static_cast<std::size_t>(kKineticMoveCount));
  ASSERT_EQ(KineticMoveRows().size(), static_cast<std::size_t>(kKineticMoveCount));
  std::set<std::string_view> ids;
  std::set<std::u16string_view> names;
  for (int i = 0; i < kKineticMoveCount; ++i) {
    const KineticMoveRow& row = KineticMoveRows()[static_cast<std::size_t>(i)];
    EXPECT_EQ(static_cast<int>(row.move), i);
    EXPECT_EQ(KineticMoves()[static_cast<std::size_t>(i)], row.move);
    EXPECT_TRUE(ids.insert(row.id).second) << row.id;
    EXPECT_TRUE(names.insert(row.name).second) << row.id;
    EXPECT_FALSE(row.description.empty()) << row.id;
    EXPECT_GE(row.amount, 0.0) << row.id;
    EXPECT_GE(row.easing, 0) << row.id;
    EXPECT_LE(row.easing, 5) << row.id;
    EXPECT_GE(row.durationPercent, 1.0) << row.id;
    EXPECT_LE(row.durationPercent, 100.0) << row.id;
    KineticMove parsed{};
    EXPECT_TRUE(ParseKineticMoveId(row.id, &parsed));
    EXPECT_EQ(parsed, row.move);
    EXPECT_EQ(FindKineticMoveByName(row.name), row.move);
  }
}

TEST(KineticMovesTest, NamesAndFallbacks) {
  EXPECT_EQ(KineticMoveId(KineticMove::SlowZoomOut), "slow_zoom_out");
  EXPECT_EQ(KineticMoveName(KineticMove::Float), u"Float");
  EXPECT_EQ(KineticMoveDescription(KineticMove::Pop), u"Scales past its mark and settles back");
  const auto beyond = static_cast<KineticMove>(8);
  EXPECT_EQ(KineticMoveId(beyond), "");
  EXPECT_EQ(KineticMoveName(beyond), u"Kinetic Move");
  EXPECT_EQ(KineticMoveDescription(beyond), u"");
  EXPECT_EQ(KineticMoveName(static_cast<KineticMove>(-1)), u"Kinetic Move");
  EXPECT_FALSE(FindKineticMoveByName(u"Kinetic Move").has_value());
}

TEST(KineticMovesTest, ParseIsExact) {
  KineticMove move = KineticMove::Drift;
  EXPECT_FALSE(ParseKineticMoveId("Pop", &move));
  EXPECT_EQ(move, KineticMove::Drift);
  EXPECT_FALSE(ParseKineticMoveId("", &move));
  EXPECT_FALSE(ParseKineticMoveId("pop ", &move));
  EXPECT_TRUE(ParseKineticMoveId("pop", &move));
  EXPECT_EQ(move, KineticMove::Pop);
  EXPECT_TRUE(ParseKineticMoveId("float", nullptr));
}

TEST(KineticMovesTest, DefaultSettings) {
  const KineticAnimationParams slideIn = DefaultKineticAnimationParams(KineticMove::SlideIn);
  EXPECT_EQ(slideIn.amount, 100.0);
  EXPECT_EQ(slideIn.angle, 180.0);
  EXPECT_EQ(slideIn.easing, 5);
  EXPECT_EQ(slideIn.durationPercent, 28.0);
  EXPECT_TRUE(slideIn.soundId.empty());
  const KineticAnimationParams beyond = DefaultKineticAnimationParams(static_cast<KineticMove>(9));
  EXPECT_EQ(beyond.amount, 12.0);
  EXPECT_EQ(beyond.angle, 0.0);
  EXPECT_EQ(beyond.easing, 1);
  EXPECT_EQ(beyond.durationPercent, 100.0);
}

TEST(KineticMovesTest, EndsAtClipEnd) {
  for (KineticMove move : KineticMoves()) {
    EXPECT_EQ(KineticMoveEndsAtClipEnd(move),
              move == KineticMove::SlowZoomOut || move == KineticMove::SlideOut);
  }
}

TEST(KineticMovesTest, EasedRamp) {
  Curve linear;
  AnimateCurveEased(&linear, 10, 100, 1.0, 3.0, 0);
  ASSERT_EQ(linear.keys.size(), 2u);
  EXPECT_EQ(linear.keys[0].time, 10);
  EXPECT_EQ(linear.keys[0].value, 1.0);
  EXPECT_EQ(linear.keys[1].time, 110);
  EXPECT_EQ(linear.keys[1].value, 3.0);
  EXPECT_EQ(linear.keys[1].interpolation, Interpolation::Linear);

  Curve eased;
  AnimateCurveEased(&eased, 0, 6, 0.0, 1.0, 3);  // ease in: t cubed
  ASSERT_EQ(eased.keys.size(), 7u);
  EXPECT_EQ(eased.keys[3].time, 3);
  EXPECT_DOUBLE_EQ(eased.keys[3].value, 0.125);

  Curve flat(5.0);
  flat.SetKeyValue(3, 1.0, Interpolation::Hold);
  AnimateCurveEased(&flat, 0, 0, 0.0, 9.0, 1);
  EXPECT_TRUE(flat.keys.empty());
  EXPECT_EQ(flat.constant, 9.0);

  AnimateCurveEased(nullptr, 0, 10, 0.0, 1.0, 1);  // nothing to write into

  Curve far;
  using crl::platform::testing::kMax;
  AnimateCurveEased(&far, kMax - 1, kMax, 0.0, 1.0, 0);
  ASSERT_EQ(far.keys.size(), 2u);  // the end pins to the last tick instead of wrapping
  EXPECT_EQ(far.keys[0].time, kMax - 1);
  EXPECT_EQ(far.keys[1].time, kMax);
}

TEST(KineticMovesTest, PunchInKeysTheFirstPartOfTheClip) {
  const auto params = KineticMoveTransformParams(
      KineticMove::PunchIn, DefaultKineticAnimationParams(KineticMove::PunchIn), 10 * crl::kTicksPerSecond, 1920,
      1080);
  const Curve& scale = Param(params, u"Scale").value;
  ASSERT_EQ(scale.keys.size(), 7u);
  EXPECT_EQ(scale.keys.front().time, 0);
  EXPECT_EQ(scale.keys.front().value, 100.0);
  EXPECT_EQ(scale.keys.back().time, 22 * crl::kTicksPerSecond / 10);
  EXPECT_EQ(scale.keys.back().value, 114.0);
  EXPECT_TRUE(Param(params, u"Position X").value.keys.empty());
}

struct SlideCase {
  KineticMove move;
  double angle;
  double durationPercent;
  double startX;
  double startY;
  std::int64_t firstKey;
  std::int64_t lastKey;
};

TEST(KineticMovesTest, SlidesTravelAFrame) {
  constexpr std::int64_t kClip = 1000;
  const SlideCase cases[] = {
      {KineticMove::SlideIn, 180, 28, -1920, 0, 0, 280},
      {KineticMove::SlideIn, 90, 28, 0, -1080, 0, 280},
      {KineticMove::SlideOut, 0, 0, 0, 0, 990, 1000},  // at least 1 percent
      {KineticMove::SlideOut, 0, 250, 0, 0, 0, 1000},  // at most the whole clip
      {KineticMove::SlideOut, 0, std::nan(""), 0, 0, 0, 1000},
  };
  for (const SlideCase& c : cases) {
    KineticAnimationParams settings = DefaultKineticAnimationParams(c.move);
    settings.angle = c.angle;
    settings.durationPercent = c.durationPercent;
    const auto params = KineticMoveTransformParams(c.move, settings, kClip, 1920, 1080);
    const Curve& x = Param(params, u"Position X").value;
    const Curve& y = Param(params, u"Position Y").value;
    ASSERT_FALSE(x.keys.empty());
    EXPECT_NEAR(x.keys.front().value, c.startX, 1e-9) << c.angle;
    EXPECT_NEAR(y.keys.front().value, c.startY, 1e-9) << c.angle;
    EXPECT_EQ(x.keys.front().time, c.firstKey) << c.durationPercent;
    EXPECT_EQ(x.keys.back().time, c.lastKey) << c.durationPercent;
    const double end = c.move == KineticMove::SlideIn ? 0.0 : 1920.0;
    EXPECT_NEAR(x.keys.back().value, end, 1e-6);
  }
}

TEST(KineticMovesTest, WholeClipMoves) {
  constexpr std::int64_t kClip = 600;
  const auto zoomOut = KineticMoveTransformParams(
      KineticMove::SlowZoomOut, DefaultKineticAnimationParams(KineticMove::SlowZoomOut), kClip, 100,
      100);
  const Curve& zoom = Param(zoomOut, u"Scale").value;
  ASSERT_EQ(zoom.keys.size(), 2u);
  EXPECT_EQ(zoom.keys[0].value, 112.0);
  EXPECT_EQ(zoom.keys[1].time, kClip);
  EXPECT_EQ(zoom.keys[1].value, 100.0);

  KineticAnimationParams floatSettings = DefaultKineticAnimationParams(KineticMove::Float);
  floatSettings.easing = 0;  // float always eases smoothly
  const auto floating =
      KineticMoveTransformParams(KineticMove::Float, floatSettings, kClip, 100, 100);
  EXPECT_TRUE(Param(floating, u"Scale").value.keys.empty());
  EXPECT_EQ(Param(floating, u"Scale").value.constant, 108.0);
  EXPECT_EQ(Param(floating, u"Position X").value.keys.size(), 7u);

  KineticAnimationParams popSettings = DefaultKineticAnimationParams(KineticMove::Pop);
  popSettings.easing = 0;  // pop always overshoots
  const auto pop = KineticMoveTransformParams(KineticMove::Pop, popSettings, kClip, 100, 100);
  const Curve& popScale = Param(pop, u"Scale").value;
  ASSERT_EQ(popScale.keys.size(), 7u);
  EXPECT_GT(popScale.keys[4].value, 110.0);

  const auto drift = KineticMoveTransformParams(
      KineticMove::Drift, DefaultKineticAnimationParams(KineticMove::Drift), kClip, 200, 100);
  EXPECT_EQ(Param(drift, u"Scale").value.constant, 114.0);
  const Curve& driftX = Param(drift, u"Position X").value;
  ASSERT_EQ(driftX.keys.size(), 2u);
  EXPECT_NEAR(driftX.keys[0].value, -14.0, 1e-9);
  EXPECT_NEAR(driftX.keys[1].value, 14.0, 1e-9);
}

TEST(KineticMovesTest, UnknownMoveKeepsTransformDefaults) {
  const auto params = KineticMoveTransformParams(static_cast<KineticMove>(8),
                                                 KineticAnimationParams{}, 1000, 100, 100);
  ASSERT_FALSE(params.empty());
  for (const EffectParam& param : params) {
    EXPECT_TRUE(param.value.keys.empty());
    EXPECT_EQ(param.value.constant, param.defaultValue);
  }
}

}  // namespace
}  // namespace rhv::project
