#include "catalog/transitions/transition_types.h"

#include <array>

#include "catalog/effects/effect_param_builders.h"

namespace rhv::project {
namespace {

constexpr TransitionTypeRow kTypeRows[] = {
    {0, "crossDissolve", u"Dissolve", u"Dissolve"},
    {1, "dipToBlack", u"Fade to Black", u"Dissolve"},
    {2, "dipToWhite", u"Fade to White", u"Dissolve"},
    {3, "filmDissolve", u"Optical Dissolve", u"Dissolve"},
    {4, "wipeLeft", u"Wipe Left", u"Wipe"},
    {5, "wipeRight", u"Wipe Right", u"Wipe"},
    {6, "boxTurn", u"Box Turn", u"3D"},
    {7, "sphereReveal", u"Sphere Reveal", u"3D"},
    {8, "cardFlip", u"Card Flip", u"3D"},
    {9, "kineticZoomIn", u"Dolly In", u"Kinetic"},
    {10, "kineticZoomOut", u"Dolly Out", u"Kinetic"},
    {11, "kineticPush", u"Push", u"Kinetic"},
    {12, "kineticSlide", u"Slide Over", u"Kinetic"},
    {13, "kineticWhipPan", u"Whip Pan", u"Kinetic"},
    {14, "kineticGlide", u"Glide", u"Kinetic"},
    {15, "cartoonPunch", u"Cartoon Punch", u"Stylize"},
    {16, "anvilDrop", u"Anvil Drop", u"Stylize"},
    {17, "paintBucketSpill", u"Paint Bucket Spill", u"Stylize"},
    {18, "comicPanelFlip", u"Comic Panel Flip", u"Stylize"},
    {19, "pageRipPortal", u"Page Rip Portal", u"Stylize"},
    {20, "slimeWipe", u"Slime Wipe", u"Stylize"},
    {21, "fireballPass", u"Fireball Pass", u"Stylize"},
    {22, "burningFilm", u"Burning Film", u"Stylize"},
    {23, "emberDisassembly", u"Ember Disassembly", u"Stylize"},
    {24, "phoenixBurst", u"Phoenix Burst", u"Stylize"},
    {25, "pixelBossDefeat", u"Pixel Boss Defeat", u"Stylize"},
    {26, "levelComplete", u"Level Complete", u"Stylize"},
    {27, "warpPipeDrop", u"Pipe Drop", u"Stylize"},
    {28, "inventorySwap", u"Inventory Swap", u"Stylize"},
    {29, "respawnFlash", u"Respawn Flash", u"Stylize"},
    {30, "loadingCorruption", u"Loading Corruption", u"Stylize"},
    {31, "glitchGuillotine", u"Glitch Guillotine", u"Stylize"},
    {32, "signalHijack", u"Signal Hijack", u"Stylize"},
    {33, "compressionCollapse", u"Compression Collapse", u"Stylize"},
    {34, "scanLineSwap", u"Scan-Line Swap", u"Stylize"},
    {35, "demosceneTunnel", u"Demoscene Tunnel", u"Stylize"},
    {36, "plasmaDissolve", u"Plasma Dissolve", u"Stylize"},
    {37, "checkerboardVortex", u"Checkerboard Vortex", u"Stylize"},
    {38, "fractalZoom", u"Fractal Zoom", u"Stylize"},
    {39, "metaballMerge", u"Metaball Merge", u"Stylize"},
    {40, "kaleidoscopeSnap", u"Kaleidoscope Snap", u"Stylize"},
    {41, "blackHoleCut", u"Black Hole Cut", u"Stylize"},
    {42, "gravityFlip", u"Gravity Flip", u"Stylize"},
    {43, "glassMonster", u"Glass Monster", u"Stylize"},
    {44, "confettiCannon", u"Confetti Cannon", u"Stylize"},
    {45, "rubberSheetSlingshot", u"Rubber Sheet Slingshot", u"Stylize"},
    {46, "tvChannelSlam", u"TV Channel Slam", u"Stylize"},
    {47, "stickerPeel", u"Sticker Peel", u"Stylize"},
    {48, "cardboardStageChange", u"Cardboard Stage Change", u"Stylize"},
    {49, "portalTeeth", u"Portal Teeth", u"Stylize"},
    {50, "eyeballIris", u"Eyeball Iris", u"Stylize"},
    {51, "discoBallWipe", u"Disco Ball Wipe", u"Stylize"},
    {52, "waveformWipeout", u"Waveform Wipeout", u"Stylize"},
    {53, "beatSmashedCut", u"Beat-Smashed Cut", u"Stylize"},
    {54, "wrongTransition", u"Wrong Transition", u"Stylize"},
    {55, "constantPower", u"Equal Power", u"Crossfade"},
    {56, "constantGain", u"Linear Fade", u"Crossfade"},
    {57, "smartTransition", u"Smart Transition", u"Smart"},
};
static_assert(std::size(kTypeRows) == kTransitionTypeCount);

constexpr auto kMenuTypes = [] {
  std::array<TransitionType, kTransitionTypeCount - 1> types{};
  for (std::size_t i = 0; i < types.size(); ++i)
    types[i] = static_cast<TransitionType>(i);
  return types;
}();

constexpr TransitionType kFirstStylize = 15;
constexpr TransitionType kLastStylize = 54;
constexpr TransitionType kFirstKinetic = 9;
constexpr TransitionType kLastKinetic = 14;


constexpr std::span<const std::u16string_view> kBorderColorChoices{kTransitionBorderColors};

constexpr EffectParamSpec kWipeLeft[] = {NumberSpec(u"Angle", 180, 0, 360, 0.5, kAngle),
                                         NumberSpec(u"Softness", 2, 0, 100, 0.4, kPct),
                                         NumberSpec(u"Border", 0, 0, 100, 0.4, kPct),
                                         ChoiceSpec(u"Border Color", kBorderColorChoices, 0)};
constexpr EffectParamSpec kWipeRight[] = {NumberSpec(u"Angle", 0, 0, 360, 0.5, kAngle),
                                          NumberSpec(u"Softness", 2, 0, 100, 0.4, kPct),
                                          NumberSpec(u"Border", 0, 0, 100, 0.4, kPct),
                                          ChoiceSpec(u"Border Color", kBorderColorChoices, 0)};
constexpr EffectParamSpec kBoxTurn[] = {NumberSpec(u"Perspective", 100, 0, 200, 0.4, kPct),
                                        NumberSpec(u"Shading", 100, 0, 200, 0.4, kPct)};
constexpr EffectParamSpec kSphereReveal[] = {NumberSpec(u"Refraction", 100, 0, 200, 0.4, kPct),
                                             NumberSpec(u"Edge Softness", 100, 0, 200, 0.4, kPct),
                                             NumberSpec(u"Center X", 50, 0, 100, 0.4, kPct),
                                             NumberSpec(u"Center Y", 50, 0, 100, 0.4, kPct)};
constexpr EffectParamSpec kCardFlip[] = {NumberSpec(u"Travel", 100, 0, 200, 0.4, kPct),
                                         NumberSpec(u"Perspective", 100, 0, 150, 0.4, kPct),
                                         NumberSpec(u"Shading", 100, 0, 200, 0.4, kPct)};

// The kinetic types share one layout and differ in their defaults and in how far "Amount" goes.
std::array<EffectParamSpec, 4> KineticSpecs(double amount, double amountMaximum, double direction,
                                            int easing, double motionBlur) {
  return {NumberSpec(u"Amount", amount, 0, amountMaximum, 0.4, kPct),
          NumberSpec(u"Direction", direction, 0, 360, 0.5, kAngle),
          ChoiceSpec(u"Easing", EasingChoices(), easing),
          NumberSpec(u"Motion Blur", motionBlur, 0, 100, 0.4, kPct)};
}
const auto kDollyIn = KineticSpecs(40, 300, 0, 2, 25);
const auto kDollyOut = KineticSpecs(40, 300, 0, 2, 25);
const auto kPush = KineticSpecs(100, 200, 180, 1, 20);
const auto kSlideOver = KineticSpecs(100, 200, 180, 5, 15);
const auto kWhipPan = KineticSpecs(100, 300, 180, 1, 85);
const auto kGlide = KineticSpecs(8, 100, 90, 1, 0);

struct TypeParams {
  TransitionType type;
  std::span<const EffectParamSpec> specs;
};

const TypeParams kTypeParams[] = {
    {4, kWipeLeft},   {5, kWipeRight}, {6, kBoxTurn},   {7, kSphereReveal},
    {8, kCardFlip},   {9, kDollyIn},   {10, kDollyOut}, {11, kPush},
    {12, kSlideOver}, {13, kWhipPan},  {14, kGlide},
};

const TransitionTypeRow* RowOf(TransitionType type) {
  const auto index = static_cast<std::uint32_t>(type);
  return index < std::size(kTypeRows) ? &kTypeRows[index] : nullptr;
}

}  // namespace

std::span<const TransitionTypeRow> TransitionTypeRows() {
  return kTypeRows;
}

std::u16string_view TransitionTypeName(TransitionType type) {
  const TransitionTypeRow* row = RowOf(type);
  return row != nullptr ? row->name : std::u16string_view{u"Transition"};
}

std::u16string_view TransitionCategoryName(TransitionType type) {
  const TransitionTypeRow* row = RowOf(type);
  return row != nullptr ? row->category : std::u16string_view{u"Dissolve"};
}

std::string_view TransitionTypeKey(TransitionType type) {
  const TransitionTypeRow* row = RowOf(type);
  return row != nullptr ? row->key : kTypeRows[0].key;
}

std::optional<TransitionType> FindTransitionTypeByKey(std::string_view key) {
  for (const TransitionTypeRow& row : kTypeRows) {
    if (row.key == key) return row.type;
  }
  return std::nullopt;
}

std::optional<TransitionType> FindTransitionTypeByName(std::u16string_view name) {
  for (const TransitionTypeRow& row : kTypeRows) {
    if (row.name == name) return row.type;
  }
  return std::nullopt;
}

std::span<const TransitionType> TransitionMenuTypes() {
  return kMenuTypes;
}

int TransitionCatalogueIndex(TransitionType type) {
  return IsStylizeTransition(type) ? type - kFirstStylize : -1;
}

int KineticTransitionIndex(TransitionType type) {
  return IsKineticTransition(type) ? type - kFirstKinetic : -1;
}

bool IsStylizeTransition(TransitionType type) {
  return type >= kFirstStylize && type <= kLastStylize;
}

bool IsKineticTransition(TransitionType type) {
  return type >= kFirstKinetic && type <= kLastKinetic;
}

std::span<const EffectParamSpec> TransitionTypeParamSpecs(TransitionType type) {
  for (const TypeParams& entry : kTypeParams) {
    if (entry.type == type) return entry.specs;
  }
  return {};
}

std::vector<EffectParam> TransitionTypeParams(TransitionType type) {
  return BuildEffectParams(TransitionTypeParamSpecs(type));
}

std::vector<EffectParam> KineticTransitionParams(TransitionType type) {
  if (!IsKineticTransition(type)) return {};
  return TransitionTypeParams(type);
}

}  // namespace rhv::project
