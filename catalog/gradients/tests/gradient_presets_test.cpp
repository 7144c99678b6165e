#include "catalog/gradients/gradient_presets.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalog/gradients/gradient_model.h"
#include "catalog/gradients/ready_made_gradients.h"
#include "catalog/gradients/tests/gradient_test_checks.h"
#include "platform/testing/temp_folder.h"

namespace rhv::project {
namespace {

using crl::color::GradientStopInterpolation;
using crl::platform::Json;
using crl::platform::testing::ReadText;
using crl::platform::testing::TempFolder;
using crl::platform::testing::WriteText;

struct PresetRow {
  std::u16string name;
  std::array<double, 3> start, end;
  double startAlpha, endAlpha;
};

// The built-in list as the catalogue gives it, value by value.
const PresetRow kRows[] = {
    {u"Black Fade", {0, 0, 0}, {0, 0, 0}, 100, 0},
    {u"White Fade", {1, 1, 1}, {1, 1, 1}, 100, 0},
    {u"Warm Wash", {1, 0.62, 0.28}, {1, 0.62, 0.28}, 100, 0},
    {u"Cool Wash", {0.32, 0.55, 0.95}, {0.32, 0.55, 0.95}, 100, 0},
    {u"Sky Graduated", {0.12, 0.34, 0.72}, {0.12, 0.34, 0.72}, 85, 0},
    {u"Duotone Blue Gold", {0.05, 0.11, 0.32}, {0.98, 0.8, 0.35}, 100, 100},
    {u"Duotone Teal Orange", {0.04, 0.24, 0.28}, {0.98, 0.55, 0.22}, 100, 100},
    {u"Duotone Sepia", {0.16, 0.1, 0.06}, {0.96, 0.88, 0.72}, 100, 100},
    {u"Rose Edge", {0.98, 0.42, 0.62}, {0.8, 0.72, 0.98}, 100, 35},
    {u"Cool Edge", {0.25, 0.85, 0.96}, {0.55, 0.62, 1}, 100, 35},
    {u"Ember Edge", {1, 0.72, 0.28}, {0.92, 0.22, 0.18}, 100, 35},
    {u"Mono Edge", {0.97, 0.97, 0.98}, {0.72, 0.74, 0.8}, 100, 35},
};

TEST(BuiltinGradientPresets, TwelvePresetsValueByValue) {
  const std::vector<GradientPreset>& presets = BuiltinGradientPresets();
  ASSERT_EQ(presets.size(), 12u);
  ASSERT_EQ(std::size(kRows), presets.size());
  std::set<std::u16string> names;
  int skewed = 0;
  for (std::size_t i = 0; i < presets.size(); ++i) {
    const GradientPreset& p = presets[i];
    const PresetRow& row = kRows[i];
    const std::string what(row.name.begin(), row.name.end());
    const bool sky = row.name == u"Sky Graduated";
    EXPECT_EQ(p.name, row.name) << i;
    EXPECT_FALSE(p.name.empty());
    EXPECT_TRUE(p.builtIn) << what;
    names.insert(p.name);
    const Gradient& g = p.gradient;
    EXPECT_EQ(g.shape, GradientShape::Linear) << what;
    EXPECT_EQ(g.repeat, GradientRepeat::Clamp) << what;
    EXPECT_EQ(g.space, GradientColorSpace::Oklab) << what;
    EXPECT_FALSE(g.reverse) << what;
    EXPECT_TRUE(g.dither) << what;
    ExpectConstant(g.angle, sky ? 90 : 0, what);
    ExpectConstant(g.scale, sky ? 140 : 100, what);
    ExpectConstant(g.centerX, 50, what);
    ExpectConstant(g.centerY, 50, what);
    ExpectConstant(g.aspect, 100, what);
    if (g.angle.constant != 0 || g.scale.constant != 100) ++skewed;
    EXPECT_EQ(g.StopIds(), (std::vector<std::uint64_t>{1, 2, 3, 4})) << what;
    ASSERT_EQ(g.colorStops.size(), 2u);
    ASSERT_EQ(g.opacityStops.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
      const GradientColorStop& stop = g.colorStops[s];
      const std::array<double, 3>& rgb = s == 0 ? row.start : row.end;
      ExpectConstant(stop.offset, s == 0 ? 0 : 100, what);
      ExpectConstant(stop.red, rgb[0], what);
      ExpectConstant(stop.green, rgb[1], what);
      ExpectConstant(stop.blue, rgb[2], what);
      ExpectConstant(stop.midpoint, 50, what);
      for (double channel : rgb) {
        EXPECT_GE(channel, 0) << what;
        EXPECT_LE(channel, 1) << what;
      }
      EXPECT_EQ(stop.interpolation, sky && s == 0 ? GradientStopInterpolation::Smooth
                                                  : GradientStopInterpolation::Linear)
          << what;
    }
    for (std::size_t s = 0; s < 2; ++s) {
      const GradientOpacityStop& stop = g.opacityStops[s];
      const double alpha = s == 0 ? row.startAlpha : row.endAlpha;
      ExpectConstant(stop.offset, s == 0 ? 0 : 100, what);
      ExpectConstant(stop.alpha, alpha, what);
      ExpectConstant(stop.midpoint, 50, what);
      EXPECT_GE(alpha, 0) << what;
      EXPECT_LE(alpha, 100) << what;
      EXPECT_EQ(stop.interpolation, sky && s == 0 ? GradientStopInterpolation::Smooth
                                                  : GradientStopInterpolation::Linear)
          << what;
    }
  }
  EXPECT_EQ(names.size(), presets.size());
  EXPECT_EQ(skewed, 1);
}

TEST(BuiltinGradientPresets, RowsAreBuiltByTheirBuilders) {
  const std::vector<GradientPreset>& presets = BuiltinGradientPresets();
  for (std::size_t i : {0u, 1u, 2u, 3u}) {
    const PresetRow& r = kRows[i];
    EXPECT_EQ(SampleGradient(presets[i].gradient, 0),
              SampleGradient(MakeFadeGradient(r.start[0], r.start[1], r.start[2]), 0));
  }
  for (std::size_t i : {5u, 6u, 7u}) {
    const PresetRow& r = kRows[i];
    EXPECT_EQ(SampleGradient(presets[i].gradient, 0),
              SampleGradient(MakeDuotoneGradient(r.start[0], r.start[1], r.start[2], r.end[0],
                                                 r.end[1], r.end[2]),
                             0));
  }
  for (std::size_t i : {8u, 9u, 10u, 11u}) {
    const PresetRow& r = kRows[i];
    EXPECT_EQ(
        SampleGradient(presets[i].gradient, 0),
        SampleGradient(
            MakeEdgeGradient(r.start[0], r.start[1], r.start[2], r.end[0], r.end[1], r.end[2]), 0));
  }
  // The list is made once and handed out by reference.
  EXPECT_EQ(&BuiltinGradientPresets(), &presets);
}

TEST(BuiltinGradientPresets, ConcurrentFirstCallsSeeOneList) {
  std::array<const std::vector<GradientPreset>*, 4> seen{};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &BuiltinGradientPresets(); });
  for (std::thread& t : threads)
    t.join();
  for (const auto* list : seen) {
    EXPECT_EQ(list, seen[0]);
    EXPECT_EQ(list->size(), 12u);
  }
}

TEST(GradientPresetBuilders, DuotoneAndEdge) {
  const Gradient duotone = MakeDuotoneGradient(0.1, 0.2, 0.3, 0.4, 0.5, 0.6);
  const Gradient solid = MakeSolidGradient(0.1, 0.2, 0.3);
  EXPECT_EQ(duotone.colorStops[0].red, solid.colorStops[0].red);
  EXPECT_EQ(duotone.colorStops[1].red.constant, 0.4);
  EXPECT_EQ(duotone.colorStops[1].green.constant, 0.5);
  EXPECT_EQ(duotone.colorStops[1].blue.constant, 0.6);
  EXPECT_EQ(duotone.opacityStops[1].alpha.constant, 100);
  const Gradient edge = MakeEdgeGradient(0.1, 0.2, 0.3, 0.4, 0.5, 0.6);
  EXPECT_EQ(edge.opacityStops[1].id, 4u);
  EXPECT_EQ(edge.opacityStops[1].alpha.constant, 35);
  EXPECT_EQ(edge.opacityStops[0].alpha.constant, 100);
  EXPECT_EQ(SampleGradient(edge, 0).colorStops, SampleGradient(duotone, 0).colorStops);
}

// --- The presets file -----------------------------------------------------------------------

const std::string kGradient =
    "{\"shape\":\"radial\",\"angle\":{},\"centerX\":{},\"centerY\":{},\"scale\":{},"
    "\"aspect\":{},\"colorStops\":[{\"id\":1,\"offset\":{},\"red\":{\"constant\":1},"
    "\"green\":{},\"blue\":{},\"midpoint\":{}}],\"opacityStops\":[]}";
const std::string kBadGradient =
    "{\"angle\":{},\"centerX\":{},\"centerY\":{},\"scale\":{},\"aspect\":{},"
    "\"colorStops\":{},\"opacityStops\":[]}";

std::string PresetsFile(int version, const std::string& presets) {
  return "{\"version\":" + std::to_string(version) + ",\"presets\":" + presets + "}";
}

std::string Preset(const std::string& name, const std::string& gradient = kGradient) {
  return "{\"name\":" + name + ",\"gradient\":" + gradient + "}";
}

class GradientPresetStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return folder_ / "gradient-presets.json"; }
  std::filesystem::path Backup() const { return folder_ / "gradient-presets.json.bak"; }
  std::filesystem::path Unreadable() const { return folder_ / "gradient-presets.json.unreadable"; }

  TempFolder folder_{"rhv-gradient-presets"};
};

TEST_F(GradientPresetStoreTest, EmptyPathReadsNothingAndEmptiesTheList) {
  GradientPresetStore store;
  EXPECT_TRUE(store.path.empty());
  EXPECT_TRUE(store.presets.empty());
  store.presets.push_back({u"Left over", MakeBlackFadeGradient(), false});
  const GradientPresetLoad load = store.Reload();
  EXPECT_EQ(load.status, 0);
  EXPECT_EQ(load.skipped, 0);
  EXPECT_TRUE(store.presets.empty());
}

TEST_F(GradientPresetStoreTest, MissingFileReadsNothing) {
  ASSERT_FALSE(folder_.path().empty());
  GradientPresetStore store(File());
  store.presets.push_back({u"Left over", MakeBlackFadeGradient(), false});
  const GradientPresetLoad load = store.Reload();
  EXPECT_EQ(load.status, 0);
  EXPECT_EQ(load.skipped, 0);
  EXPECT_TRUE(store.presets.empty());
}

TEST_F(GradientPresetStoreTest, ReadsPresetsInFileOrderNextToTheBuiltInNames) {
  ASSERT_FALSE(folder_.path().empty());
  WriteText(File(), PresetsFile(1, "[" + Preset("\"Black Fade\"") + "," +
                                       Preset("\"Caf\\u00e9 \\ud83c\\udf05\"") + "," +
                                       Preset("\"Black Fade\"") + "],\"other\":3"));
  GradientPresetStore store(File());
  const GradientPresetLoad load = store.Reload();
  EXPECT_EQ(load.status, 1);
  EXPECT_EQ(load.skipped, 0);
  ASSERT_EQ(store.presets.size(), 3u);
  EXPECT_EQ(store.presets[0].name, u"Black Fade");
  EXPECT_FALSE(store.presets[0].builtIn);
  EXPECT_EQ(store.presets[0].gradient.shape, GradientShape::Radial);
  EXPECT_EQ(store.presets[1].name, u"Caf\u00e9 \U0001F305");
  EXPECT_EQ(store.presets[2].name, u"Black Fade");
  EXPECT_EQ(BuiltinGradientPresets()[0].name, u"Black Fade");
  EXPECT_TRUE(BuiltinGradientPresets()[0].builtIn);

  // A second reload replaces the list rather than adding to it.
  EXPECT_EQ(store.Reload().status, 1);
  EXPECT_EQ(store.presets.size(), 3u);
}

TEST_F(GradientPresetStoreTest, BadElementsAreSkippedAndCounted) {
  ASSERT_FALSE(folder_.path().empty());
  struct Case {
    std::string presets;
    std::size_t kept;
    std::int32_t skipped;
  };
  const Case cases[] = {
      {"[" + Preset("\"First\"") + "," + Preset("\"\"") + "," + Preset("\"Third\"", kBadGradient) +
           "]",
       1, 2},
      {"{\"a\":" + Preset("\"In an object\"") + "}", 0, 0},
      {"\"not a list\"", 0, 0},
      {"[]", 0, 0},
      {"[1, null, [], {}, " + Preset("7") + "," + Preset("null") + "," +
           Preset("\"No gradient\"", "[]") + "," + Preset("\"Fine\"") + "]",
       1, 7},
      {"[{\"gradient\":" + kGradient + "}," + Preset("\"Last\"") + "]", 1, 1},
  };
  for (const Case& c : cases) {
    WriteText(File(), PresetsFile(1, c.presets));
    GradientPresetStore store(File());
    const GradientPresetLoad load = store.Reload();
    EXPECT_EQ(load.status, 1) << c.presets;
    EXPECT_EQ(load.skipped, c.skipped) << c.presets;
    EXPECT_EQ(store.presets.size(), c.kept) << c.presets;
  }
  // A file of version 1 without a "presets" member at all.
  WriteText(File(), "{\"version\":1}");
  GradientPresetStore store(File());
  const GradientPresetLoad load = store.Reload();
  EXPECT_EQ(load.status, 1);
  EXPECT_EQ(load.skipped, 0);
  EXPECT_TRUE(store.presets.empty());
}

TEST_F(GradientPresetStoreTest, VersionDecidesWhetherTheFileIsUsable) {
  ASSERT_FALSE(folder_.path().empty());
  struct Case {
    std::string text;
    std::int32_t status;
  };
  const std::string list = "[" + Preset("\"One\"") + "]";
  const Case cases[] = {
      {PresetsFile(1, list), 1},
      {"{\"version\":1.2,\"presets\":" + list + "}", 1},
      {PresetsFile(2, list), 3},
      {PresetsFile(0, list), 3},
      {"{\"version\":\"1\",\"presets\":" + list + "}", 3},
      {"{\"presets\":" + list + "}", 3},
      {"[" + PresetsFile(1, list) + "]", 3},
      {"1", 3},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(Unreadable());
    WriteText(File(), c.text);
    GradientPresetStore store(File());
    store.presets.push_back({u"Left over", MakeBlackFadeGradient(), false});
    const GradientPresetLoad load = store.Reload();
    EXPECT_EQ(load.status, c.status) << c.text;
    EXPECT_EQ(load.skipped, 0) << c.text;
    EXPECT_EQ(store.presets.size(), c.status == 1 ? 1u : 0u) << c.text;
    if (c.status == 3) {
      EXPECT_EQ(ReadText(Unreadable()), c.text) << c.text;
    }
  }
}

TEST_F(GradientPresetStoreTest, UnusableFileFallsBackToItsBackup) {
  ASSERT_FALSE(folder_.path().empty());
  const std::string unusable = PresetsFile(2, "[" + Preset("\"Newer\"") + "]");
  WriteText(File(), unusable);
  WriteText(Backup(), PresetsFile(1, "[" + Preset("\"From backup\"") + "," + Preset("\"\"") + "]"));
  GradientPresetStore store(File());
  const GradientPresetLoad load = store.Reload();
  EXPECT_EQ(load.status, 2);
  EXPECT_EQ(load.skipped, 1);
  ASSERT_EQ(store.presets.size(), 1u);
  EXPECT_EQ(store.presets[0].name, u"From backup");
  EXPECT_EQ(ReadText(Unreadable()), unusable);
}

TEST_F(GradientPresetStoreTest, UnusableFileWithoutBackupKeepsACopyBesideIt) {
  ASSERT_FALSE(folder_.path().empty());
  const std::string unusable = PresetsFile(2, "[" + Preset("\"Newer\"") + "]");
  WriteText(File(), unusable);
  GradientPresetStore store(File());
  const GradientPresetLoad load = store.Reload();
  EXPECT_EQ(load.status, 3);
  EXPECT_EQ(load.skipped, 0);
  EXPECT_TRUE(store.presets.empty());
  EXPECT_EQ(ReadText(Unreadable()), unusable);
}

TEST_F(GradientPresetStoreTest, TruncatedAndGarbageFilesAreUnusable) {
  ASSERT_FALSE(folder_.path().empty());
  const std::string good = PresetsFile(1, "[" + Preset("\"One\"") + "," + Preset("\"Two\"") + "]");
  std::string garbage;
  for (int i = 0; i < 4096; ++i)
    garbage.push_back(static_cast<char>((i * 131 + 7) % 256));
  const std::string texts[] = {
      good.substr(0, good.size() / 2), good.substr(0, good.size() - 1), garbage,
      std::string("\xEF\xBB\xBF", 3),  std::string("\0\0\0\0", 4),      "{\"version\":1,",
      std::string(300, '['),
  };
  for (const std::string& text : texts) {
    std::filesystem::remove(Unreadable());
    WriteText(File(), text);
    GradientPresetStore store(File());
    const GradientPresetLoad load = store.Reload();
    EXPECT_EQ(load.status, 3);
    EXPECT_TRUE(store.presets.empty());
  }
}

// Every prefix of a good document, parsed in memory: each one that parses gives presets that
// are all valid, and nothing crashes.
TEST(AppendGradientPresets, EveryPrefixOfAGoodDocument) {
  const std::string good =
      PresetsFile(1, "[" + Preset("\"One\"") + "," + Preset("\"Two\"", kBadGradient) + "," +
                         Preset("\"Three\"") + "]");
  Json whole;
  ASSERT_TRUE(Json::Parse(good, &whole));
  std::vector<GradientPreset> all;
  EXPECT_EQ(AppendGradientPresets(whole, all), 1);
  EXPECT_EQ(all.size(), 2u);
  for (std::size_t length = 0; length <= good.size(); ++length) {
    Json document;
    if (!Json::Parse(std::string_view(good).substr(0, length), &document)) continue;
    std::vector<GradientPreset> presets;
    const std::int32_t skipped = AppendGradientPresets(document, presets);
    EXPECT_GE(skipped, 0);
    for (const GradientPreset& preset : presets) {
      EXPECT_FALSE(preset.name.empty());
      EXPECT_FALSE(preset.builtIn);
    }
  }
}

TEST(AppendGradientPresets, AppendsAfterWhatTheListHolds) {
  std::vector<GradientPreset> presets{{u"Kept", MakeBlackFadeGradient(), false}};
  Json document;
  ASSERT_TRUE(Json::Parse(PresetsFile(1, "[" + Preset("\"New\"") + "]"), &document));
  EXPECT_EQ(AppendGradientPresets(document, presets), 0);
  ASSERT_EQ(presets.size(), 2u);
  EXPECT_EQ(presets[0].name, u"Kept");
  EXPECT_EQ(presets[1].name, u"New");
}

}  // namespace
}  // namespace rhv::project
