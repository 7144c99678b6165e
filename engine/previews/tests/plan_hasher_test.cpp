#include "engine/previews/plan_hasher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace rhv::media {
namespace {

using rhv::project::Curve;
using rhv::project::CurveKey;

TEST(PlanHasher, TextOfAbcGivesTheFrozenKey) {
  PlanHasher state;
  HashText(state, u"abc");
  EXPECT_EQ(FormatRenderPlanKey(state.Finish()), "6894004d987c8f856f7f0e78158468b8");
}

TEST(PlanHasher, BothWordsZeroBecomeZeroOne) {
  PlanHasher state;
  state.a = 0;
  state.b = 0;
  EXPECT_EQ(state.Finish(), (RenderPlanKey{0, 1}));
  EXPECT_EQ(FormatRenderPlanKey({0, 1}), "00000000000000000000000000000001");
}

TEST(PlanHasher, ValuesAreFedByTheirOwnWidthAndSign) {
  const auto digest = [](auto feed) {
    PlanHasher state;
    feed(state);
    return state.Finish();
  };
  // A negative 32-bit value goes in sign-extended, as the same 64-bit value would.
  EXPECT_EQ(digest([](PlanHasher& s) { s.Feed(std::int32_t{-1}); }),
            digest([](PlanHasher& s) { s.Feed(std::int64_t{-1}); }));
  // An unsigned 32-bit value is zero-extended.
  EXPECT_EQ(digest([](PlanHasher& s) { s.Feed(std::uint32_t{0xFFFFFFFFu}); }),
            digest([](PlanHasher& s) { s.Feed(std::uint64_t{0xFFFFFFFFu}); }));
  // 0.0 and -0.0 are different pictures' worth of bits.
  EXPECT_NE(digest([](PlanHasher& s) { s.Feed(0.0); }),
            digest([](PlanHasher& s) { s.Feed(-0.0); }));
  // Only '/' separates: a\b names another file than a/b.
  EXPECT_NE(digest([](PlanHasher& s) { HashPath(s, u"a\\b"); }),
            digest([](PlanHasher& s) { HashPath(s, u"a/b"); }));
  // UTF-8 text is fed as its UTF-16 form.
  EXPECT_EQ(digest([](PlanHasher& s) { HashUtf8Text(s, "\xC3\xA9t\xC3\xA9"); }),
            digest([](PlanHasher& s) { HashText(s, u"\u00e9t\u00e9"); }));
}

TEST(PlanHasher, RationalsAreReducedBeforeFeeding) {
  struct Case {
    crl::Rational given;
    crl::Rational fed;
  };
  const Case cases[] = {
      {{50, 2}, {25, 1}},
      {{30000, 1001}, {30000, 1001}},
      {{-6, -4}, {3, 2}},
      {{6, -4}, {-3, 2}},
      {{0, 7}, {0, 1}},
      {{0, -7}, {0, 1}},
      {{5, 0}, {5, 0}},  // a zero denominator is left as it is
      {{INT64_MIN, 2}, {INT64_MIN / 2, 1}},
  };
  for (const Case& c : cases) {
    PlanHasher reduced;
    HashRational(reduced, c.given);
    PlanHasher direct;
    direct.Feed(c.fed.num);
    direct.Feed(c.fed.den);
    EXPECT_EQ(reduced.Finish(), direct.Finish()) << c.given.num << "/" << c.given.den;
  }
}

Curve KeyedCurve(std::initializer_list<std::int64_t> times) {
  Curve curve(1.0);
  for (std::int64_t t : times)
    curve.SetKeyValue(t, static_cast<double>(t), {});
  return curve;
}

RenderPlanKey WindowDigest(const Curve& curve, TickWindow window) {
  PlanHasher state;
  HashCurveWindow(state, curve, window);
  return state.Finish();
}

TEST(PlanHasher, CurveWindowTakesOnlyTheGoverningKeys) {
  const TickWindow window{100, 200};
  const Curve base = KeyedCurve({0, 150, 300});
  struct Case {
    const char* edit;
    Curve edited;
    bool changes;
  };
  const Case cases[] = {
      {"a key after the next key past the end", KeyedCurve({0, 150, 300, 400}), false},
      {"a key between the end and the next key", KeyedCurve({0, 150, 250, 300}), true},
      {"a key before the key governing the start", KeyedCurve({-50, 0, 150, 300}), false},
      {"a key inside the window", KeyedCurve({0, 120, 150, 300}), true},
      {"the key governing the start moved", KeyedCurve({10, 150, 300}), true},
      {"the constant, unused by a keyed curve", Curve(5.0, KeyedCurve({0, 150, 300}).keys), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowDigest(base, window) != WindowDigest(c.edited, window), c.changes) << c.edit;
  }
  // A key exactly at the start governs it alone; the key before is not taken.
  EXPECT_EQ(WindowDigest(KeyedCurve({100, 150, 300}), window),
            WindowDigest(KeyedCurve({100, 150, 300}), window));
  EXPECT_EQ(WindowDigest(KeyedCurve({50, 100, 150, 300}), window),
            WindowDigest(KeyedCurve({60, 100, 150, 300}), window));
  // Unbounded or empty windows and unkeyed curves take the whole curve.
  PlanHasher whole;
  HashCurve(whole, base);
  EXPECT_EQ(WindowDigest(base, {kUnboundedTick, 200}), whole.Finish());
  EXPECT_EQ(WindowDigest(base, {200, 200}), whole.Finish());
  EXPECT_NE(WindowDigest(Curve(1.0), window), WindowDigest(Curve(2.0), window));
}

}  // namespace
}  // namespace rhv::media
