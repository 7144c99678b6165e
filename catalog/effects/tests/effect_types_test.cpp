#include "catalog/effects/effect_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace rhv::project {
namespace {

TEST(EffectTypes, EveryTypeInRangeIsNamedAndOutsideIsGeneric) {
  for (std::uint32_t v = 0; v < static_cast<std::uint32_t>(kEffectTypeCount); ++v)
    EXPECT_NE(EffectTypeName(ToEffectType(v)), u"Effect") << v;
  for (std::uint32_t v : {172u, 0xFFFFFFFFu, 1000u}) {
    EXPECT_EQ(EffectTypeName(ToEffectType(v)), u"Effect");
    EXPECT_EQ(EffectCategoryName(ToEffectType(v)), u"Geometry");
    EXPECT_EQ(EffectTypeCategory(ToEffectType(v)), EffectStage::VideoPixels);
    EXPECT_TRUE(EffectTypeDescription(ToEffectType(v)).empty());
    EXPECT_FALSE(EffectTypeHasMix(ToEffectType(v)));
  }
}

TEST(EffectTypes, FamiliesPartitionTheValuesWithTheStatedCounts) {
  int analog = 0, stylize = 0, texture = 0, lens = 0, backdrop = 0, audio = 0, postFx = 0;
  for (std::uint32_t v = 0; v < static_cast<std::uint32_t>(kEffectTypeCount); ++v) {
    const EffectType type = ToEffectType(v);
    const int families = IsAnalogEffect(type) + IsStylizeEffect(type) + IsTextureEffect(type) +
                         IsLensEffect(type) + IsBackdropEffect(type) + IsAudioEffect(type) +
                         IsPostFxEffect(type);
    EXPECT_LE(families, 1) << v;
    analog += IsAnalogEffect(type);
    stylize += IsStylizeEffect(type);
    texture += IsTextureEffect(type);
    lens += IsLensEffect(type);
    backdrop += IsBackdropEffect(type);
    audio += IsAudioEffect(type);
    postFx += IsPostFxEffect(type);
    if (IsBackdropEffect(type)) {
      EXPECT_EQ(EffectCategoryName(type), u"Backdrop");
      EXPECT_EQ(EffectTypeCategory(type), EffectStage::VideoPixels);
      EXPECT_FALSE(EffectTypeHasMix(type));
    }
    if (IsAudioEffect(type)) {
      EXPECT_EQ(EffectTypeCategory(type), EffectStage::Audio);
    }
  }
  EXPECT_EQ(analog, 5);
  EXPECT_EQ(stylize, 12);
  EXPECT_EQ(texture, 10);
  EXPECT_EQ(lens, 5);
  EXPECT_EQ(backdrop, kBackdropCount);
  EXPECT_EQ(audio, 5);
  EXPECT_EQ(postFx, kPostFxCount);
}

TEST(EffectTypes, IndexFunctionsAreExactAtBothEnds) {
  struct Case {
    int (*index)(EffectType);
    std::uint32_t value;
    int expected;
  };
  const Case cases[] = {
      {AnalogEffectIndex, 12, -1},      {AnalogEffectIndex, 13, 0},   {AnalogEffectIndex, 17, 4},
      {AnalogEffectIndex, 18, -1},      {StylizeEffectIndex, 18, -1}, {StylizeEffectIndex, 19, 0},
      {StylizeEffectIndex, 30, 11},     {StylizeEffectIndex, 31, -1}, {TextureEffectIndex, 30, -1},
      {TextureEffectIndex, 31, 0},      {TextureEffectIndex, 38, 7},  {TextureEffectIndex, 39, -1},
      {TextureEffectIndex, 83, -1},     {TextureEffectIndex, 84, 8},  {TextureEffectIndex, 85, 9},
      {TextureEffectIndex, 86, -1},     {LensEffectIndex, 78, -1},    {LensEffectIndex, 79, 0},
      {LensEffectIndex, 83, 4},         {LensEffectIndex, 84, -1},    {BackdropIndex, 45, -1},
      {BackdropIndex, 46, 0},           {BackdropIndex, 69, 23},      {BackdropIndex, 70, -1},
      {BackdropIndex, 71, -1},          {BackdropIndex, 72, 24},      {BackdropIndex, 77, 29},
      {BackdropIndex, 78, -1},          {BackdropIndex, 85, -1},      {BackdropIndex, 86, 30},
      {BackdropIndex, 92, 36},          {BackdropIndex, 93, -1},      {BackdropIndex, 125, -1},
      {BackdropIndex, 126, 37},         {BackdropIndex, 171, 82},     {BackdropIndex, 172, -1},
      {BackdropIndex, 0xFFFFFFFFu, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.index(ToEffectType(c.value)), c.expected) << c.value;
}

TEST(EffectTypes, BackdropIndexIsABijectionOntoItsRange) {
  std::set<int> seen;
  std::set<std::u16string_view> names;
  for (std::uint32_t v = 0; v < static_cast<std::uint32_t>(kEffectTypeCount); ++v) {
    const int index = BackdropIndex(ToEffectType(v));
    if (index < 0) continue;
    EXPECT_LT(index, kBackdropCount);
    EXPECT_TRUE(seen.insert(index).second) << v;
    EXPECT_TRUE(names.insert(EffectTypeName(ToEffectType(v))).second) << v;
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kBackdropCount));
}

TEST(EffectTypes, NamedExamples) {
  struct Case {
    std::uint32_t value;
    std::u16string_view name;
    std::u16string_view category;
    EffectStage stage;
    bool mix;
  };
  const Case cases[] = {
      {0, u"Transform", u"Geometry", EffectStage::VideoPixels, false},
      {9, u"Slow Shutter", u"Time", EffectStage::TemporalBlend, true},
      {10, u"Step Rate", u"Time", EffectStage::FrameSelection, false},
      {11, u"Frame Hold", u"Time", EffectStage::FrameSelection, false},
      {18, u"Look", u"Color", EffectStage::VideoPixels, false},
      {27, u"Prism Spin", u"Stylize", EffectStage::VideoPixels, true},
      {35, u"Dust and Scratches", u"Overlay", EffectStage::VideoPixels, false},
      {39, u"Particle System", u"Generate", EffectStage::VideoPixels, false},
      {41, u"Border", u"Detail", EffectStage::Placement, false},
      {43, u"High Pass", u"Filters", EffectStage::Audio, false},
      {45, u"Compressor", u"Dynamics", EffectStage::Audio, false},
      {46, u"Drift", u"Backdrop", EffectStage::VideoPixels, false},
      {64, u"Kaleidoscope", u"Backdrop", EffectStage::VideoPixels, false},
      {70, u"Cutout", u"Keying", EffectStage::VideoPixels, true},
      {71, u"Denoise", u"Restoration", EffectStage::Audio, false},
      {78, u"Follow", u"Detail", EffectStage::Placement, false},
      {83, u"Tilt Shift", u"Lens", EffectStage::VideoPixels, true},
      {85, u"Shadow Pattern", u"Overlay", EffectStage::VideoPixels, false},
      {117, u"Kaleidoscope", u"Post FX", EffectStage::VideoPixels, true},
      {123, u"Aperture", u"Framing", EffectStage::Placement, false},
      {124, u"Analog TV", u"Analog", EffectStage::VideoPixels, true},
      {125, u"Captions", u"Generate", EffectStage::VideoPixels, false},
      {171, u"Checker Odyssey", u"Backdrop", EffectStage::VideoPixels, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EffectTypeName(ToEffectType(c.value)), c.name) << c.value;
    EXPECT_EQ(EffectCategoryName(ToEffectType(c.value)), c.category) << c.value;
    EXPECT_EQ(EffectTypeCategory(ToEffectType(c.value)), c.stage) << c.value;
    EXPECT_EQ(EffectTypeHasMix(ToEffectType(c.value)), c.mix) << c.value;
  }
}

TEST(EffectTypes, DescriptionsComeFromTheirTypesOnly) {
  for (std::uint32_t v = 0; v < static_cast<std::uint32_t>(kEffectTypeCount); ++v) {
    const bool described = v == 6 || v == 41 || v == 78 || v == 125 || (v >= 93 && v <= 122);
    EXPECT_EQ(!EffectTypeDescription(ToEffectType(v)).empty(), described) << v;
  }
  EXPECT_EQ(EffectTypeDescription(ToEffectType(125)),
            u"Draws a Transcript track on this clip. Use a transparent Blank clip for captions on "
            u"their own video layer.");
  EXPECT_EQ(EffectTypeDescription(ToEffectType(111)),
            u"Inverts display-space color for a photographic negative.");
}

TEST(EffectTypes, PostFxTableRowsAreConsistent) {
  const auto table = PostFxTable();
  ASSERT_EQ(table.size(), static_cast<std::size_t>(kPostFxCount));
  std::set<std::u16string_view> names;
  int timeVarying = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const PostFxRow& row = table[i];
    EXPECT_EQ(static_cast<std::uint32_t>(row.type), 93 + i);
    EXPECT_EQ(FindPostFxRow(row.type), &row);
    EXPECT_TRUE(names.insert(row.name).second) << i;
    EXPECT_FALSE(row.description.empty());
    timeVarying += row.timeVarying;
    std::set<std::u16string_view> specNames;
    bool ended = false;
    for (const PostFxParamSpec& spec : row.specs) {
      if (spec.name == nullptr) {
        ended = true;
        continue;
      }
      EXPECT_FALSE(ended) << "used spec after an unused one in row " << i;
      EXPECT_TRUE(specNames.insert(spec.name).second) << i;
      EXPECT_LE(spec.minimum, spec.defaultValue) << i;
      EXPECT_LE(spec.defaultValue, spec.maximum) << i;
      EXPECT_LT(spec.minimum, spec.maximum) << i;
    }
  }
  EXPECT_EQ(timeVarying, 3);
  EXPECT_EQ(FindPostFxRow(ToEffectType(92)), nullptr);
  EXPECT_EQ(FindPostFxRow(ToEffectType(123)), nullptr);
}

TEST(EffectTypes, MenuHoldsEightyEightDistinctOfferableTypes) {
  const auto menu = EffectMenuTypes();
  ASSERT_EQ(menu.size(), 88u);
  std::set<std::uint32_t> seen;
  for (EffectType type : menu) {
    const auto v = static_cast<std::uint32_t>(type);
    EXPECT_TRUE(seen.insert(v).second) << v;
    EXPECT_LT(v, static_cast<std::uint32_t>(kEffectTypeCount));
    EXPECT_NE(v, 39u);
    EXPECT_FALSE(IsBackdropEffect(type)) << v;
  }
  EXPECT_EQ(static_cast<std::uint32_t>(menu[0]), 0u);
  EXPECT_EQ(static_cast<std::uint32_t>(menu[3]), 18u);
  EXPECT_EQ(static_cast<std::uint32_t>(menu[29]), 93u);
  EXPECT_EQ(static_cast<std::uint32_t>(menu[87]), 71u);
}

TEST(EffectTypes, StylizeOrBackdropCategoryComparesExactly) {
  EXPECT_TRUE(IsStylizeOrBackdropCategory(u"Stylize"));
  EXPECT_TRUE(IsStylizeOrBackdropCategory(u"Backdrop"));
  EXPECT_FALSE(IsStylizeOrBackdropCategory(u"stylize"));
  EXPECT_FALSE(IsStylizeOrBackdropCategory(u"Backdrops"));
}

std::vector<std::uint32_t> Types(const std::vector<Effect>& effects) {
  std::vector<std::uint32_t> types;
  for (const Effect& effect : effects)
    types.push_back(static_cast<std::uint32_t>(effect.type));
  return types;
}

Effect Of(std::uint32_t type, std::uint64_t id) {
  Effect effect;
  effect.type = ToEffectType(type);
  effect.id = id;
  return effect;
}

TEST(EffectTypes, InsertInStageOrderKeepsStagesAscendingAndArrivalOrderWithin) {
  std::vector<Effect> effects{Of(0, 1), Of(42, 2)};
  EXPECT_EQ(InsertEffectInStageOrder(effects, Of(10, 3)), 0u);
  EXPECT_EQ(Types(effects), (std::vector<std::uint32_t>{10, 0, 42}));
  EXPECT_EQ(InsertEffectInStageOrder(effects, Of(0, 4)), 2u);
  EXPECT_EQ(Types(effects), (std::vector<std::uint32_t>{10, 0, 0, 42}));
  EXPECT_EQ(effects[2].id, 4u);
  EXPECT_EQ(InsertEffectInStageOrder(effects, Of(71, 5)), 4u);
  std::vector<Effect> empty;
  EXPECT_EQ(InsertEffectInStageOrder(empty, Of(41, 6)), 0u);
  EXPECT_EQ(empty.size(), 1u);
}

}  // namespace
}  // namespace rhv::project
