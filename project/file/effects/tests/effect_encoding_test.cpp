#include "project/file/effects/effect_encoding.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalog/effects/make_effect.h"
#include "platform/text/text_conversion.h"
#include "project/file/testing/file_checks.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using testing::ExpectRoundTrip;
using testing::ParseJson;
using testing::RefusalOf;

constexpr EffectType kGaussianBlur{1};
constexpr EffectType kBorder{41};
constexpr EffectType kDenoise{71};

Effect BusyBorder() {
  Effect effect = MakeEffect(kBorder, 31);
  effect.enabled = false;
  effect.maskId = 4;
  effect.maskInverted = true;
  effect.FindParam(u"Thickness")->value.SetKeyValue(0, 2, Interpolation::Linear);
  effect.FindParam(u"Thickness")->value.SetKeyValue(25, 9, Interpolation::Hold);
  effect.FindParam(u"Color")->gradient.reverse = true;
  return effect;
}

Effect ProfiledDenoise() {
  Effect effect = MakeEffect(kDenoise, 8);
  auto profile = std::make_shared<crl::dsp::DenoiseProfile>();
  profile->sampleRate = 44100;
  for (std::size_t i = 0; i < profile->magnitude.size(); ++i)
    profile->magnitude[i] = 0.5f * static_cast<float>(i);
  effect.denoiseProfile = profile;
  return effect;
}

TEST(EffectTypeKeys, EveryTypeParsesBackAndRetiredKeysFollowTheRule) {
  for (std::int32_t type = 0; type < kEffectTypeCount; ++type) {
    EffectType parsed{};
    ASSERT_TRUE(ParseEffectTypeKey(EffectTypeKey(EffectType{type}), &parsed)) << type;
    EXPECT_EQ(static_cast<std::int32_t>(parsed), type);
  }
  EXPECT_EQ(EffectTypeKey(EffectType{172}), "transform");
  EXPECT_EQ(EffectTypeKey(EffectType{-1}), "transform");
  EXPECT_EQ(EffectTypeKey(EffectType{73}), "backdrop_long_range_scope");
  EXPECT_EQ(EffectTypeKey(EffectType{125}), "captions");
  struct Case {
    const char* key;
    std::int32_t type;
  };
  // Position j in the retired list reads as 19 + 3 × (j div 10) + ((j mod 10) mod 3).
  const Case retired[] = {
      {"toonImpact", 19},    {"arcadeDamage", 22},           {"pixelCombustion", 19},
      {"infernoPortal", 21}, {"infiniteFeedbackTunnel", 25}, {"beatBeast", 28},
      {"reverseDebris", 30}};
  for (const Case& c : retired) {
    EffectType parsed{};
    ASSERT_TRUE(ParseEffectTypeKey(c.key, &parsed)) << c.key;
    EXPECT_EQ(static_cast<std::int32_t>(parsed), c.type) << c.key;
  }
  EffectType untouched{5};
  EXPECT_FALSE(ParseEffectTypeKey("GaussianBlur", &untouched));
  EXPECT_FALSE(ParseEffectTypeKey("", &untouched));
  EXPECT_EQ(static_cast<std::int32_t>(untouched), 5);
}

TEST(EffectEncoding, RoundTripsWithMasksGradientsAndProfiles) {
  ExpectRoundTrip(MakeEffect(kGaussianBlur, 1), WriteEffect, ReadEffect);
  ExpectRoundTrip(BusyBorder(), WriteEffect, ReadEffect);
  ExpectRoundTrip(ProfiledDenoise(), WriteEffect, ReadEffect);
  Effect back;
  ASSERT_TRUE(ReadEffect(ParseJson(WriteEffect(ProfiledDenoise()).Dump()), &back));
  ASSERT_NE(back.denoiseProfile, nullptr);
  EXPECT_EQ(back.denoiseProfile->magnitude, ProfiledDenoise().denoiseProfile->magnitude);
  EXPECT_FALSE(WriteEffect(MakeEffect(kGaussianBlur, 1)).Contains("maskInverted"));
}

TEST(EffectEncoding, UnnamedParametersKeepTheirDefaultsAndOldNamesStillWork) {
  Effect effect;
  ASSERT_TRUE(ReadEffect(ParseJson(R"({"id": 3, "type": "gaussianBlur", "maskId": 6,
      "params": [{"name": "Blurriness", "value": {"constant": 12}},
                 {"name": "No Such Parameter", "value": 7}]})"),
                         &effect));
  const Effect fresh = MakeEffect(kGaussianBlur, 3);
  ASSERT_EQ(effect.params.size(), fresh.params.size());
  EXPECT_EQ(effect.FindParam(u"Radius")->value, Curve(12));
  for (const EffectParam& param : effect.params) {
    if (param.name != u"Radius") {
      EXPECT_EQ(param.value, fresh.FindParam(param.name)->value)
          << crl::platform::NarrowText(param.name);
    }
  }
  EXPECT_EQ(effect.maskId, 6u);
  EXPECT_FALSE(effect.maskInverted);
  EXPECT_TRUE(effect.enabled);
  Effect toon;
  ASSERT_TRUE(ReadEffect(ParseJson(R"({"id": 3, "type": "toonImpact"})"), &toon));
  EXPECT_EQ(WriteEffect(toon).Member("type").StringOr(""), "celShade");
  // A profile on another type is dropped.
  ASSERT_TRUE(ReadEffect(ParseJson(R"({"id": 3, "type": "gain", "denoiseProfile": 5})"), &toon));
  EXPECT_EQ(toon.denoiseProfile, nullptr);
  ASSERT_TRUE(ReadEffect(ParseJson(R"({"id": 3, "type": "denoise"})"), &toon));
  EXPECT_EQ(toon.denoiseProfile, nullptr);
}

std::string ProfileText(int sampleRate, int bins, const char* first) {
  std::string text = R"({"id": 2, "type": "denoise", "denoiseProfile": {"sampleRate": )" +
                     std::to_string(sampleRate) + R"(, "magnitude": [)";
  for (int i = 0; i < bins; ++i)
    text += i == 0 ? std::string(first) : ", 1";
  return text + "]}}";
}

TEST(EffectEncoding, RefusesInOrderAndKeepsTheOutput) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"[]", "Expected an effect object."},
      {R"({"id": -1, "type": "vhs"})", "A effect has a negative id, which is not an id."},
      {R"({"type": "vhs"})", "An effect has an invalid id or type."},
      {R"({"id": 4, "type": "VHS"})", "An effect has an invalid id or type."},
      {R"({"id": 4, "type": ""})", "An effect has an invalid id or type."},
      {ProfileText(7999, 257, "1"), "The Denoise noise profile is invalid."},
      {ProfileText(48000, 256, "1"), "The Denoise noise profile is invalid."},
      {ProfileText(384001, 257, "1"), "The Denoise noise profile is invalid."},
      {ProfileText(48000, 257, "-0.5"), "The Denoise noise profile contains an invalid value."},
      {ProfileText(48000, 257, "2000000"), "The Denoise noise profile contains an invalid value."},
      {ProfileText(48000, 257, "\"1\""), "The Denoise noise profile contains an invalid value."},
      {R"({"id": 4, "type": "vhs", "params": {}})", "Effect parameters must be an array."},
      {R"({"id": 4, "type": "gaussianBlur", "params": [{"name": "Radius"}]})",
       "Expected a curve object."},
      {R"({"id": 4, "type": "border", "params": [{"name": "Color", "value": {},
           "gradient": {}}]})",
       "A gradient has an invalid geometry curve."},
  };
  for (const Case& c : cases) {
    Effect out = BusyBorder();
    EXPECT_EQ(RefusalOf(c.text, ReadEffect, out), c.message) << c.text;
    EXPECT_EQ(out.id, 31u);
    EXPECT_EQ(out.FindParam(u"Thickness")->value, BusyBorder().FindParam(u"Thickness")->value);
  }
  Effect accepted;
  ASSERT_TRUE(ReadEffect(ParseJson(ProfileText(384000, 257, "1000000")), &accepted));
}

EffectParam ParamOfKind(EffectParamKind kind) {
  EffectParam param;
  param.name = u"P";
  param.kind = kind;
  return param;
}

TEST(ParameterKindMembers, ReferenceTextAndAnimation) {
  EffectParam reference = ParamOfKind(EffectParamKind::Reference);
  reference.text = u"kept";
  ASSERT_TRUE(ReadParameterKindMembers(ParseJson(R"({"referenceName": "x"})"), &reference));
  EXPECT_EQ(reference.text, u"kept");
  ASSERT_TRUE(ReadParameterKindMembers(
      ParseJson(R"({"reference": 12, "referenceScope": 3, "referenceName": "Track"})"),
      &reference));
  EXPECT_EQ(reference.reference, 12u);
  EXPECT_EQ(reference.referenceScope, 3u);
  EXPECT_EQ(reference.text, u"Track");
  std::string message;
  EXPECT_FALSE(ReadParameterKindMembers(ParseJson(R"({"reference": 1, "referenceScope": -1})"),
                                        &reference, &message));
  EXPECT_EQ(message, "A effect reference scope has a negative id, which is not an id.");
  Json written = Json::MakeObject();
  WriteParameterKindMembers(written, ParamOfKind(EffectParamKind::Reference));
  EXPECT_EQ(written.Dump(), R"({"reference":0,"referenceName":"","referenceScope":0})");

  EffectParam text = ParamOfKind(EffectParamKind::Text);
  const std::string limit(4096, 'a');
  ASSERT_TRUE(ReadParameterKindMembers(ParseJson("{\"text\": \"" + limit + "\"}"), &text));
  EXPECT_EQ(text.text.size(), 4096u);
  std::string twoByte;
  for (int i = 0; i < 2049; ++i)
    twoByte += "\xc3\xa9";
  for (const std::string& refused :
       {"{\"text\": \"" + limit + "a\"}", "{\"text\": \"" + twoByte + "\"}",
        std::string(R"({"text": null})"), std::string(R"({"text": 5})")}) {
    EffectParam out = ParamOfKind(EffectParamKind::Text);
    message.clear();
    EXPECT_FALSE(ReadParameterKindMembers(ParseJson(refused), &out, &message));
    EXPECT_EQ(message, "Effect text must be a string of at most 4096 bytes.");
    EXPECT_TRUE(out.text.empty());
  }

  EffectParam animation = ParamOfKind(EffectParamKind::Animation);
  Json none = Json::MakeObject();
  WriteParameterKindMembers(none, animation);
  EXPECT_EQ(none.Dump(), "{}");
  ASSERT_TRUE(
      ReadParameterKindMembers(ParseJson(R"({"animation": {"preset": "toonBonk"}})"), &animation));
  ASSERT_NE(animation.animation, nullptr);
  Json back = Json::MakeObject();
  WriteParameterKindMembers(back, animation);
  EXPECT_EQ(
      back.Dump(),
      R"({"animation":{"begin":0,"enabled":false,"end":0,"preset":"pop","unit":"character"}})");
  EXPECT_FALSE(ReadParameterKindMembers(ParseJson(R"({"animation": null})"), &animation, &message));
  EXPECT_EQ(message, "Expected a title animation object.");

  Json numberOnly = Json::MakeObject();
  WriteParameterKindMembers(numberOnly, ParamOfKind(EffectParamKind::Number));
  EXPECT_EQ(numberOnly.Dump(), "{}");
  EXPECT_EQ(EffectParamPayloadJson(ParamOfKind(EffectParamKind::Number)).Dump(), "{}");
  EXPECT_EQ(EffectParamPayloadJson(text).Dump(), "{\"text\":\"" + limit + "\"}");
  EXPECT_FALSE(ReadEffectParameterExtras(ParseJson("[]"), &text));
  EXPECT_TRUE(ReadEffectParameterExtras(ParseJson("{}"), &text));
}

TEST(GeneratedVisualParameters, UpdatesByExactNameOnly) {
  std::vector<EffectParam> params{ParamOfKind(EffectParamKind::Number),
                                  ParamOfKind(EffectParamKind::Text)};
  params[1].name = u"Label";
  ASSERT_TRUE(ReadGeneratedVisualParameters(ParseJson("[]"), &params));
  ASSERT_TRUE(ReadGeneratedVisualParameters(ParseJson(R"([{"name": "p", "value": {"constant": 3}},
                    {"name": "Label", "value": {"constant": 1}, "text": "hi"},
                    {"name": "Blurriness", "value": {}}])"),
                                            &params));
  EXPECT_EQ(params[0].value, Curve(0.0));
  EXPECT_EQ(params[1].text, u"hi");
  EXPECT_EQ(params[1].value, Curve(1.0));
  const std::string bytes = WriteGeneratedVisualParameters(params).Dump();
  std::vector<EffectParam> fresh{ParamOfKind(EffectParamKind::Number),
                                 ParamOfKind(EffectParamKind::Text)};
  fresh[1].name = u"Label";
  ASSERT_TRUE(ReadGeneratedVisualParameters(ParseJson(bytes), &fresh));
  EXPECT_EQ(WriteGeneratedVisualParameters(fresh).Dump(), bytes);
  for (const char* refused : {"null", "{}"}) {
    std::vector<EffectParam> out = params;
    std::string message;
    EXPECT_FALSE(ReadGeneratedVisualParameters(ParseJson(refused), &out, &message));
    EXPECT_EQ(message, "Generated visual parameters must be an array.");
  }
  std::vector<EffectParam> out = params;
  std::string message;
  EXPECT_FALSE(ReadGeneratedVisualParameters(
      ParseJson(R"([{"name": "P", "value": {"constant": 5}}, {"name": "Label", "text": 1}])"), &out,
      &message));
  EXPECT_EQ(message, "Expected a curve object.");
  EXPECT_EQ(out[0].value, Curve(0.0));  // nothing changes on a refusal
}

}  // namespace
}  // namespace rhv::project
