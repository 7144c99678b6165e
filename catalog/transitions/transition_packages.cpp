#include "catalog/transitions/transition_packages.h"

#include <array>
#include <utility>

#include "catalog/effects/effect_param_builders.h"
#include "catalog/transitions/transition_types.h"
#include "platform/time/rational.h"

namespace rhv::project {
namespace {


// Number parameters as the tables write them: a percentage, an angle, or a plain number, each
// with its usual step unless the row gives one.
constexpr EffectParamSpec Pct(std::u16string_view name, double value, double minimum = 0,
                              double maximum = 100) {
  return NumberSpec(name, value, minimum, maximum, 0.4, kPct);
}
constexpr EffectParamSpec Deg(std::u16string_view name, double value, double minimum,
                              double maximum, double step = 0.5) {
  return NumberSpec(name, value, minimum, maximum, step, kAngle);
}
constexpr EffectParamSpec Num(std::u16string_view name, double value, double minimum,
                              double maximum, double step = 0.4) {
  return NumberSpec(name, value, minimum, maximum, step);
}

constexpr std::u16string_view kCurves[] = {u"Linear", u"Film", u"Optical"};
constexpr std::u16string_view kDipColors[] = {u"Black", u"White"};
constexpr std::u16string_view kWipeShapes[] = {u"Linear", u"Barn Door", u"Iris", u"Clock"};
constexpr std::u16string_view kLumaOrders[] = {u"Darks First", u"Highlights First"};

// A choice defaults to its first option.
constexpr EffectParamSpec Choice(std::u16string_view name,
                                 std::span<const std::u16string_view> options) {
  return ChoiceSpec(name, options, 0);
}

constexpr EffectParamSpec kDissolve[] = {Choice(u"Curve", kCurves), Pct(u"Dip", 0),
                                         Choice(u"Dip Color", kDipColors), Pct(u"Hold", 30)};
constexpr EffectParamSpec kWipe[] = {Choice(u"Shape", kWipeShapes), Deg(u"Angle", 0, 0, 360),
                                     Pct(u"Softness", 4), Pct(u"Border", 0),
                                     Choice(u"Border Color", kTransitionBorderColors)};
constexpr EffectParamSpec kChromaBloom[] = {Pct(u"Separation", 35), Deg(u"Spin", 25, -180, 180),
                                            Pct(u"Softness", 30)};
constexpr EffectParamSpec kMelt[] = {Pct(u"Drip Length", 55, 0, 200), Pct(u"Variation", 60),
                                     Pct(u"Smear", 40)};
constexpr EffectParamSpec kKaleidoscopeFold[] = {
    Num(u"Segments", 8, 2, 24, 0.05), Deg(u"Twist", 45, -360, 360, 0.6), Pct(u"Center Bias", 20)};
constexpr EffectParamSpec kHeatPass[] = {Pct(u"Distortion", 45), Pct(u"Scale", 40, 5, 100),
                                         Deg(u"Direction", 0, -180, 180)};
constexpr EffectParamSpec kColorBridge[] = {Pct(u"Hold", 30), Pct(u"Saturation", 100, 0, 200)};
constexpr EffectParamSpec kLumaDissolve[] = {Choice(u"Order", kLumaOrders),
                                             Pct(u"Edge Softness", 35)};
constexpr EffectParamSpec kChannelChange[] = {
    Pct(u"Snow", 85),       Pct(u"Roll", 60),
    Pct(u"Tear", 55),       Num(u"Static Size", 3, 1, 12, 0.05),
    Pct(u"Scanlines", 55),  Pct(u"Curvature", 35),
    Pct(u"Color Bleed", 35)};
constexpr EffectParamSpec kCrtCollapse[] = {Pct(u"Collapse", 90), Pct(u"Line Bloom", 70),
                                            Pct(u"Afterglow", 55), Pct(u"Phosphor", 25)};
constexpr EffectParamSpec kUhfDialSpin[] = {Num(u"Stations", 5, 1, 12, 0.06), Pct(u"Ghosting", 60),
                                            Pct(u"Snow", 70), Pct(u"Mistune", 65)};
constexpr EffectParamSpec kVerticalRoll[] = {Pct(u"Roll Speed", 55), Pct(u"Bar Width", 40),
                                             Pct(u"Bar Noise", 60), Pct(u"Settle", 65)};
constexpr EffectParamSpec kSignalDropout[] = {Pct(u"Decay", 70), Pct(u"Blocking", 60),
                                              Pct(u"Snow", 85), Pct(u"Snap", 85)};
constexpr EffectParamSpec kDegaussSwap[] = {Pct(u"Wobble", 65), Pct(u"Fringe", 70),
                                            Pct(u"Bloom", 55), Pct(u"Rings", 45)};
constexpr EffectParamSpec kSlideCarousel[] = {
    Pct(u"Lamp", 75), Pct(u"Dust", 55), Pct(u"Bounce", 60), Pct(u"Defocus", 50), Pct(u"Gate", 65)};
constexpr EffectParamSpec kLensRevolver[] = {
    Pct(u"Distortion", 70), Pct(u"Chromatic Aberration", 55), Num(u"Clicks", 2, 1, 8, 0.06)};
constexpr EffectParamSpec kGateFlare[] = {Pct(u"Bloom", 60), Pct(u"Warmth", 45),
                                          Deg(u"Entry", 155, 0, 360), Pct(u"Weave", 35),
                                          Pct(u"Grain", 50)};
constexpr EffectParamSpec kImageCircle[] = {Pct(u"Chromatic Aberration", 70),
                                            Pct(u"Distortion", 45), Pct(u"Falloff", 60),
                                            Pct(u"Smear", 55), Pct(u"Glare", 40)};
constexpr EffectParamSpec kFilterSlide[] = {Deg(u"Angle", 12, 0, 360), Pct(u"Diffusion", 65),
                                            Pct(u"Streak", 55), Pct(u"Edge", 60), Pct(u"Bend", 45)};
constexpr EffectParamSpec kAnamorphicPull[] = {Pct(u"Squeeze", 65), Pct(u"Streak", 60),
                                               Pct(u"Softness", 50), Pct(u"Fringe", 55)};

constexpr EffectParamSpec kCatchCut[] = {Num(u"Tighten", 12, 0, 40), Num(u"Smear", 45, 0, 100)};
constexpr EffectParamSpec kDualCanvas[] = {Num(u"Border", 8, 0, 24)};
constexpr EffectParamSpec kExposureSlam[] = {Num(u"Exposure", 65, 0, 100),
                                             Num(u"Punch", 20, 0, 60)};
constexpr EffectParamSpec kPanelSpread[] = {Num(u"Gutter", 18, 2, 36), Num(u"Stagger", 50, 0, 100)};
constexpr EffectParamSpec kFreezeBeat[] = {Num(u"Punch", 18, 0, 50)};
constexpr EffectParamSpec kCorridorFold[] = {Num(u"Depth", 65, 10, 100)};
constexpr EffectParamSpec kThresholdShift[] = {Num(u"Edge", 20, 2, 50)};
constexpr EffectParamSpec kBureauStamp[] = {Num(u"Bleed", 14, 0, 30)};
constexpr EffectParamSpec kStutterCut[] = {Num(u"Fracture", 55, 0, 100), Num(u"Steps", 16, 4, 30)};
constexpr EffectParamSpec kRewindBridge[] = {Num(u"Ghost", 38, 0, 100)};
constexpr EffectParamSpec kFacetFracture[] = {Num(u"Refraction", 60, 0, 100),
                                              Num(u"Facets", 8, 3, 16)};
constexpr EffectParamSpec kLightBurn[] = {Num(u"Softness", 18, 2, 50), Num(u"Bloom", 45, 0, 100)};
constexpr EffectParamSpec kDoublePlate[] = {Num(u"Red Mix", 55, 0, 100)};
constexpr EffectParamSpec kSpiralGate[] = {Num(u"Turns", 55, 0, 100)};
constexpr EffectParamSpec kStrandDraw[] = {Num(u"Light", 55, 0, 100)};
constexpr EffectParamSpec kChapterSmash[] = {Num(u"Hold", 35, 0, 70)};
constexpr EffectParamSpec kSafeCircle[] = {Num(u"Softness", 20, 2, 60)};
constexpr EffectParamSpec kFogFront[] = {Num(u"Density", 65, 0, 100)};
constexpr EffectParamSpec kHorrorFlash[] = {Num(u"Flash", 65, 0, 100)};
constexpr EffectParamSpec kTimefall[] = {Num(u"Rain", 60, 0, 100)};
constexpr EffectParamSpec kSnapshotHold[] = {Num(u"Frame", 35, 0, 100)};
constexpr EffectParamSpec kConcreteIris[] = {Num(u"Texture", 40, 0, 100)};
constexpr EffectParamSpec kTimeSkip[] = {Num(u"Steps", 6, 3, 12)};

// The motion packages share one layout and differ only in these defaults.
constexpr std::array<EffectParamSpec, 4> Motion(double direction, double elasticity,
                                                double softness) {
  return {Deg(u"Direction", direction, 0, 360), Pct(u"Amount", 100, 0, 200),
          Pct(u"Elasticity", elasticity), Pct(u"Softness", softness)};
}
constexpr auto kSpringPush = Motion(0, 65, 55);
constexpr auto kGlideSweep = Motion(0, 35, 75);
constexpr auto kScaleRelay = Motion(0, 55, 65);
constexpr auto kScaleRetreat = Motion(180, 55, 70);
constexpr auto kElasticArc = Motion(315, 55, 65);
constexpr auto kTiltDissolve = Motion(0, 45, 75);
constexpr auto kStretchFlow = Motion(0, 60, 65);
constexpr auto kSqueezeRelease = Motion(90, 70, 60);
constexpr auto kRippleDrift = Motion(0, 50, 80);
constexpr auto kLensDrift = Motion(45, 35, 85);
constexpr auto kCornerLift = Motion(45, 60, 60);
constexpr auto kRibbonFlow = Motion(90, 45, 70);
constexpr auto kFocusPull = Motion(25, 45, 70);
constexpr auto kVeilSweep = Motion(0, 40, 65);
constexpr auto kContourFlow = Motion(315, 35, 55);
constexpr auto kFrameBloom = Motion(45, 45, 50);
constexpr auto kPrismSweep = Motion(0, 35, 55);
constexpr auto kSliceCascade = Motion(90, 50, 45);

// The photographic, archive and burn families: a shared softness, texture and glow, then the
// package's own parameters.
constexpr std::array<EffectParamSpec, 6> Look(double softness, double texture, double glow,
                                              EffectParamSpec a, EffectParamSpec b,
                                              EffectParamSpec c) {
  return {Pct(u"Softness", softness), Pct(u"Texture", texture), Pct(u"Glow", glow), a, b, c};
}
constexpr auto kGlass = Look(60, 35, 55, Pct(u"Travel", 100, 0, 200),
                             Pct(u"Roundness", 100, 0, 200), Pct(u"Refraction", 100, 0, 200));
constexpr auto kSilverBurn = Look(60, 35, 55, Deg(u"Direction", 0, 0, 360),
                                  Pct(u"Burn Width", 100, 10, 250), Pct(u"Desaturation", 100));
constexpr auto kRaySweep = Look(60, 35, 55, Pct(u"Ray Spread", 100, 25, 250),
                                Pct(u"Ray Length", 100, 10, 300), Deg(u"Ray Angle", 0, -180, 180));
constexpr auto kDvSplice =
    Look(60, 30, 25, Pct(u"Block Size", 100, 10, 200), Pct(u"Chroma Loss", 100, 0, 200),
         Pct(u"Block Offset", 100, 0, 200));
constexpr auto kTapeHandoff =
    Look(60, 30, 25, Pct(u"Tracking Width", 100, 10, 200), Pct(u"Tape Slip", 100, 0, 200),
         Pct(u"Color Bleed", 100, 0, 200));
constexpr auto kPhosphorVeil =
    Look(60, 30, 25, Pct(u"Scanlines", 100, 0, 200), Pct(u"Beam Width", 100, 10, 200),
         Pct(u"Phosphor Bloom", 100, 0, 200));
constexpr auto kArchiveGate = Look(60, 30, 25, Pct(u"Gate Weave", 100, 0, 200),
                                   Pct(u"Desaturation", 100), Pct(u"Dust", 100, 0, 200));
constexpr auto kProjectorAdvance =
    Look(65, 25, 20, Pct(u"Film Advance", 100, 0, 250), Pct(u"Shutter", 100, 0, 200),
         Pct(u"Gate Weave", 100, 0, 200));

constexpr std::array<EffectParamSpec, 7> Burn(EffectParamSpec last) {
  return {Pct(u"Softness", 70),
          Pct(u"Texture", 45),
          Pct(u"Glow", 28),
          Pct(u"Embers", 18),
          Deg(u"Direction", 0, 0, 360),
          Pct(u"Edge Detail", 100, 10, 250),
          last};
}
constexpr auto kPaperBurn = Burn(Pct(u"Charring", 100, 0, 200));
constexpr auto kFilmBurn = Burn(Pct(u"Desaturation", 100));
constexpr auto kPlasticBurn = Burn(Pct(u"Refraction", 100, 0, 200));

constexpr std::uint32_t kTimes = kPackageExtraInputTimes;

// One catalogue entry. The preferred duration is in hundredths of a second, so every stored
// tick count is exact.
struct PackageRow {
  std::string_view id;
  std::u16string_view name;
  std::u16string_view category;
  std::u16string_view description;
  std::uint32_t features;
  std::int64_t preferredCentiseconds;
  std::span<const EffectParamSpec> params;
};

constexpr PackageRow kPackageRows[] = {
    {"dissolve", u"Dissolve", u"Blend",
     u"A linear or eased blend, with an optional color dip. Optical adds a restrained brightness "
     u"lift where the shots overlap.",
     0, 0, kDissolve},
    {"wipe", u"Wipe", u"Wipe",
     u"One picture uncovers the other behind a moving edge. Shape chooses a straight edge, a barn "
     u"door, an iris, or a clock, and the edge can be soft and carry a border.",
     0, 0, kWipe},
    {"chromaBloom", u"Chroma Bloom", u"Warp",
     u"The outgoing shot splits into spinning color channels that bloom open onto the next.", 0, 0,
     kChromaBloom},
    {"melt", u"Melt", u"Warp",
     u"The outgoing picture drips and smears downward, revealing the next shot underneath.", 0, 0,
     kMelt},
    {"kaleidoscopeFold", u"Kaleidoscope Fold", u"Warp",
     u"The frame folds into twisting mirrored segments and unfolds as the incoming shot.", 0, 0,
     kKaleidoscopeFold},
    {"heatPass", u"Heat Pass", u"Warp",
     u"A wave of heat haze sweeps across the frame and carries the next shot in with it.", 0, 0,
     kHeatPass},
    {"colorBridge", u"Sampled Color Fade", u"Dissolve",
     u"Dips through the color the two shots share rather than through black.", kTimes, 0,
     kColorBridge},
    {"lumaDissolve", u"Luma Dissolve", u"Dissolve",
     u"The next shot appears through the brightness of the first, darks or highlights first.", 0, 0,
     kLumaDissolve},
    {"channelChange", u"Channel Change", u"Analog",
     u"An old television changes channel through snow, rolling picture and a torn signal.", 0, 75,
     kChannelChange},
    {"crtCollapse", u"CRT Power Cycle", u"Analog",
     u"The picture collapses to a glowing line as the set switches off, then powers up on the "
     u"next shot.",
     0, 80, kCrtCollapse},
    {"uhfDialSpin", u"UHF Dial Spin", u"Analog",
     u"A tuning dial spins through ghosted, mistuned stations before it settles on the next shot.",
     0, 100, kUhfDialSpin},
    {"verticalRoll", u"Vertical Roll", u"Analog",
     u"The picture loses vertical hold and rolls past a noisy bar until the next shot settles.", 0,
     90, kVerticalRoll},
    {"signalDropout", u"Signal Dropout", u"Analog",
     u"The signal decays into blocks and snow, then snaps back on the incoming shot.", 0, 80,
     kSignalDropout},
    {"degaussSwap", u"Degauss", u"Analog",
     u"A degauss wobble ripples the picture with color fringes and rings as the shots swap.", 0, 70,
     kDegaussSwap},
    {"slideCarousel", u"Slide Change", u"Projection",
     u"A slide projector drops in the next slide, with lamp flicker, dust and a moment of "
     u"defocus.",
     0, 110, kSlideCarousel},
    {"lensRevolver", u"Lens Revolver", u"Optical",
     u"A turret of lenses clicks round, distorting the picture until the next shot sits in the "
     u"gate.",
     0, 80, kLensRevolver},
    {"gateFlare", u"Gate Flare", u"Optical",
     u"Warm light floods the film gate from one side and fades away on the next shot.", 0, 90,
     kGateFlare},
    {"imageCircle", u"Image Circle", u"Optical",
     u"The picture falls off toward the edge of the lens's image circle and returns as the next "
     u"shot.",
     0, 120, kImageCircle},
    {"filterSlide", u"Filter Slide", u"Optical",
     u"A diffusion filter slides across the lens, streaking the light as it swaps the shots.", 0,
     100, kFilterSlide},
    {"anamorphicPull", u"Anamorphic Pull", u"Optical",
     u"An anamorphic squeeze stretches the frame into streaked light that resolves on the next "
     u"shot.",
     0, 110, kAnamorphicPull},
    {"catchCut", u"Catch Cut", u"Camera",
     u"A tightening camera hands its framing to the incoming shot through a short exposure smear.",
     kTimes, 70, kCatchCut},
    {"dualCanvas", u"Dual Canvas", u"Camera",
     u"Both shots share the frame side by side for a moment before the next takes it over.", 0, 90,
     kDualCanvas},
    {"exposureSlam", u"Exposure Slam", u"Optical",
     u"The exposure slams to white with a small punch in and opens on the next shot.", 0, 60,
     kExposureSlam},
    {"panelSpread", u"Panel Spread", u"Graphic",
     u"The frame splits into staggered panels that spread apart to reveal the next shot.", 0, 120,
     kPanelSpread},
    {"freezeBeat", u"Freeze Beat", u"Camera",
     u"The outgoing shot freezes on a beat with a punch in, then cuts to the next.", kTimes, 50,
     kFreezeBeat},
    {"corridorFold", u"Corridor Fold", u"Space",
     u"The frame folds into a deep corridor that carries the eye through to the next shot.", 0, 100,
     kCorridorFold},
    {"thresholdShift", u"Threshold Shift", u"Space",
     u"A hard brightness threshold sweeps through the picture and leaves the next shot behind it.",
     0, 70, kThresholdShift},
    {"bureauStamp", u"Bureau Stamp", u"Graphic",
     u"The next shot lands like an ink stamp, bleeding slightly into the page.", 0, 80,
     kBureauStamp},
    {"stutterCut", u"Stutter Cut", u"Time",
     u"The cut stutters back and forth between the shots in fractured steps before it holds.", 0,
     80, kStutterCut},
    {"rewindBridge", u"Rewind Bridge", u"Time",
     u"The outgoing shot rewinds with ghosted trails before the next one plays.", kTimes, 100,
     kRewindBridge},
    {"facetFracture", u"Facet Fracture", u"Optical",
     u"The picture breaks into refracting facets that reassemble as the next shot.", 0, 90,
     kFacetFracture},
    {"lightBurn", u"Light Reveal", u"Optical",
     u"A soft burst of light blooms across the frame and reveals the incoming shot.", 0, 80,
     kLightBurn},
    {"doublePlate", u"Double Plate", u"Optical",
     u"Two exposures overlap on one plate, tinted apart, before the next shot takes over.", 0, 110,
     kDoublePlate},
    {"spiralGate", u"Spiral Gate", u"Optical",
     u"A spiral aperture turns open from the centre to reveal the next shot.", 0, 100, kSpiralGate},
    {"strandDraw", u"Strand Draw", u"Graphic",
     u"Glowing strands draw across the frame and weave the next shot into place.", 0, 100,
     kStrandDraw},
    {"chapterSmash", u"Chapter Smash", u"Graphic",
     u"A bold chapter card smashes in, holds, and breaks away onto the next shot.", 0, 70,
     kChapterSmash},
    {"safeCircle", u"Safe Circle", u"Optical",
     u"A soft circle opens from the centre of the frame onto the next shot.", 0, 90, kSafeCircle},
    {"fogFront", u"Fog Front", u"Optical",
     u"A bank of fog rolls across the frame and clears on the incoming shot.", 0, 120, kFogFront},
    {"horrorFlash", u"Horror Flash", u"Time",
     u"A held exposure flashes into harsh monochrome before the next shot.", kTimes, 40,
     kHorrorFlash},
    {"timefall", u"Rain Dissolve", u"Optical",
     u"Rain streaks down the frame and washes the outgoing shot into the next.", 0, 120, kTimefall},
    {"snapshotHold", u"Snapshot Hold", u"Graphic",
     u"A moment of the outgoing shot is held as a framed snapshot while the next shot begins.",
     kTimes, 100, kSnapshotHold},
    {"concreteIris", u"Concrete Iris", u"Space",
     u"A rough, textured iris closes on the outgoing shot and opens on the next.", 0, 100,
     kConcreteIris},
    {"timeSkip", u"Time Skip", u"Time",
     u"The picture skips forward in a few jumps of time before it lands on the next shot.", kTimes,
     120, kTimeSkip},
    {"springPush", u"Spring Push", u"Kinetic",
     u"The next shot pushes the first out of frame and settles with a springy bounce.", 0, 70,
     kSpringPush},
    {"glideSweep", u"Glide Sweep", u"Kinetic",
     u"The shots glide past each other in one smooth, softly blurred sweep.", 0, 85, kGlideSweep},
    {"scaleRelay", u"Scale Relay", u"Kinetic",
     u"The outgoing shot scales away as the next one scales up to take its place.", 0, 70,
     kScaleRelay},
    {"scaleRetreat", u"Scale Retreat", u"Kinetic",
     u"The outgoing shot shrinks back into the distance, revealing the next shot behind it.", 0, 85,
     kScaleRetreat},
    {"elasticArc", u"Elastic Arc", u"Kinetic",
     u"The next shot swings in along an arc and stretches gently into place.", 0, 85, kElasticArc},
    {"tiltDissolve", u"Tilt Dissolve", u"Kinetic",
     u"The shots tilt slightly as they dissolve, giving the blend a sense of movement.", 0, 80,
     kTiltDissolve},
    {"stretchFlow", u"Stretch Flow", u"Kinetic",
     u"The picture stretches in the direction of travel and flows into the next shot.", 0, 70,
     kStretchFlow},
    {"squeezeRelease", u"Squeeze Release", u"Kinetic",
     u"The outgoing shot squeezes together and releases into the incoming one.", 0, 75,
     kSqueezeRelease},
    {"rippleDrift", u"Ripple Drift", u"Kinetic",
     u"A soft ripple drifts across the frame and carries the next shot with it.", 0, 90,
     kRippleDrift},
    {"lensDrift", u"Lens Drift", u"Kinetic",
     u"The shots drift past under a gentle lens bend with a soft edge.", 0, 90, kLensDrift},
    {"cornerLift", u"Corner Lift", u"Kinetic",
     u"The outgoing shot lifts away from one corner to uncover the next.", 0, 80, kCornerLift},
    {"ribbonFlow", u"Ribbon Flow", u"Kinetic",
     u"The picture flows away in ribbons that give way to the incoming shot.", 0, 85, kRibbonFlow},
    {"focusPull", u"Focus Pull", u"Modern",
     u"Focus racks off the outgoing shot and pulls back in on the next.", 0, 80, kFocusPull},
    {"veilSweep", u"Veil Sweep", u"Modern",
     u"A translucent veil sweeps across the frame and leaves the next shot behind it.", 0, 85,
     kVeilSweep},
    {"contourFlow", u"Contour Flow", u"Modern",
     u"The next shot flows in along the contours of the first.", 0, 95, kContourFlow},
    {"frameBloom", u"Frame Bloom", u"Modern",
     u"A glowing frame blooms open from within the picture onto the next shot.", 0, 95,
     kFrameBloom},
    {"prismSweep", u"Prism Sweep", u"Modern",
     u"A prism of split color sweeps across the frame and reveals the incoming shot.", 0, 80,
     kPrismSweep},
    {"sliceCascade", u"Slice Cascade", u"Modern",
     u"The frame cascades away in thin slices that uncover the next shot.", 0, 90, kSliceCascade},
    {"glassSlide", u"Glass Slide", u"Photographic",
     u"Rounded photographic plates slide across a defocused image with restrained glass "
     u"reflections.",
     0, 120, kGlass},
    {"glassDissolve", u"Glass Overlap", u"Photographic",
     u"Two glass plates overlap and refract each other as one shot dissolves into the next.", 0,
     120, kGlass},
    {"silverBurn", u"Silver Burn", u"Photographic",
     u"A silver print burns through and desaturates along a moving edge onto the next shot.", 0,
     120, kSilverBurn},
    {"raySweep", u"Ray Sweep", u"Photographic",
     u"Rays of light sweep across the frame at an angle and carry in the next shot.", 0, 120,
     kRaySweep},
    {"dvSplice", u"DV Splice", u"Archive",
     u"A brief digital tape splice exchanges offset field blocks with restrained chroma loss.", 0,
     65, kDvSplice},
    {"tapeHandoff", u"Tape Handoff", u"Archive",
     u"A slipping videotape hands over to the next shot through tracking lines and color bleed.", 0,
     110, kTapeHandoff},
    {"phosphorVeil", u"Phosphor Veil", u"Archive",
     u"Glowing scanlines of a phosphor screen veil the cut between the two shots.", 0, 110,
     kPhosphorVeil},
    {"archiveGate", u"Archive Gate", u"Archive",
     u"An old film gate weaves and gathers dust as the faded picture gives way to the next shot.",
     0, 110, kArchiveGate},
    {"projectorAdvance", u"Projector Advance", u"Archive",
     u"A film gate advances through a soft shutter shadow, with fine dust, weave, and warm edge "
     u"light.",
     0, 100, kProjectorAdvance},
    {"paperBurn", u"Paper Burn", u"Material Burns",
     u"An irregular paper edge chars away with a faint amber glow and soft drifting embers.", 0,
     140, kPaperBurn},
    {"filmBurn", u"Film Burn", u"Material Burns",
     u"The film melts and burns through from a hot edge, draining its color onto the next shot.", 0,
     140, kFilmBurn},
    {"plasticBurn", u"Plastic Burn", u"Material Burns",
     u"A plastic sheet buckles and burns open with a warped, refracting edge.", 0, 140,
     kPlasticBurn},
};
static_assert(std::size(kPackageRows) == kBuiltinTransitionCount);

constexpr std::int64_t kTicksPerCentisecond = crl::kTicksPerSecond / 100;
static_assert(kTicksPerCentisecond * 100 == crl::kTicksPerSecond);

EffectParam BuildPackageParam(const EffectParamSpec& spec) {
  if (spec.kind != ParamSpecKind::Choice) return BuildEffectParam(spec);
  std::vector<std::u16string> options(spec.choices.begin(), spec.choices.end());
  return MakeTransitionChoiceParam(spec.name, std::move(options),
                                   static_cast<int>(spec.defaultValue));
}

// The packages that change shots away from the middle of their span: the channel changes just
// before it, and the catch cut lands early so the whip settles on the new shot.
double DefaultCutPoint(std::string_view id) {
  if (id == "channelChange") return 0.45;
  if (id == "catchCut") return 0.4;
  return 0.5;
}

TransitionPackage BuildPackage(const PackageRow& row) {
  TransitionPackage package;
  package.id = std::string(row.id);
  package.name = std::u16string(row.name);
  package.category = std::u16string(row.category);
  package.description = std::u16string(row.description);
  package.features = row.features;
  package.preferredDuration = row.preferredCentiseconds * kTicksPerCentisecond;
  package.defaultCutPoint = DefaultCutPoint(row.id);
  package.params.reserve(row.params.size() + 1);
  package.params.push_back(MakeIntensityParam(100.0));
  for (const EffectParamSpec& spec : row.params)
    package.params.push_back(BuildPackageParam(spec));
  return package;
}

}  // namespace

const std::vector<TransitionPackage>& BuiltinTransitions() {
  static const std::vector<TransitionPackage> packages = [] {
    std::vector<TransitionPackage> list;
    list.reserve(std::size(kPackageRows));
    for (const PackageRow& row : kPackageRows)
      list.push_back(BuildPackage(row));
    return list;
  }();
  return packages;
}

const TransitionPackage* FindBuiltinTransition(std::string_view packageId) {
  if (packageId.empty()) return nullptr;
  for (const TransitionPackage& package : BuiltinTransitions()) {
    if (package.id == packageId) return &package;
  }
  return nullptr;
}

const TransitionPackage* FindBuiltinTransitionByName(std::u16string_view name) {
  for (const TransitionPackage& package : BuiltinTransitions()) {
    if (package.name == name) return &package;
  }
  return nullptr;
}

std::vector<EffectParam> TransitionPackageParams(std::string_view packageId) {
  const TransitionPackage* package = FindBuiltinTransition(packageId);
  return package != nullptr ? package->params : std::vector<EffectParam>{};
}

std::u16string TransitionTypeDisplayName(TransitionType type, std::string_view packageId) {
  if (type == kSmartTransition) {
    if (const TransitionPackage* package = FindBuiltinTransition(packageId)) return package->name;
  }
  return std::u16string(TransitionTypeName(type));
}

EffectParam MakeIntensityParam(double defaultValue) {
  return MakeNumberParam(u"Intensity", defaultValue, 0.0, 200.0, 0.4, true, false);
}

EffectParam MakeTransitionChoiceParam(std::u16string_view name, std::vector<std::u16string> options,
                                      int defaultIndex) {
  EffectParam param;
  param.name = std::u16string(name);
  param.kind = EffectParamKind::Choice;
  param.minimum = 0.0;
  param.maximum = options.empty() ? 0.0 : static_cast<double>(options.size() - 1);
  param.step = 0.05;
  param.defaultValue = static_cast<double>(defaultIndex);
  param.value = Curve(param.defaultValue);
  param.options = std::move(options);
  return param;
}

}  // namespace rhv::project
