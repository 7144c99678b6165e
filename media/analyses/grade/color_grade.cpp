#include "media/analyses/grade/color_grade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "media/analyses/grade/grade_math.h"

namespace rhv::gfx {
namespace {

// Slots of the parameters the pass reads.
enum Slot : std::size_t {
  kBasic = 0,
  kExposure = 1,
  kTemperature = 2,
  kTint = 3,
  kSaturation = 4,
  kVibrance = 5,
  kTone = 6,
  kContrast = 7,
  kPivot = 8,
  kFade = 9,
  kShadows = 10,
  kHighlights = 11,
  kShoulderStart = 12,
  kShoulder = 13,
  kWheels = 14,
  kShadowHue = 15,
  kShadowStrength = 16,
  kShadowLuma = 17,
  kMidtoneHue = 18,
  kMidtoneStrength = 19,
  kMidtoneLuma = 20,
  kHighlightHue = 21,
  kHighlightStrength = 22,
  kHighlightLuma = 23,
  kColor = 24,
  kHueShift = 25,
  kSkinProtect = 26,
  kSplitShadowHue = 27,
  kSplitShadow = 28,
  kSplitHighlightHue = 29,
  kSplitHighlight = 30,
  kSplitBalance = 31,
  kGradient = 32,
  kGradientTopHue = 33,
  kGradientTop = 34,
  kGradientBottomHue = 35,
  kGradientBottom = 36,
  kGradientCenter = 37,
  kGradientSoftness = 38,
  kMono = 39,
  kMonochrome = 40,
  kRedWeight = 41,
  kGreenWeight = 42,
  kBlueWeight = 43,
  kFilm = 44,
  kFilmCurve = 45,
  kCrossProcess = 46,
  kBleachBypass = 47,
  kLens = 48,
  kAberrationRed = 49,
  kAberrationBlue = 50,
  kDiffusion = 51,
  kDiffusionSize = 52,
  kDiffusionThreshold = 53,
  kClarity = 54,
  kHalation = 55,
  kHalationAmount = 56,
  kHalationSize = 57,
  kHalationThreshold = 58,
  kVignette = 59,
  kVignetteAmount = 60,
  kVignetteSize = 61,
  kVignetteSoftness = 62,
  kVignetteRoundness = 63,
  kVignetteHighlights = 64,
  kGrain = 65,
  kGrainAmount = 66,
  kGrainSize = 67,
  kGrainShadows = 68,
  kGrainMidtones = 69,
  kGrainHighlights = 70,
  kGrainChroma = 71,
  kAge = 72,
  kIntensity = 75,
  kCreative = 76,
  kPixelSize = 77,
  kPosterize = 78,
  kDither = 79,
  kHalftone = 80,
  kInk = 81,
  kScanLines = 82,
  kSolarize = 83,
  kThermal = 84,
  kPaletteHue = 85,
  kPaletteSpread = 86,
  kPlastic = 87,
  kFrameRandom = 88,
  kFrameMilliseconds = 89,
  kPrintGrain = 91,
  kSoften = 96,
  kSoftenRadius = 97,
  kSoftenDetail = 98,
  kSoftenSkin = 99,
  kSqueeze = 100,
  kDistortion = 101,
  kDust = 102,
  kScratches = 103,
  kAgeSeed = 104,
  kBloom = 105,
  kBloomSize = 106,
  kBloomThreshold = 107,
  kBloomTint = 108,
  kBloomColor = 109,
  kStreaks = 110,
  kStreakAmount = 111,
  kStreakLength = 112,
  kStreakAngle = 113,
  kStreakThreshold = 114,
  kStreakTint = 115,
  kStreakArms = 116,
  kFocus = 117,
  kFocusAmount = 118,
  kFocusPosition = 119,
  kFocusWidth = 120,
  kFocusAngle = 121,
  kIsolateHue = 122,
  kIsolateRange = 123,
  kPrintContrast = 124,
  kColorDensity = 125,
  kPrintTone = 126,
  kSoftenFalloff = 127,
};

constexpr GradeRgb kWhite{1.0F, 1.0F, 1.0F};

template <typename F>
GradeRgb PerChannel(const GradeRgb& c, F f) {
  return {f(c.r, 0), f(c.g, 1), f(c.b, 2)};
}
float Channel(const GradeRgb& c, int i) {
  return i == 0 ? c.r : (i == 1 ? c.g : c.b);
}

struct StreakTap {
  float weight = 0.0F;
  float du = 0.0F;
  float dv = 0.0F;
  std::size_t level = 2;
};

// Switches, flags and constants of one evaluation, worked out once per image.
struct GradeSetup {
  explicit GradeSetup(const ColorGradeParameters& params, const RgbFloatImage& image,
                      bool hasPyramid)
      : p(params) {
    const auto on = [&](std::size_t s) { return p[s] > 0.5F; };
    width = static_cast<float>(image.width);
    height = static_cast<float>(image.height);
    widthAtLeast1 = std::max(width, 1.0F);
    heightAtLeast1 = std::max(height, 1.0F);
    aspect = std::max(width / heightAtLeast1, 0.0001F);
    lens = on(kLens);
    creative = on(kCreative);
    geometry = lens && (p[kSqueeze] != 0.0F || p[kDistortion] != 0.0F);
    pixelate = creative && p[kPixelSize] >= 1.0F;
    aberration = lens && (p[kAberrationRed] != 0.0F || p[kAberrationBlue] != 0.0F);
    neighbours = creative && (p[kInk] > 0.0F || p[kPlastic] > 0.0F);
    sourceCopy = geometry || aberration || pixelate || neighbours;
    pyramid = hasPyramid;
    focus = on(kFocus) && p[kFocusAmount] > 0.0F && pyramid;
    soften = lens && p[kSoften] > 0.0F && pyramid;
    diffusion = lens && p[kDiffusion] > 0.0F && pyramid;
    bloom = on(kHalation) && p[kBloom] > 0.0F && pyramid;
    streaks = on(kStreaks) && p[kStreakAmount] > 0.0F && pyramid;
    halation = on(kHalation) && p[kHalationAmount] > 0.0F && pyramid;
    clarity = lens && pyramid && p[kClarity] != 0.0F;

    const bool basic = on(kBasic);
    whiteBalance = basic && (p[kTemperature] != 0.0F || p[kTint] != 0.0F);
    exposure = basic && p[kExposure] != 0.0F;
    tone = on(kTone) && (p[kContrast] != 0.0F || p[kFade] > 0.0F || p[kShadows] != 0.0F ||
                         p[kHighlights] != 0.0F || p[kShoulder] > 0.0F);
    wheels = on(kWheels) && (p[kShadowStrength] != 0.0F || p[kShadowLuma] != 0.0F ||
                             p[kMidtoneStrength] != 0.0F || p[kMidtoneLuma] != 0.0F ||
                             p[kHighlightStrength] != 0.0F || p[kHighlightLuma] != 0.0F);
    color =
        on(kColor) && (p[kHueShift] != 0.0F || p[kSplitShadow] > 0.0F || p[kSplitHighlight] > 0.0F);
    saturation = basic && !(p[kSaturation] == 100.0F && p[kVibrance] == 0.0F);
    film =
        on(kFilm) && (p[kFilmCurve] > 0.0F || p[kCrossProcess] > 0.0F || p[kBleachBypass] > 0.0F);
    print = on(kFilm) &&
            (p[kPrintContrast] != 0.0F || p[kColorDensity] != 0.0F || p[kPrintTone] != 0.0F);
    mono = on(kMono) && p[kMonochrome] > 0.0F;
    isolate = on(kColor) && p[kIsolateRange] > 0.0F;
    log = tone || wheels || color || saturation || film || mono;
    skin = on(kColor) && p[kSkinProtect] > 0.0F && (wheels || color);
    gradient = on(kGradient) && (Pct01(p[kGradientTop]) > 0.0F || Pct01(p[kGradientBottom]) > 0.0F);
    vignette = on(kVignette) && p[kVignetteAmount] != 0.0F;
    grain = on(kGrain) && Pct01(p[kGrainAmount]) > 0.0F;
    age = on(kAge) && (p[kDust] > 0.0F || p[kScratches] > 0.0F);

    const auto wheel = [](float hue) {
      const GradeRgb c = HueColor(hue);
      return GradeRgb{2.0F * (c.r - 0.5F), 2.0F * (c.g - 0.5F), 2.0F * (c.b - 0.5F)};
    };
    shadowWheel = wheel(p[kShadowHue]);
    midtoneWheel = wheel(p[kMidtoneHue]);
    highlightWheel = wheel(p[kHighlightHue]);
    {
      const float t = p[kTint] / 100.0F;
      const float k = p[kTemperature] / 100.0F * 0.3F;
      GradeRgb gains{std::max(1.0F + k + 0.1F * t, 0.01F), std::max(1.0F - 0.2F * t, 0.01F),
                     std::max(1.0F - k + 0.1F * t, 0.01F)};
      balanceGains = Scale(gains, 1.0F / std::max(Luma(gains), 0.0001F));
    }
    exposureGain = std::exp2(p[kExposure]);
    if (streaks) BuildStreaks();
  }

  void BuildStreaks() {
    arms = static_cast<int>(std::clamp(std::floor(p[kStreakArms] + 0.5F), 1.0F, 4.0F));
    const float length = (0.4F * Pct01(p[kStreakLength]) + 0.03F) * widthAtLeast1;
    struct Tap {
      float weight;
      float distance;
      std::size_t level;
    };
    std::array<Tap, 20> taps{};
    float total = 0.0F;
    for (int k = 1; k <= 20; ++k) {
      const float tk = static_cast<float>(k) / 20.0F;
      const float tp = static_cast<float>(k - 1) / 20.0F;
      const float step = tk * tk - tp * tp;
      const float spacing = step * length;
      const std::size_t level = spacing > 64.0F   ? 6
                                : spacing > 32.0F ? 5
                                : spacing > 16.0F ? 4
                                : spacing > 8.0F  ? 3
                                                  : 2;
      taps[static_cast<std::size_t>(k - 1)] = {std::exp2(-4.2F * tk * tk) * step, tk * tk * length,
                                               level};
      total += taps[static_cast<std::size_t>(k - 1)].weight;
    }
    const float norm = 1.0F / std::max(2.0F * total, 0.0001F);
    streakTaps.clear();
    for (int i = 0; i < arms; ++i) {
      const float angle =
          (static_cast<float>(i) * 180.0F / static_cast<float>(arms) + p[kStreakAngle]) *
          std::numbers::pi_v<float> / 180.0F;
      for (const Tap& tap : taps) {
        streakTaps.push_back({tap.weight * norm, std::cos(angle) * tap.distance / widthAtLeast1,
                              std::sin(angle) * tap.distance / heightAtLeast1, tap.level});
      }
    }
  }

  const ColorGradeParameters& p;
  float width = 0, height = 0, widthAtLeast1 = 1, heightAtLeast1 = 1, aspect = 1;
  bool lens = false, creative = false, geometry = false, pixelate = false, aberration = false;
  bool neighbours = false, sourceCopy = false, pyramid = false, focus = false, soften = false;
  bool diffusion = false, bloom = false, streaks = false, halation = false, clarity = false;
  bool whiteBalance = false, exposure = false, tone = false, wheels = false, color = false;
  bool saturation = false, film = false, print = false, mono = false, isolate = false;
  bool log = false, skin = false, gradient = false, vignette = false, grain = false, age = false;
  GradeRgb shadowWheel, midtoneWheel, highlightWheel, balanceGains;
  float exposureGain = 1.0F;
  int arms = 1;
  std::vector<StreakTap> streakTaps;
};

// Steps 1 to 7: the pixel's starting colour from the source copy, then the blur-based looks.
// `base` receives the level-0 sample that clarity compares against.
GradeRgb SpatialStages(const GradeSetup& s, const RgbFloatImage* copy, const GradePyramid& pyramid,
                       const GradeRgb& original, float u, float v, GradeRgb& neighbour,
                       GradeRgb& base) {
  const auto& p = s.p;
  const float uc = u - 0.5F;
  const float vc = v - 0.5F;
  GradeRgb colour = original;
  float su = u;
  float sv = v;
  neighbour = {};
  if (copy != nullptr) {
    if (s.geometry) {
      const float r2 = (s.aspect * s.aspect * uc * uc + vc * vc) /
                       std::max(s.aspect * s.aspect * 0.25F + 0.25F, 0.0001F);
      const float f = 1.0F + r2 * (p[kDistortion] / 100.0F) * 0.12F;
      sv = vc * f + 0.5F;
      const float twice = 2.0F * uc;
      su = uc * f * (1.0F - (0.15F * twice * twice + 0.15F) * p[kSqueeze] / 100.0F) + 0.5F;
    }
    if (s.pixelate) {
      const float cell = std::max(std::floor(p[kPixelSize] + 0.5F), 1.0F);
      const auto snap = [&](float t, float side) {
        const float pos = std::max(t * side - 0.5F, 0.0F);
        float n = std::floor(pos / cell);
        if (pos >= cell * (n + 1.0F)) n += 1.0F;
        return Clamp01((cell * n + std::floor(cell * 0.5F) + 0.5F) / side);
      };
      su = snap(su, s.width);
      sv = snap(sv, s.height);
    }
    colour.g = SampleBilinear(*copy, su, sv).g;
    const float ar = s.lens ? p[kAberrationRed] / 100.0F * 0.04F : 0.0F;
    const float ab = s.lens ? p[kAberrationBlue] / 100.0F * 0.04F : 0.0F;
    colour.r = SampleBilinear(*copy, su + (su - 0.5F) * ar, sv + (sv - 0.5F) * ar).r;
    colour.b = SampleBilinear(*copy, su + (su - 0.5F) * ab, sv + (sv - 0.5F) * ab).b;
    if (s.neighbours) {
      neighbour = Scale(Add(Add(SampleBilinear(*copy, su, sv - 1.0F / s.height),
                                SampleBilinear(*copy, su, sv + 1.0F / s.height)),
                            Add(SampleBilinear(*copy, su - 1.0F / s.width, sv),
                                SampleBilinear(*copy, su + 1.0F / s.width, sv))),
                        0.25F);
    }
  }
  if (s.focus) {
    const float a = p[kFocusAngle] * std::numbers::pi_v<float> / 180.0F;
    const float fs = -std::sin(a);
    const float fc = std::cos(a);
    const float extent = std::fabs(fs) * s.aspect * 0.5F + std::fabs(fc) * 0.5F;
    const float centre = (2.0F * Pct01(p[kFocusPosition]) - 1.0F) * extent;
    const float half = std::max(Pct01(p[kFocusWidth]) * extent, 0.004F);
    const float outer = extent * 0.08F + 2.15F * half;
    const float d = std::fabs(uc * s.aspect * fs + vc * fc - centre);
    const float t = outer == half ? 0.0F : Clamp01((d - half) / (outer - half));
    const float b = Smooth(t) * Pct01(p[kFocusAmount]);
    if (b > 0.0F) {
      const float q = Clamp01(b * 0.5F);
      GradeRgb sum;
      float weights = 0.0F;
      for (std::size_t level = 0; level < 7; ++level) {
        const float w = Clamp01(1.0F - std::fabs(6.0F * q - static_cast<float>(level)));
        if (w <= 0.0F) continue;
        sum = Add(sum, Scale(SampleBilinear(pyramid[level], su, sv), w));
        weights += w;
      }
      colour = Mix(colour, Scale(sum, 1.0F / std::max(weights, 0.0001F)), b);
    }
  }
  if (s.soften) {
    const GradeRgb blurred = SamplePyramidBlend(pyramid, p[kSoftenRadius], su, sv);
    const float skin =
        p[kSoftenSkin] <= 0.0F ? 1.0F : MixF(1.0F, SkinToneWeight(original), Pct01(p[kSoftenSkin]));
    const float r = Clamp01(((2 * uc) * (2 * uc) + (2 * vc) * (2 * vc) - 0.08F) / 1.12F);
    const float fall = MixF(1.0F, Smooth(r), Pct01(p[kSoftenFalloff]));
    const float k = fall * skin * Pct01(p[kSoften]);
    const float detail = Pct01(p[kSoftenDetail]);
    colour = Mix(colour, Add(blurred, Scale(Add(colour, Scale(blurred, -1.0F)), detail)), k);
  }
  if (!s.pyramid) return colour;
  base = SampleBilinear(pyramid[0], su, sv);
  if (s.diffusion) {
    const float g = Pct01(p[kDiffusion]);
    const float threshold = Pct01(p[kDiffusionThreshold]);
    const GradeRgb blurred = SamplePyramidBlend(pyramid, p[kDiffusionSize], su, sv);
    colour = PerChannel(colour, [&](float c, int i) {
      const float hi = std::max(Channel(blurred, i) - threshold, 0.0F);
      return c + (hi - c) * 0.5F * g + 0.35F * g * hi;
    });
  }
  if (s.bloom) {
    const float size = Pct01(p[kBloomSize]);
    GradeRgb sum;
    float weights = 0.0F;
    for (std::size_t level = 0; level < 7; ++level) {
      const float l = static_cast<float>(level);
      const float w = l <= 6.0F * size ? 1.0F : Clamp01(1.0F - (l - 6.0F * size) * 1.6F);
      if (w <= 0.0F) continue;
      sum = Add(sum, Scale(SampleBilinear(pyramid[level], su, sv), w));
      weights += w;
    }
    const GradeRgb avg = Scale(sum, 1.0F / std::max(weights, 0.0001F));
    const float threshold = Pct01(p[kBloomThreshold]);
    const GradeRgb tint = Mix(kWhite, HueColor(p[kBloomTint]), Pct01(p[kBloomColor]));
    const float amount = Pct01(p[kBloom]);
    colour = PerChannel(colour, [&](float c, int i) {
      return c + std::max(Channel(avg, i) - threshold, 0.0F) * Channel(tint, i) * 2.4F * amount *
                     amount;
    });
  }
  if (s.streaks) {
    const float threshold = Pct01(p[kStreakThreshold]);
    GradeRgb acc;
    for (const StreakTap& tap : s.streakTaps) {
      const GradeRgb plus = SampleBilinear(pyramid[tap.level], su + tap.du, sv + tap.dv);
      const GradeRgb minus = SampleBilinear(pyramid[tap.level], su - tap.du, sv - tap.dv);
      acc = PerChannel(acc, [&](float a, int i) {
        return a + tap.weight * (std::max(Channel(plus, i) - threshold, 0.0F) +
                                 std::max(Channel(minus, i) - threshold, 0.0F));
      });
    }
    const GradeRgb tint = Mix(kWhite, HueColor(p[kStreakTint]), 0.45F);
    const float amount = Pct01(p[kStreakAmount]);
    colour = PerChannel(colour, [&](float c, int i) {
      return c + Channel(acc, i) / static_cast<float>(s.arms) * Channel(tint, i) * 3.0F * amount *
                     amount;
    });
  }
  if (s.halation) {
    const float g = Pct01(p[kHalationAmount]);
    const float threshold = Pct01(p[kHalationThreshold]);
    const GradeRgb blurred = SamplePyramidBlend(pyramid, p[kHalationSize], su, sv);
    const float l =
        Luma(PerChannel(blurred, [&](float c, int) { return std::max(c - threshold, 0.0F); }));
    colour.r += 2.0F * g * l;
    colour.g += 0.34F * 2.0F * g * l;
    colour.b += 0.12F * 2.0F * g * l;
  }
  return colour;
}

// Steps 8 to 10: white balance and exposure, the log-space stages, print emulation.
GradeRgb TonalStages(const GradeSetup& s, GradeRgb c, const GradeRgb& original) {
  const auto& p = s.p;
  if (s.whiteBalance) {
    c = {c.r * s.balanceGains.r, c.g * s.balanceGains.g, c.b * s.balanceGains.b};
  }
  if (s.exposure) c = Scale(c, s.exposureGain);
  if (s.log) {
    const float sw = s.skin ? 1.0F - SkinToneWeight(original) * Pct01(p[kSkinProtect]) : 1.0F;
    c = PerChannel(c, [](float x, int) { return LogC3Encode(std::max(x, 0.0F)); });
    if (s.tone) {
      const float contrast = std::clamp(p[kContrast], -99.0F, 99.0F);
      if (contrast != 0.0F) {
        const float pivot = Pct01(p[kPivot]);
        const float k = (100.0F + contrast) / (100.0F - contrast);
        c = PerChannel(c, [&](float x, int) { return (x - pivot) * k + pivot; });
      }
      const float fade = Pct01(p[kFade]);
      if (fade > 0.0F)
        c = PerChannel(c, [&](float x, int) { return MixF(x, 0.72F * x + 0.16F, fade); });
      if (p[kShadows] != 0.0F || p[kHighlights] != 0.0F) {
        const float l = Luma(c);
        const float add =
            (1.0F - Smooth(Clamp01((l - 0.15F) / 0.4F))) * p[kShadows] / 100.0F * 0.25F +
            Smooth(Clamp01((l - 0.45F) / 0.45F)) * p[kHighlights] / 100.0F * 0.25F;
        c = PerChannel(c, [&](float x, int) { return x + add; });
      }
      const float shoulder = Pct01(p[kShoulder]);
      if (shoulder > 0.0F) {
        const float start = Pct01(p[kShoulderStart]);
        const float knee = std::max(1.0F - start, 0.001F);
        c = PerChannel(c, [&](float x, int) {
          const float e = std::max(x - start, 0.0F);
          return x + ((1.0F - std::exp(-e / knee)) * knee - e) * shoulder;
        });
      }
    }
    if (s.wheels) {
      const float as = p[kShadowStrength] / 100.0F * sw * 0.18F;
      const float ah = p[kHighlightStrength] / 100.0F * sw * 0.3F;
      const float ls = p[kShadowLuma] / 100.0F * 0.15F;
      const float lh = p[kHighlightLuma] / 100.0F * 0.25F;
      c = PerChannel(c, [&](float x, int i) {
        return (1.0F - Clamp01(x)) * (Channel(s.shadowWheel, i) * as + ls) +
               (Channel(s.highlightWheel, i) * ah + lh + 1.0F) * x;
      });
      if (p[kMidtoneStrength] != 0.0F || p[kMidtoneLuma] != 0.0F) {
        c = PerChannel(c, [&](float x, int i) {
          const float gamma = std::max(
              1.0F + Channel(s.midtoneWheel, i) * p[kMidtoneStrength] / 100.0F * sw * 0.3F +
                  p[kMidtoneLuma] / 100.0F * 0.3F,
              0.05F);
          return std::pow(std::max(x, 0.0F), 1.0F / gamma);
        });
      }
    }
    c = PerChannel(c, [](float x, int) { return std::max(x, 0.0F); });
    if (s.color) {
      const float hs = p[kHueShift] / 360.0F * sw;
      if (hs != 0.0F) {
        const GradeRgb hsv = RgbToHsv(Clamp01(c));
        c = HsvToRgb(Frac(hsv.r + hs), hsv.g, hsv.b);
      }
      const float ss = Pct01(p[kSplitShadow]);
      const float sh = Pct01(p[kSplitHighlight]);
      if (ss > 0.0F || sh > 0.0F) {
        const float l = Clamp01(Luma(Clamp01(c)) + p[kSplitBalance] / 200.0F);
        const GradeRgb low = HueColor(p[kSplitShadowHue]);
        const GradeRgb high = HueColor(p[kSplitHighlightHue]);
        c = PerChannel(c, [&](float x, int i) {
          return MixF(x, SoftLightBlend(x, Channel(low, i)), (1.0F - l) * ss * sw);
        });
        c = PerChannel(c, [&](float x, int i) {
          return MixF(x, SoftLightBlend(x, Channel(high, i)), l * sh * sw);
        });
      }
    }
    if (s.saturation) {
      if (p[kSaturation] != 100.0F) {
        const float l = Luma(c);
        c = PerChannel(c, [&](float x, int) { return l + (x - l) * p[kSaturation] / 100.0F; });
      }
      if (p[kVibrance] != 0.0F) {
        const float sat = Clamp01(std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}));
        const float f = 1.0F + (1.0F - sat) * p[kVibrance] / 100.0F;
        const float l = Luma(c);
        c = PerChannel(c, [&](float x, int) { return l + (x - l) * f; });
      }
    }
    if (s.film) {
      const float curve = Pct01(p[kFilmCurve]);
      if (curve > 0.0F)
        c = PerChannel(c, [&](float x, int) { return MixF(x, Smooth(Clamp01(x)), curve); });
      const float cross = Pct01(p[kCrossProcess]);
      if (cross > 0.0F) {
        const GradeRgb h = Clamp01(c);
        const GradeRgb target{Smooth(h.r), h.g + (Smooth(h.g) - h.g) * 0.5F, 0.7F * h.b + 0.12F};
        c = Mix(c, target, cross);
      }
      const float bleach = Pct01(p[kBleachBypass]);
      if (bleach > 0.0F) {
        const float l = Clamp01((Luma(c) - 0.5F) * 1.7F + 0.5F);
        const GradeRgb overlay = PerChannel(Clamp01(c), [&](float h, int) {
          return h >= 0.5F ? 1.0F - 2.0F * (1.0F - h) * (1.0F - l) : 2.0F * h * l;
        });
        c = Mix(c, overlay, bleach);
        const float grey = Luma(c);
        c = Mix(c, {grey, grey, grey}, 0.45F * bleach);
      }
    }
    if (s.mono) {
      const float m = Pct01(p[kMonochrome]);
      const float gray =
          (p[kRedWeight] * std::max(c.r, 0.0F) + p[kGreenWeight] * std::max(c.g, 0.0F) +
           p[kBlueWeight] * std::max(c.b, 0.0F)) /
          std::max(p[kRedWeight] + p[kGreenWeight] + p[kBlueWeight], 0.0001F);
      float keep = 0.0F;
      if (s.isolate) {
        const GradeRgb hsv = RgbToHsv(Clamp01(c));
        float d = std::fabs(hsv.r - Clamp01(p[kIsolateHue] / 360.0F));
        d = std::min(d, 1.0F - d);
        const float outer = 0.42F * Pct01(p[kIsolateRange]);
        const float inner = 0.55F * outer;
        const float t = outer == inner ? 0.0F : Clamp01((d - inner) / (outer - inner));
        keep = Smooth(Clamp01((hsv.g - 0.06F) / 0.16F)) * (1.0F - Smooth(t));
      }
      c = Mix(c, {gray, gray, gray}, (1.0F - keep) * m);
    }
    c = PerChannel(c, [](float x, int) { return LogC3Decode(x); });
  }
  if (s.print) {
    c = PrintEmulation(c, p[kPrintContrast] / 100.0F, p[kColorDensity] / 100.0F,
                       p[kPrintTone] / 100.0F);
  }
  return c;
}

// Steps 11 to 16 in linear light on the unwarped coordinates.
GradeRgb LookStages(const GradeSetup& s, GradeRgb c, const GradeRgb& neighbour,
                    const GradeRgb& base, float u, float v);

}  // namespace

void GradePixels(RgbFloatImage& image, const ColorGradeParameters& params,
                 const GradePyramid& pyramid) {
  if (!image.Usable()) return;
  const bool hasPyramid =
      pyramid.size() >= 7 && std::all_of(pyramid.begin(), pyramid.end(),
                                         [](const RgbFloatImage& level) { return level.Usable(); });
  const GradeSetup setup(params, image, hasPyramid);
  std::optional<RgbFloatImage> copy;
  if (setup.sourceCopy) copy = image;
  const GradePyramid none;
  const GradePyramid& levels = hasPyramid ? pyramid : none;
  const float intensity = Pct01(params[kIntensity]);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const float v = (static_cast<float>(y) + 0.5F) / setup.height;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const float u = (static_cast<float>(x) + 0.5F) / setup.width;
      float* px = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
      const GradeRgb original{px[0], px[1], px[2]};
      GradeRgb neighbour;
      GradeRgb base;
      GradeRgb c =
          SpatialStages(setup, copy ? &*copy : nullptr, levels, original, u, v, neighbour, base);
      c = TonalStages(setup, c, original);
      c = LookStages(setup, c, neighbour, base, u, v);
      const GradeRgb out = Mix(original, c, intensity);
      px[0] = std::max(out.r, 0.0F);
      px[1] = std::max(out.g, 0.0F);
      px[2] = std::max(out.b, 0.0F);
    }
  }
}

void ApplyColorGradeCpu(RgbFloatImage& image, const ColorGradeParameters& params) {
  if (!image.Usable()) return;
  GradePyramid pyramid;
  if (ColorGradeNeedsNeighbourhood(params)) pyramid = BuildGradePyramid(image);
  GradePixels(image, params, pyramid);
}

}  // namespace rhv::gfx

namespace rhv::gfx {
namespace {

GradeRgb Grey(float value) {
  return {value, value, value};
}

GradeRgb CreativeLooks(const GradeSetup& s, GradeRgb c, const GradeRgb& neighbour, float u,
                       float v) {
  const auto& p = s.p;
  if (const float k = Pct01(p[kPlastic]); k > 0.0F) {
    const float l = Luma(c);
    const float spec =
        std::pow(Clamp01(std::fabs(l - Luma(neighbour)) * 7.0F + 0.55F * l), 5.0F) * 0.38F * k;
    c = PerChannel(
        c, [&](float x, int i) { return x + (Channel(neighbour, i) - x) * 0.32F * k + spec; });
  }
  if (const float k = Pct01(p[kInk]); k > 0.0F) {
    const float e = std::min(1.6F * std::fabs(Luma(c) - Luma(neighbour)), 0.85F);
    c = Scale(c, 1.0F - e * k);
  }
  if (const float k = Pct01(p[kSolarize]); k > 0.0F) {
    c = PerChannel(
        c, [&](float x, int) { return MixF(x, 1.0F - std::fabs(2.0F * Clamp01(x) - 1.0F), k); });
  }
  if (const float k = Pct01(p[kThermal]); k > 0.0F) {
    const float lc = Clamp01(Luma(c));
    const float spread = Pct01(p[kPaletteSpread]);
    const float brightness = 0.96999997F * std::sqrt(lc) + 0.18F;
    const float hue = Frac(((240.0F * spread + 60.0F) * (1.0F - lc) + p[kPaletteHue]) / 360.0F);
    c = Mix(c, Scale(HsvToRgb(hue, 1.0F, 1.0F), brightness), k);
  }
  const auto steps = [](float q, float n) {
    const float f = std::floor(q);
    const float t = Clamp01((q - f - 0.35F) / 0.29999998F);
    return (Smooth(t) + f) / n;
  };
  if (const float k = Pct01(p[kPosterize]); k > 0.0F) {
    const float n = (24.0F - 21.0F * k) - 1.0F;
    c = PerChannel(c, [&](float x, int) { return MixF(x, steps(n * Clamp01(x), n), k); });
  }
  if (const float k = Pct01(p[kHalftone]); k > 0.0F) {
    const float cell = 8.0F * k + 3.0F;
    const float fx = Frac(s.width * u / cell) - 0.5F;
    const float fy = Frac(s.height * v / cell) - 0.5F;
    const float d = std::sqrt(fx * fx + fy * fy);
    const float r = 0.46F - 0.16F * k;
    const float dot = 1.0F - Smooth(Clamp01((d - (r - 0.06F)) / 0.12F));
    c = Mix(c, Add(Scale(c, dot), Grey((1.0F - dot) * 0.92F)), k);
  }
  if (const float k = Pct01(p[kDither]); k > 0.0F) {
    const float n = (16.0F - 13.0F * k) - 1.0F;
    const float i = std::floor(s.height * v) * 3.0F + std::floor(s.width * u);
    const float offset = ((i - 4.0F * std::floor(i / 4.0F)) + 0.5F) * 0.25F - 0.5F;
    c = PerChannel(c, [&](float x, int) {
      return MixF(x, Clamp01(steps(n * Clamp01(x) + offset + 0.5F, n)), k);
    });
  }
  if (const float k = Pct01(p[kScanLines]); k > 0.0F) {
    const float line = Frac(s.height * v * 0.5F) >= 0.5F ? 1.0F : 0.0F;
    c = Scale(c, 1.0F + (0.58F + 0.42000002F * line - 1.0F) * k);
  }
  return c;
}

GradeRgb Grain(const GradeSetup& s, const GradeRgb& c, float u, float v) {
  const auto& p = s.p;
  const float g = Pct01(p[kGrainAmount]);
  const float l = Clamp01(Luma(c));
  const float sw = 1.0F - Smooth(Clamp01(l / 0.35F));
  const float hw = Smooth(Clamp01((l - 0.55F) / 0.45F));
  const float mw = Clamp01(1.0F - sw - hw);
  const float tw = Smooth(Clamp01(l / 0.05F)) *
                   (1.0F - Smooth(Clamp01((l - 0.95F) / 0.050000012F))) *
                   (Pct01(p[kGrainMidtones]) * mw + Pct01(p[kGrainShadows]) * sw +
                    Pct01(p[kGrainHighlights]) * hw);
  const float printShare = Pct01(p[kPrintGrain]);
  GradeRgb film = c;
  if (printShare < 1.0F) {
    const GradeRgb noise =
        FilmGrainNoise(u, v, s.width, s.height, p[kGrainSize], p[kFrameRandom], p[kGrainChroma]);
    film = Add(c, Scale(noise, tw * g * 0.14F));
  }
  if (printShare <= 0.0F) return film;
  const float cell = 1.4F * Pct01(p[kGrainSize]) + 0.65F;
  const float x = s.width * u / cell;
  const float y = s.height * v / cell;
  const auto seed = static_cast<std::uint32_t>(static_cast<std::int64_t>(p[kFrameRandom]));
  const float n1 =
      SeededValueNoise(1.73F * (0.8F * x - 0.6F * y), 1.73F * (0.6F * x + 0.8F * y), seed, 152);
  const float n2 = SeededValueNoise(x, y, seed, 151);
  const float common = 0.8F * (n1 - 0.5F) + 1.6F * (n2 - 0.5F);
  const float chroma = 0.45F * Pct01(p[kGrainChroma]);
  const float amp = 0.1F * tw * g;
  const auto lift = [](float grain, float value) {
    const float q = std::max(grain + std::sqrt(std::max(value, 0.0F)), 0.0F);
    return q * q;
  };
  const GradeRgb print{
      lift(amp * (common + chroma * (SeededValueNoise(0.7F * x, 0.7F * y, seed, 153) - 0.5F)), c.r),
      lift(amp * common, c.g),
      lift(amp * (common + chroma * (SeededValueNoise(0.7F * x, 0.7F * y, seed, 154) - 0.5F)),
           c.b)};
  if (printShare >= 1.0F) return print;
  return Mix(film, print, printShare);
}

GradeRgb Dust(const GradeSetup& s, GradeRgb c, float u, float yp, std::uint32_t seed) {
  const float d = Pct01(s.p[kDust]);
  const float cell = std::min(s.widthAtLeast1 / 17.0F, 20.0F);
  const float xc = u * s.widthAtLeast1 / cell;
  const float yc = yp / cell;
  const float cx = std::floor(xc);
  const float cy = std::floor(yc);
  const float fx = xc - cx;
  const float fy = yc - cy;
  const auto H = GradeHash;
  const std::uint32_t X = 0x8DA6B343U * static_cast<std::uint32_t>(static_cast<std::int64_t>(cx));
  const std::uint32_t Y = 0xD8163841U * static_cast<std::uint32_t>(static_cast<std::int64_t>(cy));
  const std::uint32_t kd = 0x9EAFE6A3U * seed;
  const float r0 = H(X + Y - (kd + 0x45DA4DABU) + 0x28B7BD67U);
  std::uint32_t epoch = 0;
  std::uint32_t key = kd + 0x3958444EU;
  if (r0 >= 0.62F) {
    epoch = static_cast<std::uint32_t>(
        static_cast<std::int64_t>(std::floor(s.p[kFrameMilliseconds] * 0.011904762F)));
    key = kd + 0x45DA4DABU;
  }
  const std::uint32_t h = X + Y - (0x72451A27U * epoch + key);
  const float density = std::max((0.88F * d + 0.12F) * d * 0.31F, 0.000001F);
  const float presence = Clamp01((1.0F - H(h + 0x9E3779B9U) / density) * 2.5F);
  if (presence <= 0.0F) return c;
  const float ra = H(h + 0xDAA66D2BU);
  const float rb = H(h + 0x78DDE6E4U);
  float shape = 0.0F;
  if (H(h + 0xB54CDA56U) >= 0.38F) {
    const float z = 1.9F * H(h + 0x3C6EF372U) + 0.9F;
    const float m = std::min(z / cell, 0.45F);
    const float dx = (fx - (ra * (1.0F - 2.0F * m) + m)) * cell;
    const float dy = (fy - (rb * (1.0F - 2.0F * m) + m)) * cell;
    const float dist = std::sqrt(dx * dx + dy * dy);
    if (dist <= 0.0001F) {
      shape = 1.0F;
    } else {
      const float px = H(h + 0x6A99B4ACU) - 0.5F;
      const float py = H(h + 0x08D12E65U) - 0.5F;
      const float len = std::max(std::sqrt(px * px + py * py), 0.05F);
      const float kappa = (dy / dist) * (py / len) + (dx / dist) * (px / len);
      const float radius = z * std::max(1.0F + 0.3F * (2.0F * kappa * kappa - 1.0F) +
                                            0.19F * (4.0F * kappa * kappa - 3.0F) * kappa,
                                        0.35F);
      const float inner = 0.42F * radius;
      shape = 1.0F - Smooth(Clamp01((dist - inner) / (radius - inner)));
    }
  } else {
    const float length = 9.0F * H(h + 0x5384540FU) + 4.0F;
    const float half = length / 2.0F;
    const float m = std::min(half / cell, 0.45F);
    const float wf = 0.65000004F * H(h + 0xF1BBCDC8U) + 0.55F;
    const float dx = (fx - (ra * (1.0F - 2.0F * m) + m)) * cell;
    const float dy = (fy - (rb * (1.0F - 2.0F * m) + m)) * cell;
    const float px = H(h + 0x8FF34781U) - 0.5F;
    const float py = H(h + 0x2E2AC13AU) - 0.5F;
    const float len = std::max(std::sqrt(px * px + py * py), 0.05F);
    const float along = (py * dy + px * dx) / len;
    const float across = (px * dy - py * dx) / len;
    const float end = 1.0F - Smooth(Clamp01((std::fabs(along) - 0.55F * half) / (0.45F * half)));
    const float w = (0.55F * end + 0.45F) * wf;
    const float inner = 0.35F * w;
    const float bend = (H(h + 0xCC623AF3U) - 0.5F) * 0.42F * along * along / std::max(length, 1.0F);
    shape = (1.0F - Smooth(Clamp01((std::fabs(across - bend) - inner) / (w - inner)))) * end;
  }
  const float tone = 0.885F * Smooth(Clamp01((H(h + 0x1715609DU) - 0.16F) / 0.14000002F)) + 0.015F;
  return Mix(c, Grey(tone), 0.7F * shape * presence);
}

GradeRgb Scratches(const GradeSetup& s, GradeRgb c, float u, float v, float yp,
                   std::uint32_t seed) {
  const float k = Pct01(s.p[kScratches]);
  const float t89 = s.p[kFrameMilliseconds];
  const auto H = GradeHash;
  const float col = std::floor(23.0F * u);
  const auto lane = static_cast<std::uint32_t>(static_cast<std::int64_t>(col));
  const std::uint32_t ks = 0x6150195DU * seed;
  const float a = std::min(std::floor(22.0F * H(ks + 0xEBE49BABU)) + 1.0F, 22.0F);
  const float b = std::min(std::floor(23.0F * H(ks + 0x8A1C1564U)), 22.0F);
  const std::uint32_t h = ks + 0x1F8260B8U + 0x8DA6B343U * lane;
  const float rank = std::fmod(a * col + b, 23.0F);
  const float visible = Clamp01((k - (rank + 0.9F * H(h + 0x08D12E65U)) / 6.9F) * 20.0F);
  if (visible <= 0.0F) return c;
  const std::uint32_t hs = (seed + 24U) * 3U;
  const float n1 = SeededValueNoise(29.0F * col, 0.0152F * yp + 0.004F * t89, hs, 17);
  const float n2 = SeededValueNoise(13.0F * col, 0.0038F * yp + 0.004F * t89, hs, 16);
  const float n3 = SeededValueNoise(0.004F * t89, col, hs, 14);
  const float n4 = SeededValueNoise(5.0F * col, 0.015625F * yp + 0.02F * t89, hs, 20);
  const float centre =
      (col + 0.5F + 0.4F * (H(h + 0x454021D7U) - 0.5F) + 0.12F * (n3 - 0.5F)) / 23.0F;
  const float wobble =
      (2.0F * (n2 - 0.5F) + 0.6F * (n1 - 0.5F)) * std::min(0.07F * s.widthAtLeast1 / 23.0F, 6.0F);
  const float halfWidth = (1.2F * H(h + 0x1FE68F02U) + 0.8F) * (0.85F * n1 + 0.6F);
  const float dist = ((u - centre) * s.widthAtLeast1 - wobble) / halfWidth;
  const float side = H(h + 0xBE1E08BBU) >= 0.5F ? 1.0F : -1.0F;
  const float onSide = side * dist >= 0.0F ? 1.0F : 0.0F;
  const float profile =
      1.0F - Smooth(Clamp01(((1.0F - 0.6F * onSide) * std::fabs(dist) - 0.3F) / 0.7F));
  const float a0 = 0.75F * H(h + 0x98C475E6U) - 0.25F;
  const float a1 = 1.38F * H(h + 0x36FBEF9FU) + 0.22F + a0;
  const float fadeIn = Smooth(Clamp01((v - a0) / 0.08F));
  const float fadeOut = 1.0F - Smooth(Clamp01((v - (a1 - 0.08F)) / 0.08F));
  const float tone = 0.93F * Smooth(Clamp01((H(h + 0xFA8CFC2DU) - 0.1F) / 0.12F)) + 0.02F;
  return Mix(c, Grey(tone), 0.5F * visible * profile * (0.55F * n4 + 0.45F) * fadeOut * fadeIn);
}

GradeRgb LookStages(const GradeSetup& s, GradeRgb c, const GradeRgb& neighbour,
                    const GradeRgb& base, float u, float v) {
  const auto& p = s.p;
  const float uc = u - 0.5F;
  const float vc = v - 0.5F;
  if (s.gradient) {
    const float top = Pct01(p[kGradientTop]);
    const float bottom = Pct01(p[kGradientBottom]);
    const float centre = Clamp01(p[kGradientCenter] / 200.0F + 0.5F);
    const float soft = std::max(0.7F * Pct01(p[kGradientSoftness]), 0.01F);
    const float m = Smooth(Clamp01((v - (centre - soft)) / (2.0F * soft)));
    const GradeRgb topHue = HueColor(p[kGradientTopHue]);
    const GradeRgb bottomHue = HueColor(p[kGradientBottomHue]);
    c = PerChannel(c, [&](float x, int i) {
      return MixF(x, SoftLightBlend(x, Channel(topHue, i)), (1.0F - m) * top);
    });
    c = PerChannel(c, [&](float x, int i) {
      return MixF(x, SoftLightBlend(x, Channel(bottomHue, i)), m * bottom);
    });
  }
  if (s.clarity) {
    const float add = (Luma(c) - Luma(base)) * p[kClarity] / 100.0F * 0.9F;
    c = Add(c, Grey(add));
  }
  if (s.creative) c = CreativeLooks(s, c, neighbour, u, v);
  if (s.vignette) {
    const float rx = (1.0F + (p[kVignetteRoundness] / 100.0F) * (s.aspect - 1.0F)) * uc;
    const float r = std::sqrt(vc * vc + rx * rx);
    const float size = 1.2F * Pct01(p[kVignetteSize]);
    const float soft = std::max(0.9F * Pct01(p[kVignetteSoftness]), 0.02F);
    const float t = Clamp01((2.0F * r - size) / soft);
    const float protect = 1.0F + ((1.0F - Smooth(Clamp01((Luma(c) - 0.5F) * 2.0F))) - 1.0F) *
                                     Pct01(p[kVignetteHighlights]);
    c = Scale(c, std::max(1.0F + protect * Smooth(t) * p[kVignetteAmount] / 100.0F, 0.0F));
  }
  if (s.grain) c = Grain(s, c, u, v);
  if (s.age) {
    const auto seed = static_cast<std::uint32_t>(static_cast<std::int64_t>(p[kAgeSeed]));
    const float yp = v * s.heightAtLeast1;
    if (p[kDust] > 0.0F) c = Dust(s, c, u, yp, seed);
    if (p[kScratches] > 0.0F) c = Scratches(s, c, u, v, yp, seed);
  }
  return c;
}

}  // namespace
}  // namespace rhv::gfx
