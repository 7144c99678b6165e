#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "project/captions/effect_param_equality.h"
#include "project/clips/clip.h"
#include "project/records/effect.h"
#include "project/titles/title_text.h"

// What a clip or title looks like where neither the user nor a file says otherwise, and how the
// records copy and compare: edit commands decide "nothing to change" by these comparisons.
namespace rhv::project {
namespace {

constexpr crl::Color kOpaqueBlack{0, 0, 0, 1};
constexpr crl::Color kOpaqueWhite{1, 1, 1, 1};
constexpr crl::Color kTransparent{0, 0, 0, 0};

bool Unkeyed(const Curve& curve, double value) {
  return curve.IsUnkeyedAt(value);
}

struct DefaultRow {
  const char* field;
  std::function<bool()> holds;
};

void WalkDefaults(const std::vector<DefaultRow>& rows) {
  for (const DefaultRow& row : rows)
    EXPECT_TRUE(row.holds()) << row.field;
}

TEST(RecordDefaultsTest, ANewClipIsAnEmptyEnabledVideoClipAtZero) {
  const Clip c;
  WalkDefaults({
      {"id", [&] { return c.id == 0; }},
      {"kind", [&] { return c.kind == ClipKind::Video; }},
      {"source",
       [&] { return c.sourceId == 0 && c.streamIndex == 0 && c.nestedSourceDuration == 0; }},
      {"title", [&] { return c.title == TitleText(); }},
      {"transcript",
       [&] {
         return c.transcript.locale.empty() && c.transcript.words.empty() &&
                c.transcript.breakTicks.empty() && c.transcript.cueStyleOverrides.empty();
       }},
      {"graphic", [&] { return c.graphic.definitionId == 0 && c.graphic.overrides.empty(); }},
      {"backdrop", [&] { return c.backdrop.type == EffectType{46} && c.backdrop.params.empty(); }},
      {"particle", [&] { return c.particle.params.empty(); }},
      {"caption", [&] { return c.caption.transcriptClip == 0 && c.caption.style == 0; }},
      {"blankColor", [&] { return c.blankColor == kOpaqueBlack; }},
      {"range",
       [&] {
         return c.sourceIn == 0 && c.sourceOut == 0 && c.timelineStart == 0 &&
                c.timelineDuration == 0;
       }},
      {"speed",
       [&] {
         return c.speed.rate == crl::Rational{1, 1} && !c.speed.reverse && c.speed.preservePitch;
       }},
      {"animated image",
       [&] {
         return c.animatedImage.cycleStart == 0 && c.animatedImage.cycleDuration == 0 &&
                c.animatedImage.playCount == 0 && !c.animatedImage.pingPong;
       }},
      {"freeze", [&] { return !c.freezeFrame && c.freezeSourceTick == 0; }},
      {"groups", [&] { return c.linkGroupId == 0 && c.groupId == 0; }},
      {"audio on track", [&] { return !c.nestedAudioOnTrack && !c.graphicAudioOnTrack; }},
      {"graphic cue", [&] { return c.graphicCueId.empty() && c.graphicHostId == 0; }},
      {"enabled", [&] { return c.enabled; }},
      {"showBeats", [&] { return !c.showBeats; }},
      {"name and label", [&] { return c.name.empty() && c.labelColor == 0; }},
      {"motion", [&] { return c.motion == Motion(); }},
      {"opacity", [&] { return Unkeyed(c.opacity.opacity, 100.0); }},
      {"blendMode", [&] { return c.opacity.blendMode == BlendMode::Normal; }},
      {"crop",
       [&] {
         return Unkeyed(c.crop.left, 0) && Unkeyed(c.crop.top, 0) && Unkeyed(c.crop.right, 0) &&
                Unkeyed(c.crop.bottom, 0);
       }},
      {"audio",
       [&] {
         return Unkeyed(c.audio.gainDb, 0) && Unkeyed(c.audio.pan, 0) &&
                c.audio.channelLevels.empty();
       }},
      {"effects and masks", [&] { return c.effects.empty() && c.masks.empty(); }},
      {"alphaMaskId", [&] { return c.alphaMaskId == 0; }},
      {"fades",
       [&] {
         return c.fadeIn == 0 && c.fadeOut == 0 && c.fadeInOffset == 0 && c.fadeOutBeyond == 0;
       }},
  });
}

TEST(RecordDefaultsTest, ANewMotionIsCentredFullSizeAndUnrotated) {
  const Motion m;
  WalkDefaults({
      {"scale mode and filter",
       [&] { return m.scaleMode == ScaleMode::None && m.scaleFilter == ScaleFilter::Auto; }},
      {"background", [&] { return m.background == kTransparent; }},
      {"position", [&] { return Unkeyed(m.positionX, 0) && Unkeyed(m.positionY, 0); }},
      {"spatial keys", [&] { return m.positionSpatial.empty(); }},
      {"spatial aspect", [&] { return m.positionSpatialAspect == 1.0; }},
      {"scale", [&] { return Unkeyed(m.scale, 100) && Unkeyed(m.scaleWidth, 100); }},
      {"uniformScale", [&] { return m.uniformScale; }},
      {"rotation and anchor",
       [&] { return Unkeyed(m.rotation, 0) && Unkeyed(m.anchorX, 0) && Unkeyed(m.anchorY, 0); }},
      {"uv off",
       [&] {
         return !m.uv.enabled && Unkeyed(m.uv.offsetU, 0) && Unkeyed(m.uv.offsetV, 0) &&
                Unkeyed(m.uv.velocityU, 0) && Unkeyed(m.uv.velocityV, 0) &&
                Unkeyed(m.uv.tileU, 1) && Unkeyed(m.uv.tileV, 1) && Unkeyed(m.uv.rotation, 0) &&
                m.uv.wrap == EdgeMode::Repeat;
       }},
  });
}

TEST(RecordDefaultsTest, ANewTitleReadsTitleInUrbanistCentredWithEveryDecorationOff) {
  const TitleText t;
  WalkDefaults({
      {"text", [&] { return t.text == u"Title"; }},
      {"font",
       [&] { return t.fontFamily == u"Urbanist" && t.fontMediaId == 0 && t.fontSize == 72; }},
      {"bold and italic", [&] { return !t.bold && !t.italic; }},
      {"tracking and lineHeight", [&] { return t.tracking == 0 && t.lineHeight == 1.2; }},
      {"wrapping", [&] { return t.multiline && t.wordWrap; }},
      {"box", [&] { return t.boxX == 0 && t.boxY == 0 && t.boxWidth == 0 && t.boxHeight == 0; }},
      {"alignment",
       [&] { return t.align == TextAlign::Center && t.verticalAlign == VerticalAlign::Middle; }},
      {"padding",
       [&] {
         return t.paddingLeft == 24 && t.paddingTop == 12 && t.paddingRight == 24 &&
                t.paddingBottom == 12;
       }},
      {"fill", [&] { return t.fill == kOpaqueWhite; }},
      {"stroke",
       [&] { return !t.strokeEnabled && t.strokeWidth == 4 && t.strokeColor == kOpaqueBlack; }},
      {"shadow",
       [&] {
         return !t.shadowEnabled && t.shadowOffsetX == 0 && t.shadowOffsetY == 6 &&
                t.shadowBlur == 8 && t.shadowOpacity == 60 && t.shadowColor == kOpaqueBlack;
       }},
      {"background",
       [&] {
         return !t.backgroundEnabled && t.backgroundColor == crl::Color{0, 0, 0, 192.0f / 255.0f} &&
                t.backgroundRadius == 0 && t.backgroundFit == BackgroundFit::Box;
       }},
      {"animation",
       [&] {
         const TitleAnimation& a = t.animation;
         return !a.enabled && a.preset == TitleAnimationType::Still &&
                a.unit == TitleUnit::Character && a.begin == 0 && a.end == 0 &&
                a.timing == TitleTiming::Stagger && a.marks.empty() && a.program == nullptr;
       }},
  });
}

TEST(RecordDefaultsTest, TitleMotionAndMarqueeStartNeutral) {
  const TitleAnimation a;
  const TitleMotion& m = a.motion;
  const TitleMarquee& q = a.marquee;
  WalkDefaults({
      {"ease", [&] { return m.ease == TitleEase::Linear; }},
      {"preState", [&] { return m.preState == TitlePreState::Entrance; }},
      {"order", [&] { return m.order == TitleUnitOrder::Forward; }},
      {"timing",
       [&] {
         return m.seed == 0 && m.overlap == 0.55 && m.syncOffset == 0 && m.unitDuration == 0;
       }},
      {"transform",
       [&] {
         return m.offsetX == 0 && m.offsetY == 0 && m.scaleX == 1 && m.scaleY == 1 &&
                m.rotation == 0 && m.skewX == 0 && m.skewY == 0 && m.opacity == 1 &&
                m.colorMix == 0 && m.color == kOpaqueWhite;
       }},
      {"marquee",
       [&] {
         return q.direction == MarqueeDirection::Left && q.cadence == MarqueeCadence::Pixel &&
                q.alignment == MarqueeAlignment::Center && q.speed == 0.2 && q.pauseSeconds == 0 &&
                q.rotation == 0;
       }},
  });
}

TitleUnitProgram OneGroupProgram(std::u16string match) {
  TitleUnitGroup group;
  group.match = std::move(match);
  group.segments.push_back(TitleSegment{});
  return {group};
}

TEST(RecordCopyTest, ATitleCopyOwnsItsAnimationProgram) {
  TitleText source;
  source.animation.program = std::make_unique<TitleUnitProgram>(OneGroupProgram(u"hello"));
  TitleText copy = source;
  ASSERT_NE(copy.animation.program, nullptr);
  EXPECT_NE(copy.animation.program.get(), source.animation.program.get());
  EXPECT_EQ(copy, source);
  (*copy.animation.program)[0].match = u"changed";
  copy.animation.program->push_back(TitleUnitGroup{});
  EXPECT_EQ(source.animation.program->size(), 1u);
  EXPECT_EQ((*source.animation.program)[0].match, u"hello");

  // Assigning over a title replaces its program, or removes it when the source has none.
  TitleText target;
  target.animation.program = std::make_unique<TitleUnitProgram>(OneGroupProgram(u"old"));
  target = source;
  EXPECT_EQ((*target.animation.program)[0].match, u"hello");
  target = TitleText();
  EXPECT_EQ(target.animation.program, nullptr);

  TitleText& self = source;
  source = self;
  ASSERT_NE(source.animation.program, nullptr);
  EXPECT_EQ((*source.animation.program)[0].match, u"hello");
}

TEST(RecordCopyTest, EffectCopiesShareTheDenoiseProfileAndAnimationButNotTheirParameters) {
  Effect effect;
  effect.denoiseProfile = std::make_shared<const crl::dsp::DenoiseProfile>();
  EffectParam param;
  param.name = u"Amount";
  param.kind = EffectParamKind::Animation;
  param.animation = std::make_shared<const TitleAnimation>();
  effect.params.push_back(param);

  Effect copy = effect;
  EXPECT_EQ(copy.denoiseProfile.get(), effect.denoiseProfile.get());
  EXPECT_EQ(copy.params[0].animation.get(), effect.params[0].animation.get());
  copy.params[0].name = u"Changed";
  copy.params.push_back(EffectParam{});
  EXPECT_EQ(effect.params.size(), 1u);
  EXPECT_EQ(effect.params[0].name, u"Amount");
}

// A parameter with a keyed curve, a gradient stop and an animation, for the comparisons.
EffectParam SampleParam() {
  EffectParam p;
  p.name = u"Level";
  p.value.SetKeyValue(0, 1.0, Interpolation::Bezier);
  p.value.SetKeyValue(100, 2.0, Interpolation::Linear);
  GradientColorStop stop;
  stop.id = 1;
  stop.red = Curve(0.5);
  p.gradient.colorStops.push_back(stop);
  p.animation = std::make_shared<const TitleAnimation>();
  return p;
}

TEST(RecordEqualityTest, EffectParametersDifferInAnyFieldAndNaNNeverMatches) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void(EffectParam&)> change;
    bool equal;
  };
  const Case cases[] = {
      {"unchanged", [](EffectParam&) {}, true},
      {"a key's out handle", [](EffectParam& p) { p.value.keys.Edit()[0].outHandleX = 0.5; },
       false},
      {"a key's in handle", [](EffectParam& p) { p.value.keys.Edit()[1].inHandleY = 0.1; }, false},
      {"a key's interpolation",
       [](EffectParam& p) { p.value.keys.Edit()[0].interpolation = Interpolation::Hold; }, false},
      {"the constant under keys", [](EffectParam& p) { p.value.constant = 42.0; }, true},
      {"the maximum", [](EffectParam& p) { p.maximum = 2.0; }, false},
      {"NaN in the minimum on both sides", [&](EffectParam& p) { p.minimum = nan; }, false},
      {"a gradient stop's colour",
       [](EffectParam& p) { p.gradient.colorStops[0].red = Curve(0.6); }, false},
      {"one more gradient stop",
       [](EffectParam& p) {
         GradientOpacityStop stop;
         stop.id = 2;
         p.gradient.opacityStops.push_back(stop);
       },
       false},
      {"the options' order",
       [](EffectParam& p) {
         p.options = {u"b", u"a"};
       },
       false},
      {"an equal animation held elsewhere",
       [](EffectParam& p) { p.animation = std::make_shared<const TitleAnimation>(); }, true},
      {"another animation",
       [](EffectParam& p) {
         TitleAnimation moved;
         moved.enabled = true;
         p.animation = std::make_shared<const TitleAnimation>(moved);
       },
       false},
      {"no animation", [](EffectParam& p) { p.animation.reset(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectParam left = SampleParam();
    EffectParam right = SampleParam();
    right.options = {u"a", u"b"};
    left.options = {u"a", u"b"};
    c.change(right);
    // A NaN field makes even a parameter compared with its own copy unequal.
    if (std::isnan(right.minimum)) left.minimum = nan;
    EXPECT_EQ(EffectParamsEqual(left, right), c.equal);
    EXPECT_EQ(EffectParamsEqual(right, left), c.equal);
  }
  const EffectParam sample = SampleParam();
  EXPECT_TRUE(EffectParamsEqual(sample, sample));
}

TEST(RecordEqualityTest, CurvesCompareConstantsOnlyWithoutKeys) {
  Curve keyed(1.0);
  keyed.SetKeyValue(10, 3.0, Interpolation::Linear);
  Curve sameKeysOtherConstant(7.0);
  sameKeysOtherConstant.SetKeyValue(10, 3.0, Interpolation::Linear);
  EXPECT_EQ(keyed, sameKeysOtherConstant);
  EXPECT_FALSE(keyed == Curve(3.0));
  EXPECT_FALSE(Curve(3.0) == keyed);
  EXPECT_EQ(Curve(0.0), Curve(-0.0));
  EXPECT_FALSE(Curve(std::nan("")) == Curve(std::nan("")));
  Curve twoKeys = keyed;
  twoKeys.SetKeyValue(20, 3.0, Interpolation::Linear);
  EXPECT_FALSE(keyed == twoKeys);
}

Transcript Words(std::vector<std::u16string> texts) {
  Transcript transcript;
  std::int64_t at = 0;
  for (std::u16string& text : texts) {
    transcript.words.push_back({at, at + 10, std::move(text)});
    at += 10;
  }
  return transcript;
}

TEST(RecordEqualityTest, TranscriptsCompareEveryWordInOrder) {
  const Transcript base = Words({u"one", u"two"});
  struct Case {
    const char* name;
    std::function<void(Transcript&)> change;
    bool equal;
  };
  const Case cases[] = {
      {"unchanged", [](Transcript&) {}, true},
      {"the words in another order", [](Transcript& t) { std::swap(t.words[0], t.words[1]); },
       false},
      {"a word's text", [](Transcript& t) { t.words[1].text = u"too"; }, false},
      {"a word's end", [](Transcript& t) { t.words[0].sourceEnd += 1; }, false},
      {"a NaN confidence",
       [](Transcript& t) { t.words[0].confidence = std::numeric_limits<float>::quiet_NaN(); },
       false},
      {"a break", [](Transcript& t) { t.breakTicks.push_back(10); }, false},
      {"an override",
       [](Transcript& t) {
         t.cueStyleOverrides.push_back({0, 1});
       },
       false},
      {"the locale", [](Transcript& t) { t.locale = u"en"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Transcript changed = base;
    c.change(changed);
    Transcript left = base;
    if (std::isnan(changed.words[0].confidence))
      left.words[0].confidence = changed.words[0].confidence;
    EXPECT_EQ(left == changed, c.equal);
  }
  using ClipTranscripts = std::vector<std::pair<std::uint64_t, Transcript>>;
  const ClipTranscripts list{{1, base}, {2, Words({u"three"})}};
  EXPECT_EQ(list, (ClipTranscripts{{1, base}, {2, Words({u"three"})}}));
  EXPECT_NE(list, (ClipTranscripts{{2, Words({u"three"})}, {1, base}}));
  EXPECT_NE(list, (ClipTranscripts{{1, base}}));
}

}  // namespace
}  // namespace rhv::project
