#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "catalog/effects/effect_block_layout.h"
#include "catalog/effects/look_params.h"
#include "catalog/effects/post_fx_table.h"

namespace rhv::project {

// Which named parameter of an effect fills which slot of its block, type by type. Only values
// copied as they are evaluated are listed: "Mix" always goes to kEffectSlotMix, and what the
// packer works out itself (family indexes, clocks, randoms, layout boxes, colours) is its own.

namespace effect_slot_lists {

// Names that fill consecutive slots from the first.
template <std::size_t N>
constexpr std::array<EffectSlot, N> Consecutive(std::size_t first,
                                                const std::u16string_view (&names)[N]) {
  std::array<EffectSlot, N> slots{};
  for (std::size_t i = 0; i < N; ++i)
    slots[i] = {names[i], static_cast<std::uint8_t>(first + i)};
  return slots;
}

template <std::size_t N, std::size_t M>
constexpr std::array<EffectSlot, N + M> Join(const std::array<EffectSlot, N>& head,
                                             const std::array<EffectSlot, M>& tail) {
  std::array<EffectSlot, N + M> slots{};
  for (std::size_t i = 0; i < N; ++i)
    slots[i] = head[i];
  for (std::size_t i = 0; i < M; ++i)
    slots[N + i] = tail[i];
  return slots;
}

// Film looks: "Amount", the look's three values, "Speed".
constexpr std::array<EffectSlot, 5> FilmLook(std::u16string_view a, std::u16string_view b,
                                             std::u16string_view c) {
  return Consecutive(1, {u"Amount", a, b, c, u"Speed"});
}

// Lenses: "Amount", then the lens's four values.
constexpr std::array<EffectSlot, 5> Lens(std::u16string_view a, std::u16string_view b,
                                         std::u16string_view c, std::u16string_view d) {
  return Consecutive(1, {u"Amount", a, b, c, d});
}

inline constexpr std::array<EffectSlot, 2> kBlendAndOpacity{{{u"Blend Mode", 1}, {u"Opacity", 2}}};
inline constexpr std::array<EffectSlot, 3> kTextureCommon =
    Join(kBlendAndOpacity, Consecutive(3, {u"Ramp Source"}));
inline constexpr std::array<EffectSlot, 8> kBackdropCommon =
    Join(kBlendAndOpacity,
         Consecutive(6, {u"Scale", u"Rotation", u"Offset X", u"Offset Y", u"Seed", u"Detail"}));

// Textures: the common three, then their own values from slot 6.
template <std::size_t N>
constexpr std::array<EffectSlot, 3 + N> Texture(const std::u16string_view (&own)[N]) {
  return Join(kTextureCommon, Consecutive(6, own));
}

// Backdrops with values of their own: the common eight, then their own from slot 12.
template <std::size_t N>
constexpr std::array<EffectSlot, 8 + N> Backdrop(const std::u16string_view (&own)[N]) {
  return Join(kBackdropCommon, Consecutive(12, own));
}

// Post FX: "Amount", then the row's specs in order.
struct PostFxSlotList {
  std::array<EffectSlot, 5> slots{};
  std::size_t count = 0;
};

inline constexpr std::array<PostFxSlotList, kPostFxCount> kPostFx = [] {
  std::array<PostFxSlotList, kPostFxCount> all{};
  for (std::size_t row = 0; row < all.size(); ++row) {
    PostFxSlotList& list = all[row];
    list.slots[list.count++] = {u"Amount", 0};
    for (const PostFxParamSpec& spec : kPostFxRows[row].specs) {
      if (spec.name == nullptr) continue;
      list.slots[list.count] = {spec.name, static_cast<std::uint8_t>(list.count)};
      ++list.count;
    }
  }
  return all;
}();

}  // namespace effect_slot_lists

inline constexpr auto kTransformSlots = effect_slot_lists::Consecutive(
    0, {u"Position X", u"Position Y", u"Scale", u"Rotation", u"Opacity"});
inline constexpr auto kGaussianBlurSlots =
    effect_slot_lists::Consecutive(0, {u"Radius", u"Extend Edges"});
inline constexpr auto kBrightnessContrastSlots =
    effect_slot_lists::Consecutive(0, {u"Brightness", u"Contrast"});
inline constexpr auto kColorAdjustSlots = effect_slot_lists::Consecutive(
    0, {u"Exposure", u"Contrast", u"Saturation", u"Temperature", u"Tint"});
inline constexpr std::array<EffectSlot, 4> kLumaKeySlots{
    {{u"Threshold", 0}, {u"Softness", 1}, {u"Choke", 4}, {u"View", 5}}};
inline constexpr auto kChromaKeySlots = effect_slot_lists::Consecutive(
    0, {u"Hue", u"Tolerance", u"Softness", u"Despill", u"Choke", u"View"});
inline constexpr auto kDropShadowSlots =
    effect_slot_lists::Consecutive(0, {u"Distance", u"Direction", u"Softness", u"Opacity"});
inline constexpr auto kSharpenSlots = effect_slot_lists::Consecutive(0, {u"Amount"});
// Stabilize draws with the Transform kernel: the correction offset and full opacity are the
// packer's, the zoom is the transform's scale.
inline constexpr std::array<EffectSlot, 1> kStabilizeSlots{{{u"Zoom", 2}}};
// The box in slots 0 to 3 is laid out by the packer.
inline constexpr std::array<EffectSlot, 1> kTimecodeSlots{{{u"Opacity", 4}}};

inline constexpr auto kVhsSlots = effect_slot_lists::FilmLook(u"Tracking", u"Softness", u"Noise");
inline constexpr auto kOldFilmSlots = effect_slot_lists::FilmLook(u"Grain", u"Flicker", u"Specks");
inline constexpr auto kFilmBurnSlots = effect_slot_lists::FilmLook(u"Scale", u"Drift", u"Heat");
inline constexpr auto kNightScopeSlots =
    effect_slot_lists::FilmLook(u"Glow", u"Grain", u"Vignette");
inline constexpr auto kToyCameraSlots =
    effect_slot_lists::FilmLook(u"Fringe", u"Vignette", u"Punch");

// Every stylize effect has the same five values.
inline constexpr auto kStylizeSlots =
    effect_slot_lists::Consecutive(1, {u"Intensity", u"Scale", u"Speed", u"Chaos", u"Hue"});

inline constexpr auto kFilmGrainSlots = effect_slot_lists::Texture(
    {u"Amount", u"Size", u"Chroma", u"Shadows", u"Midtones", u"Highlights", u"Animate", u"Seed"});
inline constexpr auto kDitherSlots =
    effect_slot_lists::Texture({u"Pattern", u"Levels", u"Amount", u"Animate"});
inline constexpr auto kHalftoneSlots = effect_slot_lists::Texture(
    {u"Shape", u"Cell Size", u"Angle", u"Aspect", u"Size Source", u"Sharpness"});
inline constexpr auto kBokehSlots = effect_slot_lists::Texture(
    {u"Density", u"Size", u"Size Variation", u"Softness", u"Aspect", u"Rotation", u"Drift Speed",
     u"Drift Direction", u"Seed", u"Shape", u"Sides"});
inline constexpr auto kDustAndScratchesSlots = effect_slot_lists::Texture(
    {u"Specks", u"Scratches", u"Length", u"Thickness", u"Flicker", u"Seed"});
inline constexpr auto kLightLeakSlots = effect_slot_lists::Texture(
    {u"Angle", u"Position", u"Width", u"Softness", u"Bloom", u"Drift Speed", u"Shape", u"Origin X",
     u"Origin Y", u"Spread", u"Length", u"Ray Density", u"Seed"});
inline constexpr auto kGradientWashSlots = effect_slot_lists::kTextureCommon;
inline constexpr auto kSoftNoiseSlots =
    effect_slot_lists::Texture({u"Octaves", u"Scale", u"Contrast", u"Drift Speed", u"Seed"});
inline constexpr auto kPaperTextureSlots = effect_slot_lists::Texture(
    {u"Style", u"Scale", u"Relief", u"Fiber Amount", u"Crease Amount", u"Light Angle", u"Seed"});
inline constexpr auto kShadowPatternSlots =
    effect_slot_lists::Texture({u"Pattern", u"Softness", u"Scale", u"Angle", u"Position X",
                                u"Position Y", u"Spacing", u"Seed", u"Sway"});

inline constexpr auto kAnamorphicSlots =
    effect_slot_lists::Lens(u"Length", u"Threshold", u"Tint", u"Softness");
inline constexpr auto kSwirlLensSlots =
    effect_slot_lists::Lens(u"Swirl", u"Clear Center", u"Vignette", u"Softness");
inline constexpr auto kMistFilterSlots =
    effect_slot_lists::Lens(u"Size", u"Threshold", u"Lift", u"Warmth");
inline constexpr auto kOldGlassSlots =
    effect_slot_lists::Lens(u"Distortion", u"Fringe", u"Corner Softness", u"Vignette");
inline constexpr auto kTiltShiftSlots =
    effect_slot_lists::Lens(u"Position", u"Focus Width", u"Angle", u"Falloff");

inline constexpr auto kBackdropSlots = effect_slot_lists::kBackdropCommon;
inline constexpr auto kFieldRecorderSlots = effect_slot_lists::Backdrop(
    {u"Layout", u"Inset", u"Line Weight", u"Readout", u"Audio Meters", u"Meter Activity"});
inline constexpr auto kLongRangeScopeSlots = effect_slot_lists::Backdrop(
    {u"Reticle", u"Vignette", u"Line Weight", u"Sway", u"Breathing Rate", u"Lens Glint"});
inline constexpr auto kWatchtowerSlots = effect_slot_lists::Backdrop(
    {u"Layout", u"Camera Number", u"Timestamp", u"Scan Line", u"Detection Boxes", u"Interference"});
inline constexpr auto kNeonCircuitSlots = effect_slot_lists::Backdrop(
    {u"Geometry", u"Nodes", u"Line Weight", u"Glow", u"Pulse Width", u"Trail"});
inline constexpr auto kInkNotesSlots =
    effect_slot_lists::Backdrop({u"Marks", u"Amount", u"Stroke", u"Roughness", u"Hold", u"Motion"});
inline constexpr auto kGildedGardenSlots = effect_slot_lists::Backdrop(
    {u"Ornament", u"Coverage", u"Density", u"Line Weight", u"Leaf Motion", u"Shimmer"});
inline constexpr auto kLightwellSlots =
    effect_slot_lists::Backdrop({u"Quiet Area", u"Quiet Size", u"Beam Width", u"Spread", u"Dust"});
inline constexpr auto kBulletinLayersSlots = effect_slot_lists::Backdrop(
    {u"Quiet Area", u"Quiet Size", u"Panels", u"Gutter", u"Accent Width"});
inline constexpr auto kElasticBlocksSlots =
    effect_slot_lists::Backdrop({u"Quiet Area", u"Quiet Size", u"Blocks", u"Stretch", u"Hold"});
inline constexpr auto kPaperHillsSlots = effect_slot_lists::Backdrop(
    {u"Quiet Area", u"Quiet Size", u"Layers", u"Cut Roughness", u"Parallax"});
inline constexpr auto kOffsetPrintSlots = effect_slot_lists::Backdrop(
    {u"Quiet Area", u"Quiet Size", u"Registration", u"Ink Coverage", u"Paper Tooth"});
inline constexpr auto kSignalLedgerSlots = effect_slot_lists::Backdrop(
    {u"Quiet Area", u"Quiet Size", u"Columns", u"Row Density", u"Persistence"});
inline constexpr auto kMorningLinenSlots = effect_slot_lists::Backdrop(
    {u"Quiet Area", u"Quiet Size", u"Weave", u"Relief", u"Light Spread"});

// The shape code in slot 0 and the bar colour in slots 5 to 7 are worked out by the packer.
inline constexpr auto kApertureSlots =
    effect_slot_lists::Consecutive(1, {u"Aspect", u"Amount", u"Softness", u"Center"});
inline constexpr auto kAnalogTvSlots = effect_slot_lists::Consecutive(
    0, {u"System", u"Signal", u"Snow", u"Chroma Bleed", u"Dot Crawl", u"Scanlines", u"Interlace",
        u"Sync Tear", u"Vertical Roll", u"Ghosting", u"Tracking", u"Color Drift", u"Geometry",
        u"Bloom", u"Vignette"});

// The slots of a Post FX type, by its row of the Post FX table.
constexpr std::span<const EffectSlot> PostFxSlots(std::size_t row) {
  const effect_slot_lists::PostFxSlotList& list = effect_slot_lists::kPostFx[row];
  return std::span<const EffectSlot>(list.slots.data(), list.count);
}

}  // namespace rhv::project
