#include "catalog/effects/effect_types.h"

#include <array>
#include <utility>

namespace rhv::project {
namespace {

std::uint32_t Value(EffectType type) {
  return static_cast<std::uint32_t>(type);
}

bool InRange(std::uint32_t value, std::uint32_t first, std::uint32_t last) {
  return value >= first && value <= last;
}

constexpr std::array<std::u16string_view, 5> kAnalogNames{u"VHS", u"Old Film", u"Film Burn",
                                                          u"Night Scope", u"Toy Camera"};
constexpr std::array<std::u16string_view, 12> kStylizeNames{
    u"Cel Shade",  u"Ink Bleed",    u"Paint Drip",   u"CRT Scanlines",
    u"Pixel Grid", u"Signal Tear",  u"Neon Edge",    u"Plasma Bloom",
    u"Prism Spin", u"Thermal Scan", u"Heat Shimmer", u"X-Ray Pulse"};
constexpr std::array<std::u16string_view, 10> kTextureNames{
    u"Film Grain", u"Dither",        u"Halftone",   u"Bokeh",         u"Dust and Scratches",
    u"Light Leak", u"Gradient Wash", u"Soft Noise", u"Paper Texture", u"Shadow Pattern"};
constexpr std::array<std::u16string_view, 5> kLensNames{
    u"Anamorphic", u"Swirl Lens", u"Mist Filter", u"Old Glass", u"Tilt Shift"};

// In backdrop index order.
constexpr std::array<std::u16string_view, kBackdropCount> kBackdropNames{u"Drift",
                                                                         u"Warp",
                                                                         u"Liquid",
                                                                         u"Aurora",
                                                                         u"Caustics",
                                                                         u"Nebula",
                                                                         u"Smoke",
                                                                         u"Ripples",
                                                                         u"Grid Horizon",
                                                                         u"Starfield",
                                                                         u"Tunnel",
                                                                         u"Bars",
                                                                         u"Rotozoom",
                                                                         u"Twister",
                                                                         u"Truchet",
                                                                         u"Halftone Wave",
                                                                         u"Metaballs",
                                                                         u"Escape",
                                                                         u"Kaleidoscope",
                                                                         u"Voronoi",
                                                                         u"Flow",
                                                                         u"Volume",
                                                                         u"Corridor",
                                                                         u"Refract",
                                                                         u"Field Recorder",
                                                                         u"Long-Range Scope",
                                                                         u"Watchtower",
                                                                         u"Neon Circuit",
                                                                         u"Ink Notes",
                                                                         u"Gilded Garden",
                                                                         u"Lightwell",
                                                                         u"Bulletin Layers",
                                                                         u"Elastic Blocks",
                                                                         u"Paper Hills",
                                                                         u"Offset Print",
                                                                         u"Signal Ledger",
                                                                         u"Morning Linen",
                                                                         u"Pastel Terraces",
                                                                         u"Cloud Cushions",
                                                                         u"Candy Melt",
                                                                         u"Comic Swell",
                                                                         u"Midnight Facets",
                                                                         u"Nocturne Rings",
                                                                         u"Velvet Hearts",
                                                                         u"Porcelain Hearts",
                                                                         u"Midnight Hearts",
                                                                         u"Rosewater",
                                                                         u"Scarlet Paper",
                                                                         u"Love Letters",
                                                                         u"Ink Hearts",
                                                                         u"Blush Stickers",
                                                                         u"Chromatic Orchard",
                                                                         u"Watching Garden",
                                                                         u"Melted Checkers",
                                                                         u"Lunar Ink",
                                                                         u"Marshmallow Parade",
                                                                         u"Sleepy Planets",
                                                                         u"Jellybean Jumble",
                                                                         u"Wobbly Windows",
                                                                         u"Noodle Dance",
                                                                         u"Bubble Tea",
                                                                         u"Mushroom Village",
                                                                         u"Sock Hop",
                                                                         u"Gummy Gears",
                                                                         u"Googly Pebbles",
                                                                         u"Cozy Quilt",
                                                                         u"Toasty Tiles",
                                                                         u"Squiggle Safari",
                                                                         u"Daisy Disco",
                                                                         u"Pudding Peaks",
                                                                         u"Paper Kites",
                                                                         u"Sweater Weather",
                                                                         u"Rubber Rainbows",
                                                                         u"Lava Lounge",
                                                                         u"Moonlit Mobiles",
                                                                         u"Pixel Plasma",
                                                                         u"Copper Cascade",
                                                                         u"Bitplane Tunnel",
                                                                         u"Diskette Rotozoom",
                                                                         u"Raster Ribbons",
                                                                         u"Dot Matrix Flight",
                                                                         u"Interlace Rings",
                                                                         u"Checker Odyssey"};

constexpr EffectType T(std::uint32_t value) {
  return ToEffectType(value);
}

// The "Curve" spec of Tone Map is built as a choice; its default and range are indexes.
constexpr std::array<PostFxRow, kPostFxCount> kPostFx{{
    {T(93),
     u"Bloom",
     u"Highlights spread light into a soft halo.",
     {{u"Radius", 24, 1, 48},
      {u"Threshold", 65, 0, 100},
      {u"Knee", 35, 0, 100},
      {u"Warmth", 0, -100, 100}}},
    {T(94),
     u"Posterize",
     u"Reduces the picture to a chosen number of color levels.",
     {{u"Levels", 6, 2, 64}, {u"Dither", 0, 0, 100}, {}, {}}},
    {T(95),
     u"Vignette",
     u"Darkens the edges around an adjustable center.",
     {{u"Radius", 70, 0, 100},
      {u"Softness", 50, 1, 100},
      {u"Center X", 50, 0, 100},
      {u"Center Y", 50, 0, 100}}},
    {T(96),
     u"Chromatic Aberration",
     u"Separates red and blue radially toward the frame edges.",
     {{u"Spread", 5, 0, 30},
      {u"Falloff", 60, 0, 100},
      {u"Center X", 50, 0, 100},
      {u"Center Y", 50, 0, 100}}},
    {T(97),
     u"Lens Distortion",
     u"Bends the picture with barrel or pincushion distortion.",
     {{u"Distortion", 25, -100, 100},
      {u"Zoom", 110, 50, 200},
      {u"Center X", 50, 0, 100},
      {u"Center Y", 50, 0, 100}}},
    {T(98),
     u"Directional Blur",
     u"Smears the picture along a chosen direction.",
     {{u"Distance", 20, 0, 100}, {u"Angle", 0, -180, 180}, {}, {}}},
    {T(99),
     u"Radial Blur",
     u"Blurs along arcs around an adjustable center.",
     {{u"Angle", 8, 0, 45}, {u"Center X", 50, 0, 100}, {u"Center Y", 50, 0, 100}, {}}},
    {T(100),
     u"Zoom Blur",
     u"Streaks the picture toward an adjustable vanishing point.",
     {{u"Distance", 15, 0, 50}, {u"Center X", 50, 0, 100}, {u"Center Y", 50, 0, 100}, {}}},
    {T(101),
     u"Pixelate",
     u"Samples a square pixel grid while preserving picture aspect.",
     {{u"Size", 12, 1, 128}, {}, {}, {}}},
    {T(102),
     u"Edge Detect",
     u"Extracts image edges with a luminance Sobel filter.",
     {{u"Width", 1, 1, 6}, {u"Sensitivity", 50, 1, 100}, {u"Background", 0, 0, 100}, {}}},
    {T(103),
     u"Emboss",
     u"Shades image differences as a directional relief.",
     {{u"Width", 2, 1, 10}, {u"Angle", 135, -180, 180}, {u"Relief", 50, 0, 100}, {}}},
    {T(104),
     u"Tone Map",
     u"Compresses bright linear-light values with a chosen curve.",
     {{u"Curve", 1, 0, 2}, {u"Exposure", 0, -6, 6}, {u"White Point", 4, 1, 16}, {}}},
    {T(105),
     u"Lens Flare",
     u"Adds streaks, aperture ghosts, and a halo from bright image features.",
     {{u"Threshold", 65, 0, 100},
      {u"Spacing", 40, 0, 100},
      {u"Halo", 30, 0, 100},
      {u"Dispersion", 20, 0, 100}}},
    {T(106),
     u"Light Shafts",
     u"Streaks bright image features away from a chosen light position.",
     {{u"Center X", 50, 0, 100},
      {u"Center Y", 25, 0, 100},
      {u"Reach", 65, 0, 100},
      {u"Threshold", 60, 0, 100}}},
    {T(107),
     u"Lens Dirt",
     u"Reveals a deterministic dirt pattern where the picture is bright.",
     {{u"Size", 40, 1, 100},
      {u"Density", 35, 0, 100},
      {u"Threshold", 60, 0, 100},
      {u"Seed", 0, 0, 999}}},
    {T(108),
     u"Bleach Bypass",
     u"Combines reduced saturation with a silver-retention contrast treatment.",
     {{u"Saturation", 25, 0, 100}, {u"Contrast", 50, 0, 100}, {}, {}}},
    {T(109),
     u"Duotone",
     u"Maps shadows and highlights onto two chosen hues.",
     {{u"Shadow Hue", 225, 0, 360},
      {u"Highlight Hue", 40, 0, 360},
      {u"Saturation", 65, 0, 100},
      {u"Contrast", 0, -100, 100}}},
    {T(110),
     u"Color Threshold",
     u"Separates light and dark values with an optional soft boundary.",
     {{u"Threshold", 50, 0, 100}, {u"Softness", 0, 0, 100}, {}, {}}},
    {T(111),
     u"Color Invert",
     u"Inverts display-space color for a photographic negative.",
     {{}, {}, {}, {}}},
    {T(112),
     u"Solarize",
     u"Inverts values above an adjustable display-space threshold.",
     {{u"Threshold", 50, 0, 100}, {}, {}, {}}},
    {T(113),
     u"Channel Split",
     u"Offsets red and blue in a chosen direction.",
     {{u"Distance", 6, 0, 40}, {u"Angle", 0, -180, 180}, {}, {}}},
    {T(114),
     u"Heat Distortion",
     u"Animates a smooth refractive wave across the picture.",
     {{u"Size", 35, 1, 100},
      {u"Speed", 30, 0, 100},
      {u"Direction", 90, -180, 180},
      {u"Strength", 8, 0, 40}},
     1},
    {T(115),
     u"Screen Shake",
     u"Moves the picture with deterministic camera shake and safety zoom.",
     {{u"Distance", 8, 0, 60},
      {u"Speed", 35, 0, 100},
      {u"Rotation", 1, 0, 10},
      {u"Zoom", 105, 100, 150}},
     1},
    {T(116),
     u"Digital Glitch",
     u"Animates displaced bands and separated color channels.",
     {{u"Bands", 40, 1, 100},
      {u"Speed", 30, 0, 100},
      {u"Displacement", 25, 0, 100},
      {u"Separation", 5, 0, 30}},
     1},
    {T(117),
     u"Kaleidoscope",
     u"Mirrors the picture into radial sectors.",
     {{u"Segments", 6, 2, 24},
      {u"Rotation", 0, -180, 180},
      {u"Center X", 50, 0, 100},
      {u"Center Y", 50, 0, 100}}},
    {T(118),
     u"Edge Smoothing",
     u"Softens high-contrast pixel edges with a local directional filter.",
     {{u"Threshold", 15, 1, 100}, {u"Strength", 60, 0, 100}, {}, {}}},
    {T(119),
     u"Deband",
     u"Smooths small tonal steps and adds controlled dither.",
     {{u"Threshold", 4, 0, 20}, {u"Radius", 4, 1, 20}, {u"Dither", 15, 0, 100}, {}}},
    {T(120),
     u"Letterbox",
     u"Adds centered cinematic bars inside the picture.",
     {{u"Aspect", 2.39, 1, 4}, {u"Offset", 0, -100, 100}, {}, {}}},
    {T(121),
     u"Cross Process",
     u"Applies opposing channel curves for a cross-processed color treatment.",
     {{u"Warmth", 25, -100, 100}, {u"Contrast", 30, 0, 100}, {u"Saturation", 110, 0, 200}, {}}},
    {T(122),
     u"Color Isolation",
     u"Keeps a chosen hue while reducing saturation in other colors.",
     {{u"Hue", 0, 0, 360},
      {u"Width", 35, 1, 180},
      {u"Softness", 20, 1, 90},
      {u"Outside Saturation", 0, 0, 100}}},
}};

std::u16string_view FixedName(std::uint32_t value) {
  switch (value) {
    case 0:
      return u"Transform";
    case 1:
      return u"Gaussian Blur";
    case 2:
      return u"Brightness Contrast";
    case 3:
      return u"Color Adjust";
    case 4:
      return u"Luma Key";
    case 5:
      return u"Chroma Key";
    case 6:
      return u"Drop Shadow";
    case 7:
      return u"Sharpen";
    case 8:
      return u"Stabilize";
    case 9:
      return u"Slow Shutter";
    case 10:
      return u"Step Rate";
    case 11:
      return u"Frame Hold";
    case 12:
      return u"Timecode";
    case 18:
      return u"Look";
    case 39:
      return u"Particle System";
    case 40:
      return u"Music Visualization";
    case 41:
      return u"Border";
    case 42:
      return u"Gain";
    case 43:
      return u"High Pass";
    case 44:
      return u"Low Pass";
    case 45:
      return u"Compressor";
    case 70:
      return u"Cutout";
    case 71:
      return u"Denoise";
    case 78:
      return u"Follow";
    case 123:
      return u"Aperture";
    case 124:
      return u"Analog TV";
    case 125:
      return u"Captions";
    default:
      return u"Effect";
  }
}

}  // namespace

std::u16string_view EffectTypeName(EffectType type) {
  if (const PostFxRow* row = FindPostFxRow(type)) return row->name;
  if (int index = BackdropIndex(type); index >= 0) return kBackdropNames[index];
  if (int index = StylizeEffectIndex(type); index >= 0) return kStylizeNames[index];
  if (int index = TextureEffectIndex(type); index >= 0) return kTextureNames[index];
  if (int index = AnalogEffectIndex(type); index >= 0) return kAnalogNames[index];
  if (int index = LensEffectIndex(type); index >= 0) return kLensNames[index];
  return FixedName(Value(type));
}

std::u16string_view EffectTypeDescription(EffectType type) {
  switch (Value(type)) {
    case 6:
      return u"Shadows transparent edges on titles, graphics, and keyed footage. It has no "
             u"visible result on an opaque picture; use Border for that.";
    case 41:
      return u"Frames an opaque placed picture and can cast a rectangular shadow. For a shadow "
             u"that follows transparent edges, use Drop Shadow.";
    case 78:
      return u"Pans and zooms so a marked target stays framed. Mark the target in the Output "
             u"Viewer, then analyze the source once; the framing knobs are instant after that. "
             u"Zoom must be above 100 percent for there to be any room to pan.";
    case 125:
      return u"Draws a Transcript track on this clip. Use a transparent Blank clip for captions "
             u"on their own video layer.";
    default:
      break;
  }
  if (const PostFxRow* row = FindPostFxRow(type)) return row->description;
  return {};
}

std::u16string_view EffectCategoryName(EffectType type) {
  const std::uint32_t v = Value(type);
  if (IsBackdropEffect(type)) return u"Backdrop";
  if (IsAnalogEffect(type) || v == 124) return u"Analog";
  if (IsStylizeEffect(type)) return u"Stylize";
  if (IsTextureEffect(type)) return u"Overlay";
  if (IsLensEffect(type)) return u"Lens";
  if (IsPostFxEffect(type)) return u"Post FX";
  switch (v) {
    case 1:
    case 6:
    case 7:
    case 8:
    case 41:
    case 78:
      return u"Detail";
    case 2:
    case 3:
    case 18:
      return u"Color";
    case 4:
    case 5:
    case 70:
      return u"Keying";
    case 9:
    case 10:
    case 11:
    case 12:
      return u"Time";
    case 39:
    case 40:
    case 125:
      return u"Generate";
    case 42:
      return u"Levels";
    case 43:
    case 44:
      return u"Filters";
    case 45:
      return u"Dynamics";
    case 71:
      return u"Restoration";
    case 123:
      return u"Framing";
    default:
      return u"Geometry";
  }
}

EffectStage EffectTypeCategory(EffectType type) {
  switch (Value(type)) {
    case 10:
    case 11:
      return EffectStage::FrameSelection;
    case 9:
      return EffectStage::TemporalBlend;
    case 41:
    case 78:
    case 123:
      return EffectStage::Placement;
    case 42:
    case 43:
    case 44:
    case 45:
    case 71:
      return EffectStage::Audio;
    default:
      return EffectStage::VideoPixels;
  }
}

bool EffectTypeHasMix(EffectType type) {
  const std::uint32_t v = Value(type);
  return InRange(v, 1, 5) || v == 7 || v == 9 || InRange(v, 13, 17) || InRange(v, 19, 30) ||
         v == 70 || InRange(v, 79, 83) || InRange(v, 93, 122) || v == 124;
}

bool IsAudioEffect(EffectType type) {
  const std::uint32_t v = Value(type);
  return InRange(v, 42, 45) || v == 71;
}
bool IsAnalogEffect(EffectType type) {
  return InRange(Value(type), 13, 17);
}
bool IsStylizeEffect(EffectType type) {
  return InRange(Value(type), 19, 30);
}
bool IsTextureEffect(EffectType type) {
  return TextureEffectIndex(type) >= 0;
}
bool IsLensEffect(EffectType type) {
  return InRange(Value(type), 79, 83);
}
bool IsBackdropEffect(EffectType type) {
  return BackdropIndex(type) >= 0;
}
bool IsPostFxEffect(EffectType type) {
  return InRange(Value(type), 93, 122);
}

int AnalogEffectIndex(EffectType type) {
  const std::uint32_t v = Value(type);
  return InRange(v, 13, 17) ? static_cast<int>(v - 13) : -1;
}
int StylizeEffectIndex(EffectType type) {
  const std::uint32_t v = Value(type);
  return InRange(v, 19, 30) ? static_cast<int>(v - 19) : -1;
}
int TextureEffectIndex(EffectType type) {
  const std::uint32_t v = Value(type);
  if (InRange(v, 31, 38)) return static_cast<int>(v - 31);
  if (v == 84) return 8;
  if (v == 85) return 9;
  return -1;
}
int LensEffectIndex(EffectType type) {
  const std::uint32_t v = Value(type);
  return InRange(v, 79, 83) ? static_cast<int>(v - 79) : -1;
}
int BackdropIndex(EffectType type) {
  const std::uint32_t v = Value(type);
  if (InRange(v, 46, 69)) return static_cast<int>(v - 46);
  if (InRange(v, 72, 77)) return static_cast<int>(v - 48);
  if (InRange(v, 86, 92)) return static_cast<int>(v - 56);
  if (InRange(v, 126, 171)) return static_cast<int>(v - 89);
  return -1;
}

std::span<const EffectType> EffectMenuTypes() {
  static const std::vector<EffectType> types = [] {
    std::vector<EffectType> list;
    for (std::uint32_t v :
         {0u,  2u,  3u,  18u, 1u,  7u,  8u,  78u, 6u,  41u, 9u, 10u, 11u,  12u, 13u,
          14u, 15u, 16u, 17u, 79u, 80u, 81u, 82u, 83u, 4u,  5u, 70u, 123u, 124u})
      list.push_back(ToEffectType(v));
    for (std::uint32_t v = 93; v <= 122; ++v)
      list.push_back(ToEffectType(v));
    for (std::uint32_t v = 31; v <= 38; ++v)
      list.push_back(ToEffectType(v));
    for (std::uint32_t v : {84u, 85u, 40u, 125u})
      list.push_back(ToEffectType(v));
    for (std::uint32_t v = 19; v <= 30; ++v)
      list.push_back(ToEffectType(v));
    for (std::uint32_t v : {42u, 43u, 44u, 45u, 71u})
      list.push_back(ToEffectType(v));
    return list;
  }();
  return types;
}

bool IsStylizeOrBackdropCategory(std::u16string_view category) {
  return category == u"Stylize" || category == u"Backdrop";
}

std::size_t InsertEffectInStageOrder(std::vector<Effect>& effects, Effect effect) {
  const EffectStage stage = EffectTypeCategory(effect.type);
  std::size_t position = 0;
  while (position < effects.size() && EffectTypeCategory(effects[position].type) <= stage)
    ++position;
  effects.insert(effects.begin() + static_cast<std::ptrdiff_t>(position), std::move(effect));
  return position;
}

std::span<const PostFxRow> PostFxTable() {
  return kPostFx;
}

const PostFxRow* FindPostFxRow(EffectType type) {
  const std::uint32_t v = Value(type);
  return InRange(v, 93, 122) ? &kPostFx[v - 93] : nullptr;
}

}  // namespace rhv::project
