#include "catalog/backdrops/backdrop_catalog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "catalog/effects/effect_descriptors.h"
#include "catalog/effects/effect_param_builders.h"
#include "catalog/gradients/ready_made_gradients.h"

namespace rhv::project {
namespace {


constexpr std::array<std::u16string_view, 3> kRecorderLayouts{u"Minimal", u"Standard", u"Detailed"};
constexpr std::array<std::u16string_view, 3> kReadouts{u"Counter", u"Fixed", u"Off"};
constexpr std::array<std::u16string_view, 3> kReticles{u"Open Cross", u"Fine Cross",
                                                       u"Range Marks"};
constexpr std::array<std::u16string_view, 3> kMonitorLayouts{u"Clean", u"Monitor", u"Evidence"};
constexpr std::array<std::u16string_view, 3> kDetectionBoxes{u"Off", u"One", u"Three"};
constexpr std::array<std::u16string_view, 3> kCircuitGeometries{u"Rounded", u"Angular",
                                                                u"Bracketed"};
constexpr std::array<std::u16string_view, 3> kInkMarks{u"Review", u"Emphasis", u"Playful"};
constexpr std::array<std::u16string_view, 3> kInkMotions{u"Draw and Erase", u"Draw and Fade",
                                                         u"Gentle Trace"};
constexpr std::array<std::u16string_view, 3> kOrnaments{u"Olive", u"Fern", u"Laurel"};
constexpr std::array<std::u16string_view, 3> kCoverages{u"Two Corners", u"Four Corners",
                                                        u"Side Vines"};

constexpr EffectParamSpec kFieldRecorder[] = {
    ChoiceSpec(u"Layout", kRecorderLayouts, 1),
    NumberSpec(u"Inset", 5, 2, 14, 0.2, kPct),
    NumberSpec(u"Line Weight", 2, 1, 8, 0.2, 0, u"px"),
    ChoiceSpec(u"Readout", kReadouts, 0),
    ToggleSpec(u"Audio Meters", true),
    PercentSpec(u"Meter Activity", 48),
};
constexpr EffectParamSpec kLongRangeScope[] = {
    ChoiceSpec(u"Reticle", kReticles, 0),
    PercentSpec(u"Vignette", 58),
    NumberSpec(u"Line Weight", 2, 1, 6, 0.2, 0, u"px"),
    PercentSpec(u"Sway", 9),
    NumberSpec(u"Breathing Rate", 10, 4, 24, 0.2, 0, u"cpm"),
    PercentSpec(u"Lens Glint", 25),
};
constexpr EffectParamSpec kWatchtower[] = {
    ChoiceSpec(u"Layout", kMonitorLayouts, 0),
    NumberSpec(u"Camera Number", 1, 1, 99, 1),
    ChoiceSpec(u"Timestamp", kReadouts, 0),
    PercentSpec(u"Scan Line", 18),
    ChoiceSpec(u"Detection Boxes", kDetectionBoxes, 1),
    PercentSpec(u"Interference", 6),
};
constexpr EffectParamSpec kNeonCircuit[] = {
    ChoiceSpec(u"Geometry", kCircuitGeometries, 0),      NumberSpec(u"Nodes", 10, 4, 24, 1),
    NumberSpec(u"Line Weight", 3, 1, 12, 0.2, 0, u"px"), PercentSpec(u"Glow", 38),
    NumberSpec(u"Pulse Width", 10, 2, 30, 0.4, kPct),    PercentSpec(u"Trail", 42),
};
constexpr EffectParamSpec kInkNotes[] = {
    ChoiceSpec(u"Marks", kInkMarks, 0),
    NumberSpec(u"Amount", 4, 1, 8, 1),
    NumberSpec(u"Stroke", 6, 2, 16, 0.2, 0, u"px"),
    PercentSpec(u"Roughness", 28),
    NumberSpec(u"Hold", 40, 0, 90, 0.4, kPct),
    ChoiceSpec(u"Motion", kInkMotions, 0),
};
constexpr EffectParamSpec kGildedGarden[] = {
    ChoiceSpec(u"Ornament", kOrnaments, 0),
    ChoiceSpec(u"Coverage", kCoverages, 0),
    PercentSpec(u"Density", 46),
    NumberSpec(u"Line Weight", 2.5, 1, 8, 0.2, 0, u"px"),
    PercentSpec(u"Leaf Motion", 12),
    PercentSpec(u"Shimmer", 24),
};

constexpr EffectParamSpec kLightwell[] = {
    PercentSpec(u"Beam Width", 26),
    PercentSpec(u"Spread", 48),
    PercentSpec(u"Dust", 18),
};
constexpr EffectParamSpec kBulletinLayers[] = {
    NumberSpec(u"Panels", 3, 1, 5, 1),
    PercentSpec(u"Gutter", 25),
    PercentSpec(u"Accent Width", 18),
};
constexpr EffectParamSpec kElasticBlocks[] = {
    NumberSpec(u"Blocks", 4, 2, 6, 1),
    PercentSpec(u"Stretch", 45),
    PercentSpec(u"Hold", 55),
};
constexpr EffectParamSpec kPaperHills[] = {
    NumberSpec(u"Layers", 4, 2, 5, 1),
    PercentSpec(u"Cut Roughness", 30),
    PercentSpec(u"Parallax", 35),
};
constexpr EffectParamSpec kOffsetPrint[] = {
    NumberSpec(u"Registration", 1.5, 0, 2, 0.1, 0, u"px"),
    PercentSpec(u"Ink Coverage", 85),
    PercentSpec(u"Paper Tooth", 20),
};
constexpr EffectParamSpec kSignalLedger[] = {
    NumberSpec(u"Columns", 6, 2, 10, 1),
    PercentSpec(u"Row Density", 58),
    PercentSpec(u"Persistence", 70),
};
constexpr EffectParamSpec kMorningLinen[] = {
    PercentSpec(u"Weave", 36),
    PercentSpec(u"Relief", 22),
    PercentSpec(u"Light Spread", 65),
};

// A backdrop's row: its index and name are the effect table's.
constexpr BackdropRow BackdropRowOf(std::uint32_t type, std::u16string_view family,
                                    BackdropKind kind, bool offered, int colorCount,
                                    std::array<BackdropColor, 3> colors,
                                    std::u16string_view description,
                                    std::span<const EffectParamSpec> ownParams, int quietArea,
                                    int loopSeconds) {
  const EffectDescriptor& descriptor = kEffectDescriptors[type];
  return {descriptor.type,
          descriptor.familyIndex,
          descriptor.name,
          family,
          kind,
          offered,
          colorCount,
          colors,
          description,
          ownParams,
          quietArea,
          loopSeconds};
}

// type, family, kind, offered, colour count, colours, description, own parameters, quiet area,
// loop seconds
constexpr std::array<BackdropRow, kBackdropCount> kBackdrops{{
    BackdropRowOf(46, u"Soft", BackdropKind::Plain, true, 2,
                  {{{0.025, 0.055, 0.16}, {0.12, 0.72, 0.88}}},
                  u"Slow fields of color travel gently across the frame.", {}, -1, 0),
    BackdropRowOf(47, u"Soft", BackdropKind::Plain, true, 2,
                  {{{0.08, 0.02, 0.18}, {0.88, 0.18, 0.7}}},
                  u"Layered color folds into a soft marbled flow.", {}, -1, 0),
    BackdropRowOf(48, u"Soft", BackdropKind::Plain, true, 2,
                  {{{0.02, 0.12, 0.18}, {0.1, 0.8, 0.62}}},
                  u"Broad pools of color float and merge.", {}, -1, 0),
    BackdropRowOf(49, u"Soft", BackdropKind::Plain, true, 2,
                  {{{0.015, 0.06, 0.15}, {0.32, 0.95, 0.62}}},
                  u"Curtains of light rise and bend across the frame.", {}, -1, 0),
    BackdropRowOf(50, u"Soft", BackdropKind::Plain, true, 2,
                  {{{0.02, 0.16, 0.22}, {0.95, 0.76, 0.24}}},
                  u"Moving light lattices cross like reflections on water.", {}, -1, 0),
    BackdropRowOf(51, u"Soft", BackdropKind::Plain, true, 2,
                  {{{0.04, 0.015, 0.12}, {0.62, 0.24, 0.92}}},
                  u"Clouds of color gather into a deep, quiet field.", {}, -1, 0),
    BackdropRowOf(52, u"Soft", BackdropKind::Plain, true, 2,
                  {{{0.07, 0.07, 0.09}, {0.72, 0.76, 0.82}}},
                  u"Soft plumes shear and curl as they travel.", {}, -1, 0),
    BackdropRowOf(53, u"Soft", BackdropKind::Plain, true, 2,
                  {{{0.02, 0.08, 0.16}, {0.22, 0.62, 0.98}}},
                  u"Overlapping circular waves spread and interfere.", {}, -1, 0),
    BackdropRowOf(54, u"Graphic", BackdropKind::Plain, true, 2,
                  {{{0.015, 0.025, 0.08}, {0.12, 0.82, 0.98}}},
                  u"A perspective grid travels toward a distant horizon.", {}, -1, 0),
    BackdropRowOf(55, u"Graphic", BackdropKind::Plain, true, 2,
                  {{{0.01, 0.01, 0.035}, {0.72, 0.84, 1}}},
                  u"Points of light stream forward through space.", {}, -1, 0),
    BackdropRowOf(56, u"Graphic", BackdropKind::Plain, true, 2,
                  {{{0.025, 0.015, 0.1}, {0.92, 0.3, 0.72}}},
                  u"A patterned bore turns and advances around the viewer.", {}, -1, 0),
    BackdropRowOf(57, u"Graphic", BackdropKind::Plain, true, 2,
                  {{{0.04, 0.06, 0.15}, {0.96, 0.48, 0.16}}},
                  u"Bright horizontal bands sweep across the frame.", {}, -1, 0),
    BackdropRowOf(58, u"Graphic", BackdropKind::Plain, true, 2,
                  {{{0.05, 0.015, 0.12}, {0.88, 0.3, 0.92}}},
                  u"A repeating pattern rotates and zooms continuously.", {}, -1, 0),
    BackdropRowOf(59, u"Graphic", BackdropKind::Plain, true, 2,
                  {{{0.015, 0.08, 0.1}, {0.96, 0.68, 0.18}}},
                  u"A ribboned column twists from side to side.", {}, -1, 0),
    BackdropRowOf(60, u"Graphic", BackdropKind::Plain, true, 2,
                  {{{0.03, 0.08, 0.14}, {0.28, 0.86, 0.74}}},
                  u"Interlocking curved tiles shift into new paths.", {}, -1, 0),
    BackdropRowOf(61, u"Graphic", BackdropKind::Plain, true, 2,
                  {{{0.08, 0.03, 0.1}, {0.94, 0.54, 0.24}}},
                  u"A field of dots rises and falls in travelling waves.", {}, -1, 0),
    BackdropRowOf(62, u"Deep", BackdropKind::Plain, true, 2,
                  {{{0.025, 0.05, 0.14}, {0.18, 0.78, 0.98}}},
                  u"Rounded fields gather, touch, and pull apart.", {}, -1, 0),
    BackdropRowOf(63, u"Deep", BackdropKind::Plain, false, 2,
                  {{{0.02, 0.02, 0.04}, {0.96, 0.72, 0.18}}},
                  u"A detailed orbit pattern changes along a closed path.", {}, -1, 0),
    BackdropRowOf(64, u"Deep", BackdropKind::Plain, true, 2,
                  {{{0.05, 0.015, 0.1}, {0.78, 0.2, 0.88}}},
                  u"Folded color repeats into rotating radial symmetry.", {}, -1, 0),
    BackdropRowOf(65, u"Deep", BackdropKind::Plain, true, 2,
                  {{{0.015, 0.07, 0.12}, {0.34, 0.92, 0.78}}},
                  u"Moving cells grow, meet, and separate.", {}, -1, 0),
    BackdropRowOf(66, u"Deep", BackdropKind::Plain, true, 2,
                  {{{0.025, 0.06, 0.1}, {0.18, 0.66, 0.94}}},
                  u"Fine streams of color follow a curling field.", {}, -1, 0),
    BackdropRowOf(67, u"Deep", BackdropKind::Plain, true, 2,
                  {{{0.03, 0.025, 0.12}, {0.78, 0.34, 0.98}}},
                  u"Translucent color layers build depth as they move.", {}, -1, 0),
    BackdropRowOf(68, u"Deep", BackdropKind::Plain, true, 2,
                  {{{0.015, 0.04, 0.09}, {0.2, 0.86, 0.94}}},
                  u"Repeating walls move steadily into the distance.", {}, -1, 0),
    BackdropRowOf(69, u"Deep", BackdropKind::Plain, true, 2,
                  {{{0.035, 0.015, 0.08}, {0.94, 0.34, 0.64}}},
                  u"Glass-like ribbons bend and offset the color beneath them.", {}, -1, 0),
    BackdropRowOf(
        72, u"Overlay Graphics", BackdropKind::Overlay, false, 3,
        {{{0.72, 0.76, 0.8}, {0.96, 0.96, 0.94}, {0.96, 0.16, 0.12}}},
        u"A clean recording frame adds corner guides, a status light, and active audio meters.",
        kFieldRecorder, -1, 0),
    BackdropRowOf(73, u"Overlay Graphics", BackdropKind::Overlay, true, 3,
                  {{{0.2, 0.27, 0.18}, {0.72, 0.84, 0.56}, {0.96, 0.68, 0.22}}},
                  u"A restrained optical reticle breathes and drifts over the shot.",
                  kLongRangeScope, -1, 0),
    BackdropRowOf(74, u"Overlay Graphics", BackdropKind::Overlay, false, 3,
                  {{{0.32, 0.44, 0.54}, {0.86, 0.92, 0.96}, {1, 0.62, 0.14}}},
                  u"A surveillance monitor adds camera data, scan lines, and detection boxes.",
                  kWatchtower, -1, 0),
    BackdropRowOf(75, u"Overlay Graphics", BackdropKind::Overlay, true, 3,
                  {{{0.1, 0.36, 0.76}, {0.12, 0.92, 1}, {0.72, 0.24, 1}}},
                  u"Luminous circuit paths race around the edge of the frame.", kNeonCircuit, -1,
                  0),
    BackdropRowOf(76, u"Overlay Graphics", BackdropKind::Overlay, false, 3,
                  {{{0.2, 0.18, 0.16}, {0.92, 0.88, 0.8}, {0.96, 0.3, 0.2}}},
                  u"Hand-drawn review marks sketch themselves around the action.", kInkNotes, -1,
                  0),
    BackdropRowOf(77, u"Overlay Graphics", BackdropKind::Overlay, true, 3,
                  {{{0.28, 0.38, 0.16}, {0.82, 0.66, 0.28}, {1, 0.92, 0.7}}},
                  u"Fine botanical ornaments grow and shimmer at the frame edges.", kGildedGarden,
                  -1, 0),
    BackdropRowOf(86, u"Cinema", BackdropKind::Authored, false, 3,
                  {{{0.055, 0.052, 0.058}, {0.57, 0.29, 0.14}, {0.98, 0.91, 0.72}}},
                  u"A narrow shaft of warm light opens into a dark room.", kLightwell, 1, 20),
    BackdropRowOf(87, u"News", BackdropKind::Authored, false, 3,
                  {{{0.96, 0.95, 0.91}, {0.22, 0.29, 0.35}, {0.86, 0.28, 0.22}}},
                  u"Flat panels and fine rules frame a clear headline area.", kBulletinLayers, 1,
                  12),
    BackdropRowOf(88, u"Music", BackdropKind::Authored, false, 3,
                  {{{0.07, 0.15, 0.52}, {0.98, 0.65, 0.49}, {0.99, 0.88, 0.31}}},
                  u"Rounded color blocks stretch and settle around the frame.", kElasticBlocks, 0,
                  4),
    BackdropRowOf(89, u"Cartoon", BackdropKind::Authored, false, 3,
                  {{{0.97, 0.93, 0.82}, {0.39, 0.52, 0.38}, {0.72, 0.35, 0.25}}},
                  u"Irregular cut-paper silhouettes overlap beneath an open sky.", kPaperHills, 3,
                  16),
    BackdropRowOf(90, u"Retro", BackdropKind::Authored, false, 3,
                  {{{0.96, 0.91, 0.79}, {0.17, 0.2, 0.41}, {0.83, 0.22, 0.13}}},
                  u"Broad ink shapes overlap on lightly textured paper.", kOffsetPrint, 1, 10),
    BackdropRowOf(91, u"Hacker", BackdropKind::Authored, false, 3,
                  {{{0.045, 0.047, 0.05}, {0.25, 0.24, 0.21}, {0.94, 0.65, 0.19}}},
                  u"Short luminous marks update in ordered columns.", kSignalLedger, 1, 10),
    BackdropRowOf(92, u"Calm", BackdropKind::Authored, false, 3,
                  {{{0.94, 0.91, 0.84}, {0.86, 0.82, 0.73}, {0.99, 0.98, 0.94}}},
                  u"Soft daylight moves over a lightly woven surface.", kMorningLinen, 0, 32),
    BackdropRowOf(126, u"Pastel", BackdropKind::Plain, true, 3,
                  {{{0.4, 0.32, 0.55}, {0.81, 0.66, 0.79}, {1, 0.93, 0.8}}},
                  u"Broad pastel strata with stepped lighting and soft colored contours.", {}, -1,
                  0),
    BackdropRowOf(127, u"Pastel", BackdropKind::Plain, true, 3,
                  {{{0.35, 0.49, 0.62}, {0.72, 0.85, 0.9}, {0.98, 0.94, 0.98}}},
                  u"Rounded pastel cloud surfaces with scalloped cel shadows.", {}, -1, 0),
    BackdropRowOf(128, u"Cartoon", BackdropKind::Plain, true, 3,
                  {{{0.17, 0.045, 0.22}, {0.96, 0.24, 0.48}, {1, 0.86, 0.38}}},
                  u"Glossy candy folds with bold cartoon shading.", {}, -1, 0),
    BackdropRowOf(129, u"Cartoon", BackdropKind::Plain, true, 3,
                  {{{0.055, 0.08, 0.18}, {0.18, 0.69, 0.84}, {1, 0.81, 0.28}}},
                  u"Sweeping comic ribbons with crisp ink contours.", {}, -1, 0),
    BackdropRowOf(130, u"Dark", BackdropKind::Plain, true, 3,
                  {{{0.014, 0.022, 0.045}, {0.12, 0.2, 0.3}, {0.4, 0.86, 0.83}}},
                  u"Dark beveled planes crossed by thin illuminated edges.", {}, -1, 0),
    BackdropRowOf(131, u"Dark", BackdropKind::Plain, true, 3,
                  {{{0.025, 0.014, 0.055}, {0.24, 0.13, 0.36}, {0.75, 0.48, 0.81}}},
                  u"Dark enamel ripples with offset rings and shaded relief.", {}, -1, 0),
    BackdropRowOf(132, u"Romance", BackdropKind::Plain, true, 3,
                  {{{0.22, 0.008, 0.04}, {0.68, 0.035, 0.12}, {1, 0.56, 0.65}}},
                  u"Soft ruby hearts drift through a red velvet field.", {}, -1, 0),
    BackdropRowOf(133, u"Romance", BackdropKind::Plain, true, 3,
                  {{{0.99, 0.98, 0.96}, {0.91, 0.73, 0.76}, {0.64, 0.14, 0.28}}},
                  u"Pearl hearts float over warm white with soft rose shadows.", {}, -1, 0),
    BackdropRowOf(134, u"Romance", BackdropKind::Plain, true, 3,
                  {{{0.013, 0.01, 0.025}, {0.3, 0.025, 0.12}, {1, 0.25, 0.5}}},
                  u"Luminous rose hearts emerge from a deep midnight field.", {}, -1, 0),
    BackdropRowOf(135, u"Romance", BackdropKind::Plain, true, 3,
                  {{{1, 0.94, 0.92}, {0.96, 0.66, 0.74}, {0.76, 0.25, 0.43}}},
                  u"Soft heart-shaped ripples wash across a light pink field.", {}, -1, 0),
    BackdropRowOf(136, u"Romance Cel", BackdropKind::Plain, true, 3,
                  {{{0.38, 0.014, 0.04}, {0.94, 0.12, 0.23}, {1, 0.77, 0.71}}},
                  u"Cut-paper hearts with crisp stepped shading on scarlet.", {}, -1, 0),
    BackdropRowOf(137, u"Romance Cel", BackdropKind::Plain, true, 3,
                  {{{1, 0.98, 0.94}, {0.87, 0.43, 0.5}, {0.35, 0.025, 0.08}}},
                  u"Ink-edged heart stamps on an ivory paper field.", {}, -1, 0),
    BackdropRowOf(138, u"Romance Cel", BackdropKind::Plain, true, 3,
                  {{{0.015, 0.015, 0.025}, {0.51, 0.025, 0.12}, {1, 0.54, 0.64}}},
                  u"Cel-shaded crimson heart emblems against near-black ink.", {}, -1, 0),
    BackdropRowOf(139, u"Romance Cel", BackdropKind::Plain, true, 3,
                  {{{1, 0.91, 0.87}, {0.93, 0.47, 0.65}, {0.44, 0.15, 0.33}}},
                  u"Playful heart stickers with colored outlines on light blush.", {}, -1, 0),
    BackdropRowOf(140, u"Psychedelic", BackdropKind::Plain, true, 3,
                  {{{0.09, 0.025, 0.17}, {0.95, 0.2, 0.41}, {1, 0.89, 0.28}}},
                  u"Rotating psychedelic petals with stepped enamel bands.", {}, -1, 0),
    BackdropRowOf(141, u"Psychedelic", BackdropKind::Plain, true, 3,
                  {{{0.035, 0.085, 0.12}, {0.19, 0.73, 0.58}, {0.98, 0.79, 0.56}}},
                  u"Surreal eyes drift through an undulating ink garden.", {}, -1, 0),
    BackdropRowOf(142, u"Psychedelic", BackdropKind::Plain, true, 3,
                  {{{0.065, 0.025, 0.14}, {0.72, 0.24, 0.88}, {1, 0.82, 0.43}}},
                  u"Warped checker ribbons and thick psychedelic ink contours.", {}, -1, 0),
    BackdropRowOf(143, u"Psychedelic", BackdropKind::Plain, true, 3,
                  {{{0.015, 0.027, 0.11}, {0.27, 0.26, 0.7}, {0.93, 0.84, 0.6}}},
                  u"Nested moons and rippling orbital engravings on dark indigo.", {}, -1, 0),
    BackdropRowOf(144, u"Cartoon Playground", BackdropKind::Plain, true, 3,
                  {{{0.2, 0.11, 0.31}, {0.82, 0.48, 0.67}, {1, 0.91, 0.78}}},
                  u"Puffy marching cushions with soft bevels and little sleepy faces.", {}, -1, 0),
    BackdropRowOf(145, u"Cartoon Playground", BackdropKind::Plain, true, 3,
                  {{{0.025, 0.05, 0.16}, {0.3, 0.42, 0.74}, {0.94, 0.83, 0.58}}},
                  u"Ringed sleepy worlds bob through a broad midnight sky.", {}, -1, 0),
    BackdropRowOf(146, u"Cartoon Playground", BackdropKind::Plain, true, 3,
                  {{{0.16, 0.04, 0.2}, {0.86, 0.28, 0.4}, {1, 0.89, 0.34}}},
                  u"Polished jellybean shapes tumble over curved candy stripes.", {}, -1, 0),
    BackdropRowOf(147, u"Cartoon Playground", BackdropKind::Plain, true, 3,
                  {{{0.04, 0.22, 0.26}, {0.22, 0.68, 0.66}, {0.98, 0.78, 0.46}}},
                  u"Uneven window panes wobble with elastic beveled frames.", {}, -1, 0),
    BackdropRowOf(148, u"Cartoon Playground", BackdropKind::Plain, true, 3,
                  {{{0.2, 0.04, 0.17}, {0.96, 0.37, 0.26}, {1, 0.84, 0.54}}},
                  u"Interwoven noodle ribbons curl through contrasting enamel bands.", {}, -1, 0),
    BackdropRowOf(149, u"Cartoon Playground", BackdropKind::Plain, true, 3,
                  {{{0.16, 0.065, 0.04}, {0.66, 0.39, 0.24}, {1, 0.91, 0.76}}},
                  u"Milky tea waves carry glossy pearls beneath a tilted straw.", {}, -1, 0),
    BackdropRowOf(150, u"Cartoon Playground", BackdropKind::Plain, true, 3,
                  {{{0.06, 0.15, 0.12}, {0.45, 0.66, 0.39}, {0.96, 0.79, 0.57}}},
                  u"Scalloped mushroom canopies sway above a tiny stem village.", {}, -1, 0),
    BackdropRowOf(151, u"Cartoon Playground", BackdropKind::Plain, true, 3,
                  {{{0.14, 0.075, 0.28}, {0.56, 0.33, 0.83}, {1, 0.77, 0.41}}},
                  u"Striped bent socks bounce with elastic heels and cuffs.", {}, -1, 0),
    BackdropRowOf(152, u"Cartoon Playground", BackdropKind::Plain, true, 3,
                  {{{0.07, 0.14, 0.21}, {0.18, 0.67, 0.69}, {0.94, 0.86, 0.52}}},
                  u"Meshing gummy cogwheels turn through stepped sugar highlights.", {}, -1, 0),
    BackdropRowOf(153, u"Cartoon Playground", BackdropKind::Plain, true, 3,
                  {{{0.12, 0.19, 0.23}, {0.43, 0.63, 0.64}, {0.96, 0.83, 0.72}}},
                  u"Irregular smooth stones glance around with curious paired eyes.", {}, -1, 0),
    BackdropRowOf(154, u"Cozy Funk", BackdropKind::Plain, true, 3,
                  {{{0.22, 0.13, 0.17}, {0.63, 0.38, 0.37}, {0.96, 0.84, 0.67}}},
                  u"Padded diamond patches rise and settle along stitched seams.", {}, -1, 0),
    BackdropRowOf(155, u"Cozy Funk", BackdropKind::Plain, true, 3,
                  {{{0.25, 0.09, 0.035}, {0.74, 0.39, 0.11}, {1, 0.86, 0.47}}},
                  u"Rounded toast tiles warm with crust bands and butter diamonds.", {}, -1, 0),
    BackdropRowOf(156, u"Cozy Funk", BackdropKind::Plain, true, 3,
                  {{{0.055, 0.17, 0.15}, {0.28, 0.55, 0.35}, {0.92, 0.82, 0.49}}},
                  u"Zigzags and curling loops alternate across a wavy textile field.", {}, -1, 0),
    BackdropRowOf(157, u"Cozy Funk", BackdropKind::Plain, true, 3,
                  {{{0.19, 0.055, 0.13}, {0.89, 0.38, 0.36}, {1, 0.9, 0.62}}},
                  u"Scalloped daisies rotate around rich sunken flower centers.", {}, -1, 0),
    BackdropRowOf(158, u"Cozy Funk", BackdropKind::Plain, true, 3,
                  {{{0.18, 0.09, 0.055}, {0.62, 0.35, 0.19}, {0.97, 0.84, 0.65}}},
                  u"Layered pudding hills rock beneath smooth caramel caps.", {}, -1, 0),
    BackdropRowOf(159, u"Cozy Funk", BackdropKind::Plain, true, 3,
                  {{{0.06, 0.13, 0.23}, {0.33, 0.55, 0.67}, {0.95, 0.79, 0.64}}},
                  u"Folded paper diamonds sail on fine wavering strings.", {}, -1, 0),
    BackdropRowOf(160, u"Cozy Funk", BackdropKind::Plain, true, 3,
                  {{{0.14, 0.15, 0.1}, {0.46, 0.48, 0.27}, {0.88, 0.79, 0.56}}},
                  u"Interlocking knitted chevrons breathe with woven rib shading.", {}, -1, 0),
    BackdropRowOf(161, u"Cozy Funk", BackdropKind::Plain, true, 3,
                  {{{0.14, 0.085, 0.24}, {0.65, 0.37, 0.55}, {0.98, 0.79, 0.51}}},
                  u"Stacked rubber arches bend over broad shaded rainbow bands.", {}, -1, 0),
    BackdropRowOf(162, u"Cozy Funk", BackdropKind::Plain, true, 3,
                  {{{0.09, 0.025, 0.09}, {0.64, 0.16, 0.21}, {1, 0.66, 0.33}}},
                  u"Warm wax lobes merge into a slow, continuous lounge field.", {}, -1, 0),
    BackdropRowOf(163, u"Cozy Funk", BackdropKind::Plain, true, 3,
                  {{{0.025, 0.04, 0.11}, {0.22, 0.32, 0.49}, {0.91, 0.81, 0.57}}},
                  u"Hanging crescents and diamonds sway from fine mobile wires.", {}, -1, 0),
    BackdropRowOf(
        164, u"Pixel Demos", BackdropKind::Plain, true, 3,
        {{{0.025, 0.012, 0.09}, {0.65, 0.1, 0.82}, {0.43, 1, 0.79}}},
        u"Sixteen bands of violet and mint plasma cycle across a crisp low-resolution grid.", {},
        -1, 0),
    BackdropRowOf(165, u"Pixel Demos", BackdropKind::Plain, true, 3,
                  {{{0.016, 0.023, 0.065}, {0.12, 0.48, 0.81}, {1, 0.72, 0.4}}},
                  u"Stacked metallic raster bands weave over a stepped midnight wave.", {}, -1, 0),
    BackdropRowOf(166, u"Pixel Demos", BackdropKind::Plain, true, 3,
                  {{{0.012, 0.018, 0.075}, {0.13, 0.28, 0.67}, {1, 0.75, 0.18}}},
                  u"Angular tiled walls spiral into a pixelated blue and amber vanishing point.",
                  {}, -1, 0),
    BackdropRowOf(167, u"Pixel Demos", BackdropKind::Plain, true, 3,
                  {{{0.12, 0.015, 0.045}, {0.88, 0.16, 0.21}, {1, 0.85, 0.57}}},
                  u"A rotating, zooming mosaic of nested square tiles in a warm limited palette.",
                  {}, -1, 0),
    BackdropRowOf(168, u"Pixel Demos", BackdropKind::Plain, true, 3,
                  {{{0.025, 0.04, 0.07}, {0.16, 0.67, 0.65}, {0.93, 0.75, 1}}},
                  u"Broad twisting ribbons cross a dark raster field with stepped face shading.",
                  {}, -1, 0),
    BackdropRowOf(169, u"Pixel Demos", BackdropKind::Plain, true, 3,
                  {{{0.008, 0.013, 0.055}, {0.32, 0.27, 0.73}, {0.72, 0.91, 1}}},
                  u"Layers of square stars stream through an indigo pixel sky.", {}, -1, 0),
    BackdropRowOf(170, u"Pixel Demos", BackdropKind::Plain, true, 3,
                  {{{0.018, 0.085, 0.09}, {0.11, 0.56, 0.38}, {0.96, 0.97, 0.65}}},
                  u"Two moving wave sources create hard-edged teal and cream interference bands.",
                  {}, -1, 0),
    BackdropRowOf(171, u"Pixel Demos", BackdropKind::Plain, true, 3,
                  {{{0.035, 0.012, 0.1}, {0.74, 0.15, 0.5}, {1, 0.74, 0.27}}},
                  u"A scrolling checker floor meets a striped sunset on a low-resolution horizon.",
                  {}, -1, 0),
}};
static_assert(RowsFollowFamily(kBackdrops, EffectFamily::Backdrop));

constexpr std::u16string_view kNotABackdropFamily = u"Backdrops";
constexpr std::u16string_view kAuthoredHoldReason =
    u"One of the seven authored designs. It is held out of the gallery and out of every "
    u"placement tool until the per-design release proof in BACKDROPS_AND_BORDERS_PLAN.md BX3.3 "
    u"is green. A project that already places one still loads, renders, and round-trips it.";
constexpr std::u16string_view kWithdrawnHoldReason =
    u"Withdrawn from the gallery and from every placement tool. A project that already places "
    u"one still loads, renders, and round-trips it.";

// Where the middle colour of a three-colour backdrop sits, in percent.
constexpr double kMiddleStopOffset = 55.0;
constexpr std::uint64_t kMiddleStopId = 5;

std::vector<EffectType> TypesWhere(bool offeredOnly) {
  std::vector<EffectType> types;
  types.reserve(kBackdropCount);
  for (const BackdropRow& row : kBackdrops) {
    if (!offeredOnly || row.offered) types.push_back(row.type);
  }
  return types;
}

}  // namespace

std::span<const BackdropRow> BackdropTable() {
  return kBackdrops;
}

const BackdropRow* FindBackdropRow(EffectType type) {
  return FindFamilyRow(kBackdrops, EffectFamily::Backdrop, type);
}

const BackdropRow* FindBackdropRowByName(std::u16string_view name) {
  return FindFamilyRowByName(kBackdrops, name);
}

std::span<const EffectType> AllBackdropTypes() {
  static const std::vector<EffectType> types = TypesWhere(false);
  return types;
}

std::span<const EffectType> BackdropTypes() {
  static const std::vector<EffectType> types = TypesWhere(true);
  return types;
}

std::u16string_view BackdropFamilyName(EffectType type) {
  const BackdropRow* row = FindBackdropRow(type);
  return row ? row->family : kNotABackdropFamily;
}

std::u16string_view BackdropDescription(EffectType type) {
  const BackdropRow* row = FindBackdropRow(type);
  return row ? row->description : std::u16string_view{};
}

std::u16string_view BackdropHoldReason(EffectType type) {
  const BackdropRow* row = FindBackdropRow(type);
  if (row == nullptr || row->offered) return {};
  return row->kind == BackdropKind::Authored ? kAuthoredHoldReason : kWithdrawnHoldReason;
}

int BackdropLoopSeconds(EffectType type) {
  const BackdropRow* row = FindBackdropRow(type);
  return row ? row->loopSeconds : 0;
}

bool IsBackdropPlaceable(EffectType type) {
  const BackdropRow* row = FindBackdropRow(type);
  return row != nullptr && row->offered;
}

bool IsOverlayBackdrop(EffectType type) {
  const BackdropRow* row = FindBackdropRow(type);
  return row != nullptr && row->kind == BackdropKind::Overlay;
}

Gradient BackdropDefaultGradient(EffectType type) {
  const BackdropRow* row = FindBackdropRow(type);
  if (row == nullptr) return MakeSolidGradient(1.0, 1.0, 1.0);
  const BackdropColor& first = row->colors[0];
  Gradient gradient = MakeSolidGradient(first.red, first.green, first.blue);
  // The last colour goes on the end stop (id 2); a middle colour gets a stop of its own.
  const int colorCount = std::clamp(row->colorCount, 1, 3);
  const BackdropColor& last = row->colors[static_cast<std::size_t>(colorCount - 1)];
  GradientColorStop& end = gradient.colorStops.back();
  end.red = Curve(last.red);
  end.green = Curve(last.green);
  end.blue = Curve(last.blue);
  if (colorCount == 3) {
    const BackdropColor& middle = row->colors[1];
    gradient.colorStops.insert(gradient.colorStops.end() - 1,
                               MakeGradientColorStop(kMiddleStopId, kMiddleStopOffset, middle.red,
                                                     middle.green, middle.blue));
  }
  return gradient;
}

}  // namespace rhv::project
