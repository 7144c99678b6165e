#include "catalog/looks/look_presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "catalog/effects/look_params.h"
#include "platform/text/text_conversion.h"

namespace rhv::project {
namespace {

using crl::platform::NarrowText;

const LookParamRow* FindRow(std::u16string_view name) {
  for (const LookParamRow& row : LookParamTable())
    if (row.name == name) return &row;
  return nullptr;
}

TEST(LookPresets, BuiltOnceWithTheFirstAndLastLooks) {
  const std::vector<LookPreset>& first = LookPresets();
  const std::vector<LookPreset>& second = LookPresets();
  EXPECT_EQ(&first, &second);
  ASSERT_EQ(first.size(), 171u);
  EXPECT_EQ(first[0].name, u"Teal and Orange");
  EXPECT_EQ(first[0].category, u"Cinematic");
  EXPECT_EQ(first[170].name, u"Home Computer Color");
  EXPECT_EQ(first[170].category, u"Vintage");
}

TEST(LookPresets, ConcurrentFirstCallsSeeOneCatalogue) {
  std::vector<const std::vector<LookPreset>*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &LookPresets(); });
  for (std::thread& thread : threads)
    thread.join();
  for (const auto* list : seen) {
    EXPECT_EQ(list, &LookPresets());
    EXPECT_EQ(list->size(), 171u);
  }
}

TEST(LookPresets, FindByNameComparesWholeNames) {
  const std::pair<std::u16string_view, int> cases[] = {
      {u"Teal and Orange", 0},
      {u"teal and orange", -1},
      {u"Teal and Orange ", -1},
      {u"", -1},
      {u"After Hours", 43},
      {u"After Hours 1984", 165},
      {u"Home Movie", 90},
      {u"Home Movie Amber", 152},
      {u"Home Computer Color", 170},
      {u"Teal and", -1},
      {u"Mono", 103},
  };
  for (const auto& [name, index] : cases)
    EXPECT_EQ(FindLookPresetByName(name), index);
  const char16_t raw[] = u"Mono and more";
  EXPECT_EQ(FindLookPresetByName(std::u16string_view(raw, 4)), 103);
}

TEST(LookPresets, NamesSlugsAndTextsFollowTheRules) {
  std::set<std::u16string_view> names;
  std::set<std::string> slugs;
  for (const LookPreset& look : LookPresets()) {
    EXPECT_TRUE(names.insert(look.name).second) << NarrowText(look.name);
    std::string slug = NarrowText(look.name);
    for (char& c : slug)
      c = c == ' ' ? '_' : static_cast<char>(std::tolower(c));
    EXPECT_TRUE(slugs.insert(slug).second) << slug;
    EXPECT_GE(look.name.size(), 4u);
    EXPECT_LE(look.name.size(), 26u);
    EXPECT_NE(look.name.front(), u' ');
    EXPECT_NE(look.name.back(), u' ');
    EXPECT_EQ(look.name.find(u"  "), std::u16string_view::npos);
    for (char16_t c : look.name) {
      const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                      (c >= u'0' && c <= u'9') || c == u' ';
      EXPECT_TRUE(ok) << NarrowText(look.name);
    }
    EXPECT_GE(look.description.size(), 35u) << NarrowText(look.name);
    EXPECT_LE(look.description.size(), 203u) << NarrowText(look.name);
    EXPECT_EQ(look.description.back(), u'.') << NarrowText(look.name);
  }
}

TEST(LookPresets, CategoriesRunInBlocksWithTheirCounts) {
  struct Block {
    int first;
    int last;
    std::u16string_view category;
  };
  const Block blocks[] = {
      {0, 12, u"Cinematic"},
      {13, 33, u"Film"},
      {34, 47, u"Mood"},
      {48, 53, u"Clean"},
      {54, 60, u"Black and White"},
      {61, 66, u"Portrait"},
      {67, 77, u"Glass"},
      {78, 87, u"Glamour"},
      {88, 97, u"Vintage"},
      {98, 104, u"Classic"},
      {105, 108, u"Cartoon"},
      {109, 113, u"Inferno"},
      {114, 119, u"Arcade"},
      {120, 125, u"Demoscene"},
      {126, 129, u"Handmade"},
      {130, 133, u"Surreal"},
      {134, 137, u"Cinematic"},
      {138, 139, u"Mood"},
      {140, 140, u"Surreal"},
      {141, 141, u"Clean"},
      {142, 143, u"Mood"},
      {144, 145, u"Cinematic"},
      {146, 146, u"Surreal"},
      {147, 152, u"Vintage"},
      {153, 158, u"Film"},
      {159, 164, u"Glass"},
      {165, 170, u"Vintage"},
  };
  const std::vector<LookPreset>& looks = LookPresets();
  for (const Block& block : blocks) {
    for (int i = block.first; i <= block.last; ++i)
      EXPECT_EQ(looks[static_cast<std::size_t>(i)].category, block.category) << i;
  }
  const std::pair<std::u16string_view, int> counts[] = {
      {u"Cinematic", 19},      {u"Film", 27},     {u"Mood", 18},    {u"Clean", 7},
      {u"Black and White", 7}, {u"Portrait", 6},  {u"Glass", 17},   {u"Glamour", 10},
      {u"Vintage", 22},        {u"Classic", 7},   {u"Cartoon", 4},  {u"Inferno", 5},
      {u"Arcade", 6},          {u"Demoscene", 6}, {u"Handmade", 4}, {u"Surreal", 6},
  };
  std::vector<std::u16string_view> firstSeen;
  for (const LookPreset& look : looks) {
    if (std::find(firstSeen.begin(), firstSeen.end(), look.category) == firstSeen.end())
      firstSeen.push_back(look.category);
  }
  ASSERT_EQ(firstSeen.size(), std::size(counts));
  for (std::size_t i = 0; i < std::size(counts); ++i) {
    EXPECT_EQ(firstSeen[i], counts[i].first);
    const auto n = std::count_if(looks.begin(), looks.end(), [&](const LookPreset& look) {
      return look.category == counts[i].first;
    });
    EXPECT_EQ(n, counts[i].second) << NarrowText(counts[i].first);
  }
}

TEST(LookPresets, EveryValueSetsAnExistingParameterWithinItsRange) {
  double lowestExposure = 0.0;
  double highestExposure = 0.0;
  for (const LookPreset& look : LookPresets()) {
    const std::string name = NarrowText(look.name);
    EXPECT_GE(look.overrides.size(), 2u) << name;
    EXPECT_LE(look.overrides.size(), 30u) << name;
    std::set<std::u16string_view> seen;
    for (const LookOverride& pair : look.overrides) {
      const LookParamRow* row = FindRow(pair.parameter);
      ASSERT_NE(row, nullptr) << name << ": " << NarrowText(pair.parameter);
      EXPECT_TRUE(seen.insert(pair.parameter).second) << name;
      EXPECT_FALSE(row->toggle) << name;
      EXPECT_NE(row->section, 15) << name;  // "Intensity"
      EXPECT_GE(pair.value, row->minimum) << name;
      EXPECT_LE(pair.value, row->maximum) << name;
      EXPECT_NE(pair.value, row->defaultValue) << name;
      if (pair.parameter == u"Exposure") {
        EXPECT_EQ(std::round(pair.value * 100.0) / 100.0, pair.value) << name;
        lowestExposure = std::min(lowestExposure, pair.value);
        highestExposure = std::max(highestExposure, pair.value);
      } else {
        EXPECT_EQ(std::trunc(pair.value), pair.value) << name;
      }
      if (pair.parameter == u"Print Grain") {
        EXPECT_EQ(pair.value, 100.0) << name;
      }
    }
  }
  EXPECT_EQ(lowestExposure, -1.8);
  EXPECT_EQ(highestExposure, 0.75);
}

TEST(LookPresets, ParameterUseMatchesTheCatalogueCounts) {
  const std::pair<std::u16string_view, int> expected[] = {
      {u"Print Contrast", 167},
      {u"Contrast", 142},
      {u"Color Density", 141},
      {u"Saturation", 137},
      {u"Print Tone", 135},
      {u"Grain Amount", 113},
      {u"Print Grain", 113},
      {u"Vignette Amount", 85},
      {u"Temperature", 80},
      {u"Shadows", 62},
      {u"Highlights", 56},
      {u"Shadow Strength", 49},
      {u"Shadow Hue", 47},
      {u"Grain Size", 46},
      {u"Fade", 42},
      {u"Vignette Size", 41},
      {u"Shoulder", 40},
      {u"Tint", 40},
      {u"Shoulder Start", 38},
      {u"Exposure", 36},
      {u"Diffusion", 36},
      {u"Highlight Strength", 35},
      {u"Halation Amount", 35},
      {u"Soften", 35},
      {u"Soften Detail", 35},
      {u"Soften Skin", 35},
      {u"Highlight Hue", 33},
      {u"Split Highlight Hue", 33},
      {u"Split Highlight", 33},
      {u"Skin Protect", 31},
      {u"Pivot", 30},
      {u"Soften Falloff", 30},
      {u"Soften Radius", 30},
      {u"Split Shadow Hue", 28},
      {u"Split Shadow", 28},
      {u"Vibrance", 28},
      {u"Vignette Softness", 26},
      {u"Clarity", 26},
      {u"Monochrome", 25},
      {u"Bloom", 25},
      {u"Posterize", 23},
      {u"Grain Chroma", 22},
      {u"Diffusion Threshold", 22},
      {u"Bloom Threshold", 22},
      {u"Diffusion Size", 21},
      {u"Bloom Size", 21},
      {u"Aberration Blue", 20},
      {u"Shadow Luma", 19},
      {u"Halation Threshold", 19},
      {u"Green Weight", 18},
      {u"Blue Weight", 18},
      {u"Aberration Red", 17},
      {u"Red Weight", 15},
      {u"Thermal", 14},
      {u"Palette Hue", 14},
      {u"Palette Spread", 14},
      {u"Ink", 10},
      {u"Scan Lines", 10},
      {u"Halation Size", 9},
      {u"Gate Weave", 9},
      {u"Dust", 9},
      {u"Hue Shift", 9},
      {u"Solarize", 9},
      {u"Age Seed", 8},
      {u"Plastic", 8},
      {u"Dither", 8},
      {u"Pixel Size", 8},
      {u"Flicker", 7},
      {u"Grain Shadows", 7},
      {u"Midtone Hue", 6},
      {u"Midtone Strength", 6},
      {u"Gradient Top Hue", 6},
      {u"Gradient Top", 6},
      {u"Streak Amount", 6},
      {u"Streak Length", 6},
      {u"Streak Threshold", 6},
      {u"Streak Tint", 6},
      {u"Bloom Color", 6},
      {u"Halftone", 6},
      {u"Vignette Roundness", 5},
      {u"Bloom Tint", 5},
      {u"Bleach Bypass", 4},
      {u"Grain Highlights", 4},
      {u"Gradient Bottom Hue", 4},
      {u"Gradient Bottom", 4},
      {u"Gradient Softness", 4},
      {u"Distortion", 4},
      {u"Cross Process", 3},
      {u"Split Balance", 3},
      {u"Squeeze", 3},
      {u"Streak Arms", 3},
      {u"Gradient Center", 2},
      {u"Streak Angle", 2},
      {u"Scratches", 2},
      {u"Highlight Luma", 1},
      {u"Focus Amount", 1},
      {u"Focus Position", 1},
      {u"Focus Width", 1},
      {u"Isolate Hue", 1},
      {u"Isolate Range", 1},
  };
  std::map<std::u16string_view, int> counts;
  int total = 0;
  for (const LookPreset& look : LookPresets()) {
    for (const LookOverride& pair : look.overrides)
      ++counts[pair.parameter];
    total += static_cast<int>(look.overrides.size());
  }
  EXPECT_EQ(total, 2755);
  EXPECT_EQ(counts.size(), 100u);
  ASSERT_EQ(std::size(expected), 100u);
  for (const auto& [name, count] : expected) {
    EXPECT_NE(FindRow(name), nullptr) << NarrowText(name);
    EXPECT_EQ(counts[name], count) << NarrowText(name);
  }
}

TEST(LookPresets, NoTwoLooksCarryTheSameValues) {
  std::set<std::vector<std::pair<std::u16string_view, double>>> sets;
  for (const LookPreset& look : LookPresets()) {
    std::vector<std::pair<std::u16string_view, double>> values;
    for (const LookOverride& pair : look.overrides)
      values.emplace_back(pair.parameter, pair.value);
    std::sort(values.begin(), values.end());
    EXPECT_TRUE(sets.insert(values).second) << NarrowText(look.name);
  }
}

TEST(LookPresets, OnlyMonoIsSmallestAndOnlyAnamorphicBlueLargest) {
  for (const LookPreset& look : LookPresets()) {
    if (look.name == u"Mono") {
      EXPECT_EQ(look.overrides.size(), 2u);
    } else if (look.name == u"Anamorphic Blue") {
      EXPECT_EQ(look.overrides.size(), 30u);
    } else {
      EXPECT_GT(look.overrides.size(), 2u) << NarrowText(look.name);
      EXPECT_LT(look.overrides.size(), 30u) << NarrowText(look.name);
    }
    const bool isolates =
        std::any_of(look.overrides.begin(), look.overrides.end(), [](const LookOverride& pair) {
          return pair.parameter == u"Isolate Hue" || pair.parameter == u"Isolate Range";
        });
    EXPECT_EQ(isolates, look.name == u"Graphic Noir") << NarrowText(look.name);
  }
}

TEST(LookPresets, EmulsionsShareTheirParametersAndGrowTheirGrain) {
  const std::vector<LookPreset>& looks = LookPresets();
  const LookPreset& fine = looks[29];
  ASSERT_EQ(fine.name, u"Fine Emulsion");
  for (std::size_t index : {30u, 31u}) {
    const LookPreset& look = looks[index];
    ASSERT_EQ(look.overrides.size(), fine.overrides.size());
    for (std::size_t i = 0; i < fine.overrides.size(); ++i) {
      EXPECT_EQ(look.overrides[i].parameter, fine.overrides[i].parameter);
      if (fine.overrides[i].parameter != u"Print Grain") {
        EXPECT_GT(look.overrides[i].value, fine.overrides[i].value);
        EXPECT_GT(look.overrides[i].value, looks[index - 1].overrides[i].value);
      }
    }
  }
  EXPECT_EQ(looks[30].name, u"Standard Emulsion");
  EXPECT_EQ(looks[31].name, u"Fast Emulsion");
}

struct FullLook {
  int index;
  std::u16string_view name;
  std::u16string_view category;
  std::u16string_view description;
  std::vector<std::pair<std::u16string_view, double>> overrides;
};

// clang-format off
const FullLook kFullLooks[] = {
    {0, u"Teal and Orange", u"Cinematic", u"Teal shadows against warm skin, the modern action grade.",
     {{u"Contrast", 6}, {u"Shadow Hue", 190}, {u"Shadow Strength", 18}, {u"Shadow Luma", -4}, {u"Highlight Hue", 35}, {u"Highlight Strength", 12}, {u"Skin Protect", 60}, {u"Saturation", 96}, {u"Halation Amount", 12}, {u"Halation Threshold", 75}, {u"Vignette Amount", -24}, {u"Vignette Size", 62}, {u"Vignette Softness", 72}, {u"Grain Amount", 8}, {u"Highlights", -12}, {u"Shoulder Start", 42}, {u"Shoulder", 55}, {u"Print Contrast", 26}, {u"Color Density", 18}, {u"Print Tone", 3}, {u"Print Grain", 100}}},
    {6, u"Day for Night", u"Cinematic", u"Daylight pulled down to moonlight: underexposed, blue, and quiet.",
     {{u"Exposure", -1.35}, {u"Temperature", -42}, {u"Tint", -8}, {u"Contrast", 6}, {u"Pivot", 34}, {u"Highlights", -26}, {u"Saturation", 62}, {u"Shadow Hue", 225}, {u"Shadow Strength", 26}, {u"Shadow Luma", -10}, {u"Highlight Hue", 215}, {u"Highlight Strength", 18}, {u"Skin Protect", 35}, {u"Vignette Amount", -48}, {u"Vignette Size", 58}, {u"Vignette Softness", 62}, {u"Grain Amount", 14}, {u"Print Contrast", 20}, {u"Color Density", -12}, {u"Print Tone", -16}, {u"Print Grain", 100}}},
    {12, u"Cine Base", u"Cinematic", u"A filmic curve and nothing else: a soft shoulder, a gentle toe, a little halation, fine grain, and no color of its own to grade around.",
     {{u"Contrast", 5}, {u"Shadows", 10}, {u"Shoulder Start", 42}, {u"Shoulder", 60}, {u"Halation Amount", 18}, {u"Halation Threshold", 76}, {u"Grain Amount", 8}, {u"Grain Size", 42}, {u"Print Contrast", 30}, {u"Print Grain", 100}}},
    {29, u"Fine Emulsion", u"Film", u"Slow daylight stock and nothing else: tight grain that rides the midtones and leaves true black and paper white alone. Put it over a grade you already like.",
     {{u"Grain Amount", 16}, {u"Grain Size", 24}, {u"Grain Shadows", 46}, {u"Grain Highlights", 28}, {u"Grain Chroma", 8}, {u"Print Grain", 100}}},
    {36, u"Neon Sunset", u"Mood", u"Magenta over cyan with hot saturated highlights.",
     {{u"Gradient Top Hue", 315}, {u"Gradient Top", 34}, {u"Gradient Bottom Hue", 190}, {u"Gradient Bottom", 30}, {u"Gradient Softness", 60}, {u"Contrast", 5}, {u"Fade", 10}, {u"Saturation", 114}, {u"Diffusion", 22}, {u"Diffusion Threshold", 65}, {u"Grain Amount", 8}, {u"Print Contrast", 24}, {u"Color Density", 30}, {u"Print Tone", -6}, {u"Print Grain", 100}}},
    {51, u"Punch", u"Clean", u"Hard local contrast and lifted vibrance to bring a flat source back. The structure look, where Vivid is the color one.",
     {{u"Contrast", 6}, {u"Shadows", -2}, {u"Highlights", -22}, {u"Saturation", 106}, {u"Vibrance", 38}, {u"Clarity", 24}, {u"Shoulder Start", 42}, {u"Shoulder", 65}, {u"Print Contrast", 28}, {u"Color Density", 14}}},
    {56, u"Red Filter", u"Black and White", u"A red filter over the lens: black skies, pale skin, hard drama.",
     {{u"Monochrome", 100}, {u"Red Weight", 120}, {u"Green Weight", 26}, {u"Blue Weight", 0}, {u"Contrast", 7}, {u"Shadows", -4}, {u"Clarity", 10}, {u"Grain Amount", 14}, {u"Highlights", -20}, {u"Shoulder Start", 42}, {u"Shoulder", 65}, {u"Print Contrast", 32}, {u"Print Grain", 100}}},
    {66, u"Portrait Diffusion", u"Portrait", u"Skin evened where it is blotchy and left alone where it has texture, under a light diffusion glow. Detail is the dial that decides between skin and plastic.",
     {{u"Temperature", 5}, {u"Contrast", -2}, {u"Saturation", 96}, {u"Vibrance", 8}, {u"Soften", 52}, {u"Soften Radius", 42}, {u"Soften Detail", 72}, {u"Soften Skin", 92}, {u"Diffusion", 18}, {u"Diffusion Threshold", 55}, {u"Halation Amount", 10}, {u"Print Contrast", -12}, {u"Color Density", 4}, {u"Print Tone", 4}}},
    {68, u"Anamorphic Blue", u"Glass", u"Blue-leaning highlights and shadows under a soft neutral bloom, with a wide falloff that runs oval as the frame gets wider. The character of wide-screen glass rather than its geometry.",
     {{u"Contrast", 5}, {u"Saturation", 94}, {u"Shadow Hue", 215}, {u"Shadow Strength", 10}, {u"Highlight Hue", 205}, {u"Highlight Strength", 14}, {u"Skin Protect", 55}, {u"Aberration Blue", 8}, {u"Diffusion", 22}, {u"Diffusion Size", 78}, {u"Diffusion Threshold", 70}, {u"Bloom", 26}, {u"Bloom Size", 60}, {u"Bloom Threshold", 40}, {u"Streak Amount", 30}, {u"Streak Length", 50}, {u"Streak Threshold", 64}, {u"Streak Tint", 208}, {u"Squeeze", 20}, {u"Vignette Amount", -26}, {u"Vignette Size", 70}, {u"Vignette Roundness", -30}, {u"Print Contrast", 16}, {u"Color Density", 8}, {u"Print Tone", -12}, {u"Soften", 18}, {u"Soften Falloff", 90}, {u"Soften Radius", 60}, {u"Soften Detail", 30}, {u"Soften Skin", 0}}},
    {87, u"Graphic Noir", u"Glamour", u"Hard monochrome with one hue left in it. The retained color is set by Isolate Hue, so the same look can keep a red coat or a green sign.",
     {{u"Contrast", 40}, {u"Pivot", 42}, {u"Shadows", -30}, {u"Highlights", -50}, {u"Shoulder Start", 44}, {u"Shoulder", 70}, {u"Monochrome", 100}, {u"Red Weight", 44}, {u"Green Weight", 46}, {u"Blue Weight", 10}, {u"Isolate Hue", 4}, {u"Isolate Range", 24}, {u"Clarity", 30}, {u"Grain Amount", 14}, {u"Print Contrast", 44}, {u"Print Grain", 100}}},
    {103, u"Mono", u"Classic", u"Neutral black and white with a gentle print curve and no color cast.",
     {{u"Monochrome", 100}, {u"Print Contrast", 8}}},
    {105, u"Saturday Chaos", u"Cartoon", u"Boiling black outlines, flat loud color, and coarse printed dots.",
     {{u"Contrast", 18}, {u"Saturation", 146}, {u"Vibrance", 34}, {u"Posterize", 82}, {u"Ink", 82}, {u"Halftone", 24}, {u"Grain Amount", 8}, {u"Print Contrast", 22}, {u"Color Density", 24}, {u"Print Tone", 5}, {u"Print Grain", 100}}},
    {113, u"Thermal Party", u"Inferno", u"A full heat-map rainbow with pulsing-looking scan stripes.",
     {{u"Contrast", 26}, {u"Saturation", 164}, {u"Thermal", 100}, {u"Palette Hue", 308}, {u"Palette Spread", 100}, {u"Posterize", 34}, {u"Dither", 22}, {u"Scan Lines", 38}, {u"Print Contrast", 8}}},
    {114, u"Arcade Cabinet", u"Arcade", u"Chunky saturated pixels with CRT scan lines and black borders.",
     {{u"Contrast", 27}, {u"Saturation", 153}, {u"Vibrance", 24}, {u"Pixel Size", 12}, {u"Posterize", 88}, {u"Dither", 28}, {u"Scan Lines", 82}, {u"Vignette Amount", -44}, {u"Print Contrast", 28}, {u"Color Density", 24}, {u"Print Tone", -6}}},
    {120, u"Demoscene Chrome", u"Demoscene", u"Reflective silver, rainbow bands, checker energy, and hard highlights.",
     {{u"Contrast", 35}, {u"Saturation", 144}, {u"Solarize", 58}, {u"Thermal", 32}, {u"Palette Hue", 190}, {u"Palette Spread", 100}, {u"Posterize", 30}, {u"Plastic", 78}, {u"Halation Amount", 38}, {u"Print Contrast", 34}, {u"Color Density", 22}, {u"Print Tone", -14}}},
    {126, u"Photocopier Riot", u"Handmade", u"Harsh toner black and white with paper dots, streaks, and crushed edges.",
     {{u"Monochrome", 100}, {u"Contrast", 53}, {u"Shadows", -58}, {u"Posterize", 100}, {u"Halftone", 72}, {u"Ink", 100}, {u"Dither", 34}, {u"Grain Amount", 38}, {u"Print Contrast", 52}, {u"Print Tone", 8}, {u"Print Grain", 100}}},
    {146, u"Security Camera From Hell", u"Surreal", u"Crushed monochrome surveillance with scan lines, blocks, and hot highlights.",
     {{u"Monochrome", 100}, {u"Contrast", 44}, {u"Shadows", -48}, {u"Highlights", 24}, {u"Pixel Size", 4}, {u"Posterize", 76}, {u"Dither", 64}, {u"Scan Lines", 100}, {u"Solarize", 16}, {u"Grain Amount", 34}, {u"Print Contrast", 46}, {u"Print Tone", -10}, {u"Print Grain", 100}}},
    {170, u"Home Computer Color", u"Vintage", u"A limited pixel palette with faint scan lines, bloom, and modest channel separation.",
     {{u"Pixel Size", 6}, {u"Posterize", 24}, {u"Dither", 14}, {u"Scan Lines", 10}, {u"Saturation", 105}, {u"Temperature", -8}, {u"Aberration Red", 4}, {u"Aberration Blue", -4}, {u"Bloom", 4}, {u"Bloom Threshold", 82}, {u"Highlights", -10}, {u"Print Contrast", 16}, {u"Color Density", 12}, {u"Print Tone", -6}}},
};
// clang-format on

TEST(LookPresets, TheLooksGivenInFullAreExact) {
  const std::vector<LookPreset>& looks = LookPresets();
  for (const FullLook& full : kFullLooks) {
    const LookPreset& look = looks[static_cast<std::size_t>(full.index)];
    EXPECT_EQ(look.name, full.name) << full.index;
    EXPECT_EQ(look.category, full.category) << full.index;
    EXPECT_EQ(look.description, full.description) << full.index;
    ASSERT_EQ(look.overrides.size(), full.overrides.size()) << full.index;
    for (std::size_t i = 0; i < full.overrides.size(); ++i) {
      EXPECT_EQ(look.overrides[i].parameter, full.overrides[i].first) << full.index << ":" << i;
      EXPECT_EQ(look.overrides[i].value, full.overrides[i].second) << full.index << ":" << i;
    }
  }
}

}  // namespace
}  // namespace rhv::project
