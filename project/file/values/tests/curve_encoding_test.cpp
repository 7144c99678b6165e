#include "project/file/values/curve_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/file/testing/file_checks.h"

namespace rhv::project {
namespace {

using testing::ExpectRoundTrip;
using testing::ParseJson;
using testing::RefusalOf;

Curve KeyedCurve() {
  Curve curve(3.0);
  curve.SetKey({-5, 0.25, Interpolation::Hold, 0.1, 0.2, 0.3, 0.4});
  curve.SetKey({0, 1.0 / 3.0, Interpolation::Linear});
  curve.SetKey({254016000000, -7.5, Interpolation::Bezier, 0.9, -2.0, 0.05, 3.0});
  return curve;
}

TEST(CurveEncoding, ReadsWhatItWrote) {
  for (const Curve& curve : {Curve(), Curve(-12.75), KeyedCurve()}) {
    ExpectRoundTrip(curve, WriteCurve, ReadCurve);
    Curve back;
    ASSERT_TRUE(ReadCurve(ParseJson(WriteCurve(curve).Dump()), &back));
    EXPECT_EQ(back, curve);
    EXPECT_EQ(back.constant, curve.constant);
  }
}

TEST(CurveEncoding, WritesEveryKeyMember) {
  EXPECT_EQ(WriteCurve(Curve(2.0)).Dump(), R"({"constant":2,"keys":[]})");
  Curve one;
  one.SetKey({7, 0.5, Interpolation::Hold});
  EXPECT_EQ(WriteCurve(one).Dump(),
            R"({"constant":0,"keys":[{"inHandleX":0.33000000000000002,"inHandleY":0,)"
            R"("interpolation":"hold","outHandleX":0.33000000000000002,"outHandleY":0,)"
            R"("time":7,"value":0.5}]})");
}

TEST(CurveEncoding, ReadsLenientValues) {
  struct Case {
    const char* text;
    double constant;
    std::vector<CurveKey> keys;
  };
  const Case cases[] = {
      {"{}", 0.0, {}},
      {R"({"keys": null})", 0.0, {}},
      {R"({"constant": "5"})", 0.0, {}},
      {R"({"constant": true})", 1.0, {}},
      // Out of order and repeated times: sorted, and the later element at a time wins whole.
      {R"({"keys": [{"time": 20, "value": 2}, {"time": 10, "value": 1, "interpolation": "hold"},
                   {"time": 20, "value": 3, "interpolation": "bezier"}]})",
       0.0,
       {{10, 1.0, Interpolation::Hold}, {20, 3.0, Interpolation::Bezier}}},
      // No interpolation, or one that is not a string, is linear; handles default.
      {R"({"keys": [{"time": 1, "interpolation": 2}, {"time": 2}]})",
       0.0,
       {{1, 0.0, Interpolation::Linear}, {2, 0.0, Interpolation::Linear}}},
      {R"({"keys": [{"time": 12.5, "value": 4, "outHandleX": 0.5, "inHandleY": -1}]})",
       0.0,
       {{13, 4.0, Interpolation::Linear, 0.5, 0.0, 0.33, -1.0}}},
      {R"({"keys": [{"time": -9223372036854775808}, {"time": 9223372036854775807}]})",
       0.0,
       {{INT64_MIN, 0.0, Interpolation::Linear}, {INT64_MAX, 0.0, Interpolation::Linear}}},
  };
  for (const Case& c : cases) {
    Curve curve(99.0);
    std::string message;
    ASSERT_TRUE(ReadCurve(ParseJson(c.text), &curve, &message)) << c.text << ": " << message;
    EXPECT_EQ(curve.constant, c.constant) << c.text;
    EXPECT_EQ(std::vector<CurveKey>(curve.keys.begin(), curve.keys.end()), c.keys) << c.text;
  }
}

TEST(CurveEncoding, RefusesInOrderAndKeepsTheOutput) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"[]", "Expected a curve object."},
      {"null", "Expected a curve object."},
      {R"({"constant": "<inf>"})", "A curve constant is not finite."},
      {R"({"constant": "<inf>", "keys": 5})", "A curve constant is not finite."},
      {R"({"keys": {}})", "Curve keys must be an array."},
      {R"({"keys": [1]})", "A curve key is not an object."},
      {R"({"keys": [{"interpolation": "Linear"}]})", "A curve key has an unknown interpolation."},
      {R"({"keys": [{"interpolation": "ease", "value": "<inf>"}]})",
       "A curve key has an unknown interpolation."},
      {R"({"keys": [{"value": "<-inf>"}]})", "A curve key contains a non-finite value."},
      {R"({"keys": [{"inHandleY": "<inf>"}]})", "A curve key contains a non-finite value."},
  };
  for (const Case& c : cases) {
    Curve out = KeyedCurve();
    EXPECT_EQ(RefusalOf(c.text, ReadCurve, out), c.message);
    EXPECT_EQ(out, KeyedCurve()) << c.text;
    EXPECT_EQ(out.constant, 3.0) << c.text;
  }
  EXPECT_FALSE(ReadCurve(ParseJson("{}"), nullptr));
}

TEST(CurveEncoding, ManyKeysAtOneTimeKeepTheLast) {
  crl::platform::Json keys = crl::platform::Json::MakeArray();
  for (int i = 0; i < 50000; ++i) {
    crl::platform::Json key = crl::platform::Json::MakeObject();
    key.Set("time", static_cast<std::int64_t>(i % 7));
    key.Set("value", static_cast<double>(i));
    keys.Append(std::move(key));
  }
  crl::platform::Json object = crl::platform::Json::MakeObject();
  object.Set("keys", std::move(keys));
  Curve curve;
  ASSERT_TRUE(ReadCurve(object, &curve));
  ASSERT_EQ(curve.keys.size(), 7u);
  // The last element at time t is the largest i below 50000 with i % 7 == t.
  for (int t = 0; t < 7; ++t) {
    EXPECT_EQ(curve.keys[t].time, t);
    EXPECT_EQ(curve.keys[t].value, t <= 5 ? 49994.0 + t : 49993.0) << t;
  }
}

TEST(CurveEncoding, CurveMapKeysAreTheNames) {
  std::map<std::u16string, Curve> curves{{u"Enabled", Curve(1.0)}, {u"\u00e9t\u00e9", Curve()}};
  EXPECT_EQ(WriteCurveMap(curves).Dump(),
            "{\"Enabled\":{\"constant\":1,\"keys\":[]},\"\xc3\xa9t\xc3\xa9\":"
            "{\"constant\":0,\"keys\":[]}}");
  EXPECT_EQ(WriteCurveMap({}).Dump(), "{}");
}

TEST(ColorEncoding, ReadsClampedComponents) {
  struct Case {
    const char* text;
    crl::Color color;
  };
  const Case cases[] = {
      {"{}", {0, 0, 0, 1}},
      {R"({"r": 2, "g": -1, "b": 0.5})", {1, 0, 0.5f, 1}},
      {R"({"r": 0.25, "g": 0.5, "b": 0.75, "a": 0})", {0.25f, 0.5f, 0.75f, 0}},
      {R"({"r": "1", "a": true})", {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    crl::Color color;
    ASSERT_TRUE(ReadColor(ParseJson(c.text), &color)) << c.text;
    EXPECT_EQ(color, c.color) << c.text;
  }
}

TEST(ColorEncoding, RoundTripsAndRefuses) {
  ExpectRoundTrip(crl::Color{0.1f, 0.2f, 0.3f, 0.4f}, WriteColor, ReadColor);
  const crl::Color before{0.1f, 0.2f, 0.3f, 0.4f};
  crl::Color out = before;
  EXPECT_EQ(RefusalOf("[1, 2]", ReadColor, out), "Expected a color object.");
  EXPECT_EQ(RefusalOf(R"({"g": "<inf>"})", ReadColor, out),
            "A color contains a non-finite component.");
  EXPECT_EQ(out, before);
}

}  // namespace
}  // namespace rhv::project
