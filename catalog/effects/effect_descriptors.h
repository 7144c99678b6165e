#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "catalog/effects/effect_block_layout.h"
#include "catalog/effects/effect_slots.h"
#include "catalog/effects/effect_types.h"
#include "catalog/effects/post_fx_table.h"
#include "project/records/effect.h"

namespace rhv::project {

// The groups of effect types that share a table of their own, a parameter builder or a kernel.
enum class EffectFamily : std::int32_t {
  Core,  // the picture and time effects 0 to 12
  Analog,
  Look,
  Stylize,
  Texture,
  Particles,
  MusicVisualization,
  Border,
  Audio,
  Backdrop,
  Cutout,
  Follow,
  Lens,
  PostFx,
  Aperture,
  AnalogTv,
  Captions,  // the last family
};

inline constexpr std::size_t kEffectFamilyCount =
    static_cast<std::size_t>(EffectFamily::Captions) + 1;

// Everything known of an effect type without building an effect: the one place its identity
// lives. The catalogue's names, categories, stages and family rows, the compositor's kernel
// codes and the program renderer's slots are all read from here.
struct EffectDescriptor {
  EffectType type{};
  std::u16string_view name;
  EffectFamily family = EffectFamily::Core;
  std::u16string_view category;
  EffectStage stage = EffectStage::VideoPixels;
  // The default parameters carry a "Mix".
  bool hasMix = false;
  // The compositor kernel its block is drawn with; None when the type has no block.
  EffectKernel kernel = EffectKernel::None;
  // The named parameters the kernel reads and the block slots they fill (effect_slots.h).
  std::span<const EffectSlot> slots;
  // Empty for most types; backdrops are described by the backdrop catalogue.
  std::u16string_view description;
  // The type's row among its family, in value order.
  int familyIndex = 0;
};

namespace effect_table_rows {

using F = EffectFamily;
using K = EffectKernel;
using S = EffectStage;
inline constexpr bool kMix = true;

constexpr EffectDescriptor Single(std::uint32_t id, std::u16string_view name, EffectFamily family,
                                  std::u16string_view category, EffectStage stage, bool mix,
                                  EffectKernel kernel, std::span<const EffectSlot> slots = {},
                                  std::u16string_view description = {}) {
  return {ToEffectType(id), name, family, category, stage, mix, kernel, slots, description, 0};
}
constexpr EffectDescriptor Analog(std::uint32_t id, std::u16string_view name,
                                  std::span<const EffectSlot> slots) {
  return Single(id, name, F::Analog, u"Analog", S::VideoPixels, kMix, K::FilmLook, slots);
}
constexpr EffectDescriptor Stylize(std::uint32_t id, std::u16string_view name) {
  return Single(id, name, F::Stylize, u"Stylize", S::VideoPixels, kMix, K::Stylize, kStylizeSlots);
}
constexpr EffectDescriptor Texture(std::uint32_t id, std::u16string_view name,
                                   std::span<const EffectSlot> slots) {
  return Single(id, name, F::Texture, u"Overlay", S::VideoPixels, !kMix, K::Texture, slots);
}
constexpr EffectDescriptor Audio(std::uint32_t id, std::u16string_view name,
                                 std::u16string_view category) {
  return Single(id, name, F::Audio, category, S::Audio, !kMix, K::None);
}
constexpr EffectDescriptor Backdrop(std::uint32_t id, std::u16string_view name,
                                    std::span<const EffectSlot> slots = kBackdropSlots) {
  return Single(id, name, F::Backdrop, u"Backdrop", S::VideoPixels, !kMix, K::Backdrop, slots);
}
constexpr EffectDescriptor Lens(std::uint32_t id, std::u16string_view name,
                                std::span<const EffectSlot> slots) {
  return Single(id, name, F::Lens, u"Lens", S::VideoPixels, kMix, K::Lens, slots);
}
// Name and description come from the Post FX table; each filter has a kernel of its own.
constexpr EffectDescriptor PostFx(std::uint32_t id) {
  const std::size_t row = id - static_cast<std::uint32_t>(kPostFxRows.front().type);
  const PostFxRow& filter = kPostFxRows[row];
  return Single(id, filter.name, F::PostFx, u"Post FX", S::VideoPixels, kMix,
                static_cast<EffectKernel>(EffectKernelCode(kFirstFilterKernel) + row),
                PostFxSlots(row), filter.description);
}

// Every effect type in value order.
inline constexpr EffectDescriptor kRows[] = {
    Single(0, u"Transform", F::Core, u"Geometry", S::VideoPixels, !kMix, K::Transform,
           kTransformSlots),
    Single(1, u"Gaussian Blur", F::Core, u"Detail", S::VideoPixels, kMix, K::GaussianBlur,
           kGaussianBlurSlots),
    Single(2, u"Brightness Contrast", F::Core, u"Color", S::VideoPixels, kMix,
           K::BrightnessContrast, kBrightnessContrastSlots),
    Single(3, u"Color Adjust", F::Core, u"Color", S::VideoPixels, kMix, K::ColorAdjust,
           kColorAdjustSlots),
    Single(4, u"Luma Key", F::Core, u"Keying", S::VideoPixels, kMix, K::LumaKey, kLumaKeySlots),
    Single(5, u"Chroma Key", F::Core, u"Keying", S::VideoPixels, kMix, K::ChromaKey,
           kChromaKeySlots),
    Single(6, u"Drop Shadow", F::Core, u"Detail", S::VideoPixels, !kMix, K::DropShadow,
           kDropShadowSlots,
           u"Shadows transparent edges on titles, graphics, and keyed footage. It has no visible "
           u"result on an opaque picture; use Border for that."),
    Single(7, u"Sharpen", F::Core, u"Detail", S::VideoPixels, kMix, K::Sharpen, kSharpenSlots),
    Single(8, u"Stabilize", F::Core, u"Detail", S::VideoPixels, !kMix, K::Transform,
           kStabilizeSlots),
    Single(9, u"Slow Shutter", F::Core, u"Time", S::TemporalBlend, kMix, K::None),
    Single(10, u"Step Rate", F::Core, u"Time", S::FrameSelection, !kMix, K::None),
    Single(11, u"Frame Hold", F::Core, u"Time", S::FrameSelection, !kMix, K::None),
    Single(12, u"Timecode", F::Core, u"Time", S::VideoPixels, !kMix, K::Timecode, kTimecodeSlots),
    Analog(13, u"VHS", kVhsSlots),
    Analog(14, u"Old Film", kOldFilmSlots),
    Analog(15, u"Film Burn", kFilmBurnSlots),
    Analog(16, u"Night Scope", kNightScopeSlots),
    Analog(17, u"Toy Camera", kToyCameraSlots),
    Single(18, u"Look", F::Look, u"Color", S::VideoPixels, !kMix, K::Look, kLookParamSlots),
    Stylize(19, u"Cel Shade"),
    Stylize(20, u"Ink Bleed"),
    Stylize(21, u"Paint Drip"),
    Stylize(22, u"CRT Scanlines"),
    Stylize(23, u"Pixel Grid"),
    Stylize(24, u"Signal Tear"),
    Stylize(25, u"Neon Edge"),
    Stylize(26, u"Plasma Bloom"),
    Stylize(27, u"Prism Spin"),
    Stylize(28, u"Thermal Scan"),
    Stylize(29, u"Heat Shimmer"),
    Stylize(30, u"X-Ray Pulse"),
    Texture(31, u"Film Grain", kFilmGrainSlots),
    Texture(32, u"Dither", kDitherSlots),
    Texture(33, u"Halftone", kHalftoneSlots),
    Texture(34, u"Bokeh", kBokehSlots),
    Texture(35, u"Dust and Scratches", kDustAndScratchesSlots),
    Texture(36, u"Light Leak", kLightLeakSlots),
    Texture(37, u"Gradient Wash", kGradientWashSlots),
    Texture(38, u"Soft Noise", kSoftNoiseSlots),
    // The particle area of the block is filled from the particle settings, not from slots.
    Single(39, u"Particle System", F::Particles, u"Generate", S::VideoPixels, !kMix, K::Particles),
    Single(40, u"Music Visualization", F::MusicVisualization, u"Generate", S::VideoPixels, !kMix,
           K::OverlaySlot),
    Single(41, u"Border", F::Border, u"Detail", S::Placement, !kMix, K::None, {},
           u"Frames an opaque placed picture and can cast a rectangular shadow. For a shadow that "
           u"follows transparent edges, use Drop Shadow."),
    Audio(42, u"Gain", u"Levels"),
    Audio(43, u"High Pass", u"Filters"),
    Audio(44, u"Low Pass", u"Filters"),
    Audio(45, u"Compressor", u"Dynamics"),
    Backdrop(46, u"Drift"),
    Backdrop(47, u"Warp"),
    Backdrop(48, u"Liquid"),
    Backdrop(49, u"Aurora"),
    Backdrop(50, u"Caustics"),
    Backdrop(51, u"Nebula"),
    Backdrop(52, u"Smoke"),
    Backdrop(53, u"Ripples"),
    Backdrop(54, u"Grid Horizon"),
    Backdrop(55, u"Starfield"),
    Backdrop(56, u"Tunnel"),
    Backdrop(57, u"Bars"),
    Backdrop(58, u"Rotozoom"),
    Backdrop(59, u"Twister"),
    Backdrop(60, u"Truchet"),
    Backdrop(61, u"Halftone Wave"),
    Backdrop(62, u"Metaballs"),
    Backdrop(63, u"Escape"),
    Backdrop(64, u"Kaleidoscope"),
    Backdrop(65, u"Voronoi"),
    Backdrop(66, u"Flow"),
    Backdrop(67, u"Volume"),
    Backdrop(68, u"Corridor"),
    Backdrop(69, u"Refract"),
    // The matte is made by the cutout matte cache; the compositor has no kernel for it.
    Single(70, u"Cutout", F::Cutout, u"Keying", S::VideoPixels, kMix, K::None),
    Audio(71, u"Denoise", u"Restoration"),
    Backdrop(72, u"Field Recorder", kFieldRecorderSlots),
    Backdrop(73, u"Long-Range Scope", kLongRangeScopeSlots),
    Backdrop(74, u"Watchtower", kWatchtowerSlots),
    Backdrop(75, u"Neon Circuit", kNeonCircuitSlots),
    Backdrop(76, u"Ink Notes", kInkNotesSlots),
    Backdrop(77, u"Gilded Garden", kGildedGardenSlots),
    Single(78, u"Follow", F::Follow, u"Detail", S::Placement, !kMix, K::None, {},
           u"Pans and zooms so a marked target stays framed. Mark the target in the Output "
           u"Viewer, then analyze the source once; the framing knobs are instant after that. "
           u"Zoom must be above 100 percent for there to be any room to pan."),
    Lens(79, u"Anamorphic", kAnamorphicSlots),
    Lens(80, u"Swirl Lens", kSwirlLensSlots),
    Lens(81, u"Mist Filter", kMistFilterSlots),
    Lens(82, u"Old Glass", kOldGlassSlots),
    Lens(83, u"Tilt Shift", kTiltShiftSlots),
    Texture(84, u"Paper Texture", kPaperTextureSlots),
    Texture(85, u"Shadow Pattern", kShadowPatternSlots),
    Backdrop(86, u"Lightwell", kLightwellSlots),
    Backdrop(87, u"Bulletin Layers", kBulletinLayersSlots),
    Backdrop(88, u"Elastic Blocks", kElasticBlocksSlots),
    Backdrop(89, u"Paper Hills", kPaperHillsSlots),
    Backdrop(90, u"Offset Print", kOffsetPrintSlots),
    Backdrop(91, u"Signal Ledger", kSignalLedgerSlots),
    Backdrop(92, u"Morning Linen", kMorningLinenSlots),
    PostFx(93),
    PostFx(94),
    PostFx(95),
    PostFx(96),
    PostFx(97),
    PostFx(98),
    PostFx(99),
    PostFx(100),
    PostFx(101),
    PostFx(102),
    PostFx(103),
    PostFx(104),
    PostFx(105),
    PostFx(106),
    PostFx(107),
    PostFx(108),
    PostFx(109),
    PostFx(110),
    PostFx(111),
    PostFx(112),
    PostFx(113),
    PostFx(114),
    PostFx(115),
    PostFx(116),
    PostFx(117),
    PostFx(118),
    PostFx(119),
    PostFx(120),
    PostFx(121),
    PostFx(122),
    Single(123, u"Aperture", F::Aperture, u"Framing", S::Placement, !kMix, K::Aperture,
           kApertureSlots),
    Single(124, u"Analog TV", F::AnalogTv, u"Analog", S::VideoPixels, kMix, K::AnalogTv,
           kAnalogTvSlots),
    Single(125, u"Captions", F::Captions, u"Generate", S::VideoPixels, !kMix, K::OverlaySlot, {},
           u"Draws a Transcript track on this clip. Use a transparent Blank clip for captions on "
           u"their own video layer."),
    Backdrop(126, u"Pastel Terraces"),
    Backdrop(127, u"Cloud Cushions"),
    Backdrop(128, u"Candy Melt"),
    Backdrop(129, u"Comic Swell"),
    Backdrop(130, u"Midnight Facets"),
    Backdrop(131, u"Nocturne Rings"),
    Backdrop(132, u"Velvet Hearts"),
    Backdrop(133, u"Porcelain Hearts"),
    Backdrop(134, u"Midnight Hearts"),
    Backdrop(135, u"Rosewater"),
    Backdrop(136, u"Scarlet Paper"),
    Backdrop(137, u"Love Letters"),
    Backdrop(138, u"Ink Hearts"),
    Backdrop(139, u"Blush Stickers"),
    Backdrop(140, u"Chromatic Orchard"),
    Backdrop(141, u"Watching Garden"),
    Backdrop(142, u"Melted Checkers"),
    Backdrop(143, u"Lunar Ink"),
    Backdrop(144, u"Marshmallow Parade"),
    Backdrop(145, u"Sleepy Planets"),
    Backdrop(146, u"Jellybean Jumble"),
    Backdrop(147, u"Wobbly Windows"),
    Backdrop(148, u"Noodle Dance"),
    Backdrop(149, u"Bubble Tea"),
    Backdrop(150, u"Mushroom Village"),
    Backdrop(151, u"Sock Hop"),
    Backdrop(152, u"Gummy Gears"),
    Backdrop(153, u"Googly Pebbles"),
    Backdrop(154, u"Cozy Quilt"),
    Backdrop(155, u"Toasty Tiles"),
    Backdrop(156, u"Squiggle Safari"),
    Backdrop(157, u"Daisy Disco"),
    Backdrop(158, u"Pudding Peaks"),
    Backdrop(159, u"Paper Kites"),
    Backdrop(160, u"Sweater Weather"),
    Backdrop(161, u"Rubber Rainbows"),
    Backdrop(162, u"Lava Lounge"),
    Backdrop(163, u"Moonlit Mobiles"),
    Backdrop(164, u"Pixel Plasma"),
    Backdrop(165, u"Copper Cascade"),
    Backdrop(166, u"Bitplane Tunnel"),
    Backdrop(167, u"Diskette Rotozoom"),
    Backdrop(168, u"Raster Ribbons"),
    Backdrop(169, u"Dot Matrix Flight"),
    Backdrop(170, u"Interlace Rings"),
    Backdrop(171, u"Checker Odyssey"),
};

// The rows with each type's row among its family filled in.
constexpr std::array<EffectDescriptor, std::size(kRows)> WithFamilyIndexes() {
  std::array<EffectDescriptor, std::size(kRows)> all{};
  std::array<int, kEffectFamilyCount> members{};
  for (std::size_t i = 0; i < all.size(); ++i) {
    all[i] = kRows[i];
    all[i].familyIndex = members[static_cast<std::size_t>(kRows[i].family)]++;
  }
  return all;
}

constexpr bool RowsFollowTheValues() {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (static_cast<std::size_t>(kRows[i].type) != i) return false;
  }
  return true;
}

}  // namespace effect_table_rows

static_assert(std::size(effect_table_rows::kRows) == kEffectTypeCount,
              "the effect table has one row for each effect type");
static_assert(effect_table_rows::RowsFollowTheValues(), "the effect table is in value order");

// Every effect type, in value order (the row of a type is its value).
inline constexpr std::array<EffectDescriptor, kEffectTypeCount> kEffectDescriptors =
    effect_table_rows::WithFamilyIndexes();

// Null for values outside the table (a negative type reads as a large unsigned value).
constexpr const EffectDescriptor* FindEffectDescriptor(EffectType type) {
  const auto value = static_cast<std::uint32_t>(type);
  return value < kEffectDescriptors.size() ? &kEffectDescriptors[value] : nullptr;
}

// The name of a type in the table, for tables that are built at compile time.
constexpr std::u16string_view EffectDescriptorName(std::uint32_t value) {
  return kEffectDescriptors[value].name;
}

constexpr int EffectFamilySize(EffectFamily family) {
  int size = 0;
  for (const EffectDescriptor& descriptor : kEffectDescriptors)
    size += descriptor.family == family ? 1 : 0;
  return size;
}

static_assert(EffectFamilySize(EffectFamily::Backdrop) == kBackdropCount);
static_assert(EffectFamilySize(EffectFamily::PostFx) == kPostFxCount);

// True when a family's own table (rows with a `type`) holds each of the family's types once, in
// family order, so its row of a type is the type's family index.
template <typename Rows>
constexpr bool RowsFollowFamily(const Rows& rows, EffectFamily family) {
  if (static_cast<int>(std::size(rows)) != EffectFamilySize(family)) return false;
  int index = 0;
  for (const auto& row : rows) {
    const EffectDescriptor* descriptor = FindEffectDescriptor(row.type);
    if (descriptor == nullptr || descriptor->family != family) return false;
    if (descriptor->familyIndex != index++) return false;
  }
  return true;
}

// The row of a type in a family's own table that follows the family; null for other types.
template <typename Row, std::size_t N>
constexpr const Row* FindFamilyRow(const std::array<Row, N>& rows, EffectFamily family,
                                   EffectType type) {
  const EffectDescriptor* descriptor = FindEffectDescriptor(type);
  if (descriptor == nullptr || descriptor->family != family) return nullptr;
  return &rows[static_cast<std::size_t>(descriptor->familyIndex)];
}

// The first row of that exact name (same length and characters); null when none has it.
template <typename Row, std::size_t N>
constexpr const Row* FindFamilyRowByName(const std::array<Row, N>& rows,
                                         std::u16string_view name) {
  for (const Row& row : rows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace rhv::project
