// Small pictures of Cairo and Pango scenes compared with committed PNGs. RHV_UPDATE_GOLDENS=1
// writes the pictures instead of comparing them. A failure saves the actual, expected and
// difference pictures in the temporary folder and names them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ui/cairo/cairo_renderer.h"
#include "ui/images/image_codec.h"
#include "ui/theme/style.h"
#include "ui/theme/theme_presets.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

// Only the carried fonts: the system's configuration is replaced by an empty one before any
// font is looked up, so every machine draws the same glyphs.
const bool kPrivateFonts = [] {
  const std::string path = std::filesystem::temp_directory_path() /
                           ("rhv-golden-fonts-" + std::to_string(getpid()) + ".conf");
  std::ofstream(path) << "<?xml version=\"1.0\"?><fontconfig></fontconfig>\n";
  setenv("FONTCONFIG_FILE", path.c_str(), 1);
  return true;
}();

constexpr char kIcon[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M2 2h12v3H2z" fill="#000"/><circle cx="8" cy="11" r="3" stroke="#000" fill="none" stroke-width="1.5"/></svg>)";

struct Scene {
  const char* name;
  uint32_t width, height;
  float dpi;
  const char* theme;
  std::function<void(CairoRenderer&)> paint;
};

const std::vector<Scene>& Scenes() {
  static const std::vector<Scene> scenes = {
      {"label", 96, 24, 96, "default",
       [](CairoRenderer& r) {
         r.DrawText(u"Reelhaven", {4, 0, 88, 24}, CurrentStyle().text, 0, false, 0, 1, true, 0,
                    false, true);
       }},
      {"label_bold_centred", 96, 24, 96, "light",
       [](CairoRenderer& r) {
         r.DrawText(u"Export", {0, 0, 96, 24}, CurrentStyle().accent, 15, true, 1, 1, false, 0,
                    false, true);
       }},
      {"label_ellipsis", 64, 20, 96, "default",
       [](CairoRenderer& r) {
         r.DrawText(u"A very long clip name", {2, 0, 60, 20}, CurrentStyle().text, 12, false, 0, 1,
                    true, 0, false, true);
       }},
      {"paragraph", 80, 48, 96, "default",
       [](CairoRenderer& r) {
         r.DrawParagraph(u"Wrapped text runs over several lines here.", {2, 2, 76, 44},
                         CurrentStyle().textSecondary, 11, false, 0, 0, true);
       }},
      {"mono_digits", 96, 20, 96, "default",
       [](CairoRenderer& r) {
         r.DrawText(u"00:01:23;04", {2, 0, 92, 20}, CurrentStyle().text, 0, false, 2, 1, false,
                    kTextMono, false, true);
       }},
      {"retro_label", 96, 20, 96, "macintosh",
       [](CairoRenderer& r) {
         r.DrawText(u"File Edit", {2, 0, 92, 20}, CurrentStyle().text, 0, false, 0, 1, false, 0,
                    false, true);
       }},
      {"label_twice_dpi", 64, 20, 192, "default",
       [](CairoRenderer& r) {
         r.DrawText(u"Clip", {2, 0, 28, 10}, CurrentStyle().text, 8, false, 0, 1, false, 0, false,
                    true);
       }},
      {"rounded", 48, 32, 96, "default",
       [](CairoRenderer& r) {
         r.FillRoundedRect({4, 4, 40, 24}, 6, CurrentStyle().surface);
         r.DrawRoundedRect({4.5f, 4.5f, 39, 23}, 6, CurrentStyle().focusRing, 1.5f);
       }},
      {"dashes", 48, 24, 96, "default",
       [](CairoRenderer& r) {
         r.DrawDashedRect({2.5f, 2.5f, 43, 9}, CurrentStyle().text, 1, 3, 0);
         r.DrawLineEx({4, 18}, {44, 18}, CurrentStyle().accent, 3, 6, 0, true);
       }},
      {"glows", 64, 24, 96, "default",
       [](CairoRenderer& r) {
         r.FillGlow({0, 0, 64, 12}, {0, 0}, {64, 0}, CurrentStyle().accent, 1);
         r.FillRainbowGlow({0, 12, 64, 12}, {0, 12}, {64, 24}, 1);
       }},
      {"patterns", 48, 8, 96, "default",
       [](CairoRenderer& r) {
         for (uint32_t k = 0; k < 6; ++k) {
           r.FillPattern({k * 8.0f, 0, 8, 8}, k, CurrentStyle().text, CurrentStyle().surface, 1);
         }
       }},
      {"icon_scaled", 36, 36, 144, "default",
       [](CairoRenderer& r) {
         r.DrawIcon(kIcon, {2, 2, 20, 20}, CurrentStyle().accent);
       }},
      {"stacks", 48, 48, 96, "default",
       [](CairoRenderer& r) {
         r.DrawElevationShadow({10, 10, 28, 20}, 4, 2, CurrentStyle().shadow);
         r.PushOpacity(0.6f);
         r.PushTransform({0.8660254f, 0.5f, -0.5f, 0.8660254f, 24, 6});
         r.FillRect({0, 0, 16, 16}, CurrentStyle().error);
         r.PopTransform();
         r.PushClip({0, 30, 48, 10});
         r.FillCircle({24, 34}, 10, CurrentStyle().success);
         r.PopClip();
         r.PopOpacity();
       }},
      {"pixel_text", 64, 20, 96, "win31",
       [](CairoRenderer& r) {
         r.DrawText(u"Program", {2, 0, 60, 20}, CurrentStyle().text, 0, false, 0, 1, false, 0,
                    false, true);
       }},
  };
  return scenes;
}

std::filesystem::path GoldenPath(const char* name) {
  return std::filesystem::path(RHV_GOLDEN_DIR) / (std::string(name) + ".png");
}

DecodedImage Render(const Scene& scene) {
  SetTheme(scene.theme);
  CairoRenderer r;
  NativeSurface s;
  s.pixelWidth = scene.width;
  s.pixelHeight = scene.height;
  EXPECT_TRUE(r.Initialize(s, false));
  r.SetDpi(scene.dpi);
  EXPECT_TRUE(r.BeginFrame());
  r.Clear(CurrentStyle().background);
  scene.paint(r);
  FrameCapture capture;
  EXPECT_TRUE(r.Present(nullptr, &capture));
  SetTheme("default");
  return DecodedImage{std::move(capture.pixels), capture.width, capture.height};
}

class GoldenTest : public ::testing::TestWithParam<size_t> {};

TEST_P(GoldenTest, SceneMatchesItsPicture) {
  ASSERT_TRUE(kPrivateFonts);
  const Scene& scene = Scenes()[GetParam()];
  const DecodedImage actual = Render(scene);
  const auto path = GoldenPath(scene.name);
  const char* update = std::getenv("RHV_UPDATE_GOLDENS");
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(SavePngFile(path, actual.pixels.data(), static_cast<int32_t>(actual.width),
                            static_cast<int32_t>(actual.height), true));
    GTEST_SKIP() << "wrote " << path;
  }
  const DecodedImage expected = DecodeImage(path);
  ASSERT_EQ(expected.width, actual.width) << path;
  ASSERT_EQ(expected.height, actual.height) << path;
  size_t off = 0;
  std::vector<uint8_t> diff(actual.pixels.size(), 0);
  for (size_t i = 0; i < actual.pixels.size(); i += 4) {
    bool differs = false;
    for (size_t c = 0; c < 4; ++c) {
      differs |= std::abs(int(actual.pixels[i + c]) - int(expected.pixels[i + c])) > 2;
    }
    if (differs) {
      ++off;
      diff[i + 2] = diff[i + 3] = 255;
    }
  }
  const size_t pixels = actual.pixels.size() / 4;
  if (off * 1000 > pixels * 2) {
    const auto dir = std::filesystem::temp_directory_path() / "rhv-golden-failures";
    std::filesystem::create_directories(dir);
    const auto base = dir / scene.name;
    const int32_t w = static_cast<int32_t>(actual.width), h = static_cast<int32_t>(actual.height);
    SavePngFile(base.string() + "-actual.png", actual.pixels.data(), w, h, true);
    SavePngFile(base.string() + "-expected.png", expected.pixels.data(), w, h, true);
    SavePngFile(base.string() + "-diff.png", diff.data(), w, h, true);
    ADD_FAILURE() << scene.name << ": " << off << " of " << pixels << " pixels differ; pictures in "
                  << dir;
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, GoldenTest, ::testing::Range<size_t>(0, Scenes().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(Scenes()[info.param].name);
                         });

}  // namespace
}  // namespace crl::ui
