#include "gpu/transitions/transition_programs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>

#include "catalog/transitions/transition_catalog.h"
#include "platform/curves/easing.h"

namespace rhv::gfx {

void SmartTransitionProgram::Plan(const TransitionProgramContext& context,
                                  TransitionPlan& plan) const {
  plan.passCount = 1;
  if (context.hasOutgoing) plan.inputs.push_back({0, 0, 0.0});
  if (context.hasIncoming) plan.inputs.push_back({1, 0, 0.0});
}

namespace {


enum class Conversion : std::uint8_t { None, Raw, Percent, Degrees, PerMille };

// Where a parameter lands in params0 (slots 0 to 3) and params1 (4 to 7), and how it is scaled.
struct Slot {
  const char16_t* name = nullptr;
  Conversion conversion = Conversion::None;
};
using Slots = std::array<Slot, 8>;

float Converted(const TransitionProgramContext& context, const Slot& slot) {
  if (slot.name == nullptr) return 0.0f;
  const double value = TransitionParameter(context, slot.name);
  switch (slot.conversion) {
    case Conversion::Percent:
      return static_cast<float>(value * 0.01);
    case Conversion::Degrees:
      return static_cast<float>(value * std::numbers::pi / 180.0);
    case Conversion::PerMille:
      return static_cast<float>(value * 0.001);
    case Conversion::Raw:
      return static_cast<float>(value);
    case Conversion::None:
      break;
  }
  return 0.0f;
}

TransitionConstants SlotConstants(const TransitionProgramContext& context, const Slots& slots) {
  TransitionConstants block = MakeTransitionHeader(context);
  for (int i = 0; i < 4; ++i) {
    block.params0[i] = Converted(context, slots[static_cast<std::size_t>(i)]);
    block.params1[i] = Converted(context, slots[static_cast<std::size_t>(4 + i)]);
  }
  return block;
}

bool RecordBlock(const TransitionProgramContext& context, TransitionPassRecorder& recorder,
                 const TransitionConstants& block) {
  static const TransitionPlan kEmpty;
  return RecordPass(recorder,
                    MakeFullScreenPass(context.plan != nullptr ? *context.plan : kEmpty, block));
}

// Adds a reference to a picture of the role when the role's picture of now is available.
void AddIfAvailable(const TransitionProgramContext& context, TransitionPlan& plan,
                    TransitionInputRef ref) {
  const bool available = ref.role == 0 ? context.hasOutgoing : context.hasIncoming;
  if (available) plan.inputs.push_back(ref);
}

// The border is drawn white (1) unless the package asks for black.
void WipeExtras(const TransitionProgramContext& context, TransitionConstants& block) {
  block.params1[0] = TransitionParameter(context, u"Border Color") >= 0.5 ? 0.0f : 1.0f;
}

void ChannelChangeExtras(const TransitionProgramContext& context, TransitionConstants& block) {
  block.params0[3] =
      static_cast<float>(context.package != nullptr ? context.package->defaultCutPoint : 0.5);
}

// Generated from the program table: one class per package, each with its slots.
constexpr Slots kDissolveProgramSlots = {{{u"Curve", Conversion::Raw},
                                          {u"Dip", Conversion::Percent},
                                          {u"Dip Color", Conversion::Raw},
                                          {u"Hold", Conversion::Percent},
                                          {},
                                          {},
                                          {},
                                          {}}};
class DissolveProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "dissolve"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kDissolveProgramSlots));
  }
};

constexpr Slots kWipeProgramSlots = {{{u"Shape", Conversion::Raw},
                                      {u"Angle", Conversion::Degrees},
                                      {u"Softness", Conversion::PerMille},
                                      {u"Border", Conversion::PerMille},
                                      {},
                                      {},
                                      {},
                                      {}}};
class WipeProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "wipe"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    TransitionConstants block = SlotConstants(context, kWipeProgramSlots);
    WipeExtras(context, block);
    return RecordBlock(context, recorder, block);
  }
};

constexpr Slots kChromaBloomProgramSlots = {{{u"Separation", Conversion::Percent},
                                             {u"Spin", Conversion::Degrees},
                                             {u"Softness", Conversion::Percent},
                                             {},
                                             {},
                                             {},
                                             {},
                                             {}}};
class ChromaBloomProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "chromaBloom"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kChromaBloomProgramSlots));
  }
};

constexpr Slots kMeltProgramSlots = {{{u"Drip Length", Conversion::Percent},
                                      {u"Variation", Conversion::Percent},
                                      {u"Smear", Conversion::Percent},
                                      {},
                                      {},
                                      {},
                                      {},
                                      {}}};
class MeltProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "melt"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kMeltProgramSlots));
  }
};

constexpr Slots kKaleidoscopeFoldProgramSlots = {{{u"Segments", Conversion::Raw},
                                                  {u"Twist", Conversion::Degrees},
                                                  {u"Center Bias", Conversion::Percent},
                                                  {},
                                                  {},
                                                  {},
                                                  {},
                                                  {}}};
class KaleidoscopeFoldProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "kaleidoscopeFold"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kKaleidoscopeFoldProgramSlots));
  }
};

constexpr Slots kHeatPassProgramSlots = {{{u"Distortion", Conversion::Percent},
                                          {u"Scale", Conversion::Percent},
                                          {u"Direction", Conversion::Degrees},
                                          {},
                                          {},
                                          {},
                                          {},
                                          {}}};
class HeatPassProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "heatPass"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kHeatPassProgramSlots));
  }
};

constexpr Slots kColorBridgeProgramSlots = {
    {{u"Hold", Conversion::Percent}, {u"Saturation", Conversion::Percent}, {}, {}, {}, {}, {}, {}}};
class ColorBridgeProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "colorBridge"; }
  void Plan(const TransitionProgramContext& context, TransitionPlan& plan) const override {
    SmartTransitionProgram::Plan(context, plan);
    AddIfAvailable(context, plan, {0, 1, 0.0});
    AddIfAvailable(context, plan, {1, 1, 0.0});
  }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kColorBridgeProgramSlots));
  }
};

constexpr Slots kLumaDissolveProgramSlots = {
    {{u"Order", Conversion::Raw}, {u"Edge Softness", Conversion::Percent}, {}, {}, {}, {}, {}, {}}};
class LumaDissolveProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "lumaDissolve"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kLumaDissolveProgramSlots));
  }
};

constexpr Slots kChannelChangeProgramSlots = {{{u"Snow", Conversion::Percent},
                                               {u"Roll", Conversion::Percent},
                                               {u"Tear", Conversion::Percent},
                                               {},
                                               {u"Static Size", Conversion::Raw},
                                               {u"Scanlines", Conversion::Percent},
                                               {u"Curvature", Conversion::Percent},
                                               {u"Color Bleed", Conversion::Percent}}};
class ChannelChangeProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "channelChange"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    TransitionConstants block = SlotConstants(context, kChannelChangeProgramSlots);
    ChannelChangeExtras(context, block);
    return RecordBlock(context, recorder, block);
  }
};

constexpr Slots kCrtCollapseProgramSlots = {{{u"Collapse", Conversion::Percent},
                                             {u"Line Bloom", Conversion::Percent},
                                             {u"Afterglow", Conversion::Percent},
                                             {u"Phosphor", Conversion::Percent},
                                             {},
                                             {},
                                             {},
                                             {}}};
class CrtCollapseProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "crtCollapse"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kCrtCollapseProgramSlots));
  }
};

constexpr Slots kUhfDialSpinProgramSlots = {{{u"Stations", Conversion::Raw},
                                             {u"Ghosting", Conversion::Percent},
                                             {u"Snow", Conversion::Percent},
                                             {u"Mistune", Conversion::Percent},
                                             {},
                                             {},
                                             {},
                                             {}}};
class UhfDialSpinProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "uhfDialSpin"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kUhfDialSpinProgramSlots));
  }
};

constexpr Slots kVerticalRollProgramSlots = {{{u"Roll Speed", Conversion::Percent},
                                              {u"Bar Width", Conversion::Percent},
                                              {u"Bar Noise", Conversion::Percent},
                                              {u"Settle", Conversion::Percent},
                                              {},
                                              {},
                                              {},
                                              {}}};
class VerticalRollProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "verticalRoll"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kVerticalRollProgramSlots));
  }
};

constexpr Slots kSignalDropoutProgramSlots = {{{u"Decay", Conversion::Percent},
                                               {u"Blocking", Conversion::Percent},
                                               {u"Snow", Conversion::Percent},
                                               {u"Snap", Conversion::Percent},
                                               {},
                                               {},
                                               {},
                                               {}}};
class SignalDropoutProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "signalDropout"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kSignalDropoutProgramSlots));
  }
};

constexpr Slots kDegaussSwapProgramSlots = {{{u"Wobble", Conversion::Percent},
                                             {u"Fringe", Conversion::Percent},
                                             {u"Bloom", Conversion::Percent},
                                             {u"Rings", Conversion::Percent},
                                             {},
                                             {},
                                             {},
                                             {}}};
class DegaussSwapProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "degaussSwap"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kDegaussSwapProgramSlots));
  }
};

constexpr Slots kSlideCarouselProgramSlots = {{{u"Lamp", Conversion::Percent},
                                               {u"Dust", Conversion::Percent},
                                               {u"Bounce", Conversion::Percent},
                                               {u"Defocus", Conversion::Percent},
                                               {u"Gate", Conversion::Percent},
                                               {},
                                               {},
                                               {}}};
class SlideCarouselProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "slideCarousel"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kSlideCarouselProgramSlots));
  }
};

constexpr Slots kLensRevolverProgramSlots = {{{u"Distortion", Conversion::Percent},
                                              {u"Chromatic Aberration", Conversion::Percent},
                                              {u"Clicks", Conversion::Raw},
                                              {},
                                              {},
                                              {},
                                              {},
                                              {}}};
class LensRevolverProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "lensRevolver"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kLensRevolverProgramSlots));
  }
};

constexpr Slots kGateFlareProgramSlots = {{{u"Bloom", Conversion::Percent},
                                           {u"Warmth", Conversion::Percent},
                                           {u"Entry", Conversion::Degrees},
                                           {u"Weave", Conversion::Percent},
                                           {u"Grain", Conversion::Percent},
                                           {},
                                           {},
                                           {}}};
class GateFlareProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "gateFlare"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kGateFlareProgramSlots));
  }
};

constexpr Slots kImageCircleProgramSlots = {{{u"Chromatic Aberration", Conversion::Percent},
                                             {u"Distortion", Conversion::Percent},
                                             {u"Falloff", Conversion::Percent},
                                             {u"Smear", Conversion::Percent},
                                             {u"Glare", Conversion::Percent},
                                             {},
                                             {},
                                             {}}};
class ImageCircleProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "imageCircle"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kImageCircleProgramSlots));
  }
};

constexpr Slots kFilterSlideProgramSlots = {{{u"Angle", Conversion::Degrees},
                                             {u"Diffusion", Conversion::Percent},
                                             {u"Streak", Conversion::Percent},
                                             {u"Edge", Conversion::Percent},
                                             {u"Bend", Conversion::Percent},
                                             {},
                                             {},
                                             {}}};
class FilterSlideProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "filterSlide"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kFilterSlideProgramSlots));
  }
};

constexpr Slots kAnamorphicPullProgramSlots = {{{u"Squeeze", Conversion::Percent},
                                                {u"Streak", Conversion::Percent},
                                                {u"Softness", Conversion::Percent},
                                                {u"Fringe", Conversion::Percent},
                                                {},
                                                {},
                                                {},
                                                {}}};
class AnamorphicPullProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "anamorphicPull"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kAnamorphicPullProgramSlots));
  }
};

constexpr Slots kCatchCutProgramSlots = {
    {{u"Tighten", Conversion::Raw}, {u"Smear", Conversion::Raw}, {}, {}, {}, {}, {}, {}}};
class CatchCutProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "catchCut"; }
  void Plan(const TransitionProgramContext& context, TransitionPlan& plan) const override {
    SmartTransitionProgram::Plan(context, plan);
    AddIfAvailable(context, plan, {0, 2, std::max(context.progress - 0.08, 0.0)});
  }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kCatchCutProgramSlots));
  }
};

constexpr Slots kDualCanvasProgramSlots = {
    {{u"Border", Conversion::Raw}, {}, {}, {}, {}, {}, {}, {}}};
class DualCanvasProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "dualCanvas"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kDualCanvasProgramSlots));
  }
};

constexpr Slots kExposureSlamProgramSlots = {
    {{u"Exposure", Conversion::Raw}, {u"Punch", Conversion::Raw}, {}, {}, {}, {}, {}, {}}};
class ExposureSlamProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "exposureSlam"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kExposureSlamProgramSlots));
  }
};

constexpr Slots kPanelSpreadProgramSlots = {
    {{u"Gutter", Conversion::Raw}, {u"Stagger", Conversion::Raw}, {}, {}, {}, {}, {}, {}}};
class PanelSpreadProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "panelSpread"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kPanelSpreadProgramSlots));
  }
};

constexpr Slots kFreezeBeatProgramSlots = {
    {{u"Punch", Conversion::Raw}, {}, {}, {}, {}, {}, {}, {}}};
class FreezeBeatProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "freezeBeat"; }
  void Plan(const TransitionProgramContext& context, TransitionPlan& plan) const override {
    SmartTransitionProgram::Plan(context, plan);
    AddIfAvailable(context, plan, {0, 2, 0.0});
  }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kFreezeBeatProgramSlots));
  }
};

constexpr Slots kCorridorFoldProgramSlots = {
    {{u"Depth", Conversion::Raw}, {}, {}, {}, {}, {}, {}, {}}};
class CorridorFoldProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "corridorFold"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kCorridorFoldProgramSlots));
  }
};

constexpr Slots kThresholdShiftProgramSlots = {
    {{u"Edge", Conversion::Raw}, {}, {}, {}, {}, {}, {}, {}}};
class ThresholdShiftProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "thresholdShift"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kThresholdShiftProgramSlots));
  }
};

constexpr Slots kBureauStampProgramSlots = {
    {{u"Bleed", Conversion::Raw}, {}, {}, {}, {}, {}, {}, {}}};
class BureauStampProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "bureauStamp"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kBureauStampProgramSlots));
  }
};

constexpr Slots kStutterCutProgramSlots = {
    {{u"Fracture", Conversion::Raw}, {u"Steps", Conversion::Raw}, {}, {}, {}, {}, {}, {}}};
class StutterCutProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "stutterCut"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kStutterCutProgramSlots));
  }
};

constexpr Slots kRewindBridgeProgramSlots = {
    {{u"Ghost", Conversion::Raw}, {}, {}, {}, {}, {}, {}, {}}};
class RewindBridgeProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "rewindBridge"; }
  void Plan(const TransitionProgramContext& context, TransitionPlan& plan) const override {
    SmartTransitionProgram::Plan(context, plan);
    AddIfAvailable(context, plan, {0, 2, std::clamp(1.0 - 2.0 * context.progress, 0.0, 1.0)});
    AddIfAvailable(context, plan, {1, 1, 0.0});
  }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kRewindBridgeProgramSlots));
  }
};

constexpr Slots kFacetFractureProgramSlots = {
    {{u"Refraction", Conversion::Raw}, {u"Facets", Conversion::Raw}, {}, {}, {}, {}, {}, {}}};
class FacetFractureProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "facetFracture"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kFacetFractureProgramSlots));
  }
};

constexpr Slots kLightBurnProgramSlots = {
    {{u"Softness", Conversion::Raw}, {u"Bloom", Conversion::Raw}, {}, {}, {}, {}, {}, {}}};
class LightBurnProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "lightBurn"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kLightBurnProgramSlots));
  }
};

constexpr Slots kDoublePlateProgramSlots = {
    {{u"Red Mix", Conversion::Raw}, {}, {}, {}, {}, {}, {}, {}}};
class DoublePlateProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "doublePlate"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kDoublePlateProgramSlots));
  }
};

constexpr Slots kSpiralGateProgramSlots = {
    {{u"Turns", Conversion::Raw}, {}, {}, {}, {}, {}, {}, {}}};
class SpiralGateProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "spiralGate"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kSpiralGateProgramSlots));
  }
};

constexpr Slots kStrandDrawProgramSlots = {
    {{u"Light", Conversion::Raw}, {}, {}, {}, {}, {}, {}, {}}};
class StrandDrawProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "strandDraw"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kStrandDrawProgramSlots));
  }
};

constexpr Slots kChapterSmashProgramSlots = {
    {{u"Hold", Conversion::Raw}, {}, {}, {}, {}, {}, {}, {}}};
class ChapterSmashProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "chapterSmash"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kChapterSmashProgramSlots));
  }
};

constexpr Slots kSafeCircleProgramSlots = {
    {{u"Softness", Conversion::Raw}, {}, {}, {}, {}, {}, {}, {}}};
class SafeCircleProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "safeCircle"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kSafeCircleProgramSlots));
  }
};

constexpr Slots kFogFrontProgramSlots = {
    {{u"Density", Conversion::Raw}, {}, {}, {}, {}, {}, {}, {}}};
class FogFrontProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "fogFront"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kFogFrontProgramSlots));
  }
};

constexpr Slots kHorrorFlashProgramSlots = {
    {{u"Flash", Conversion::Raw}, {}, {}, {}, {}, {}, {}, {}}};
class HorrorFlashProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "horrorFlash"; }
  void Plan(const TransitionProgramContext& context, TransitionPlan& plan) const override {
    SmartTransitionProgram::Plan(context, plan);
    AddIfAvailable(context, plan, {0, 2, 0.0});
  }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kHorrorFlashProgramSlots));
  }
};

constexpr Slots kTimefallProgramSlots = {{{u"Rain", Conversion::Raw}, {}, {}, {}, {}, {}, {}, {}}};
class TimefallProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "timefall"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kTimefallProgramSlots));
  }
};

constexpr Slots kSnapshotHoldProgramSlots = {
    {{u"Frame", Conversion::Raw}, {}, {}, {}, {}, {}, {}, {}}};
class SnapshotHoldProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "snapshotHold"; }
  void Plan(const TransitionProgramContext& context, TransitionPlan& plan) const override {
    SmartTransitionProgram::Plan(context, plan);
    AddIfAvailable(context, plan, {0, 2, 0.0});
  }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kSnapshotHoldProgramSlots));
  }
};

constexpr Slots kConcreteIrisProgramSlots = {
    {{u"Texture", Conversion::Raw}, {}, {}, {}, {}, {}, {}, {}}};
class ConcreteIrisProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "concreteIris"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kConcreteIrisProgramSlots));
  }
};

constexpr Slots kTimeSkipProgramSlots = {{{u"Steps", Conversion::Raw}, {}, {}, {}, {}, {}, {}, {}}};
class TimeSkipProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "timeSkip"; }
  void Plan(const TransitionProgramContext& context, TransitionPlan& plan) const override {
    SmartTransitionProgram::Plan(context, plan);
    const double steps = std::clamp(TransitionParameter(context, u"Steps"), 3.0, 12.0);
    const double sample = std::floor(steps * std::clamp(context.progress, 0.0, 1.0)) / steps;
    AddIfAvailable(context, plan, {0, 2, sample});
    AddIfAvailable(context, plan, {1, 2, sample});
  }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, SlotConstants(context, kTimeSkipProgramSlots));
  }
};

class SpringPushProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "springPush"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

class GlideSweepProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "glideSweep"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

class ScaleRelayProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "scaleRelay"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

class ScaleRetreatProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "scaleRetreat"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

class ElasticArcProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "elasticArc"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

class TiltDissolveProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "tiltDissolve"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

class StretchFlowProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "stretchFlow"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

class SqueezeReleaseProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "squeezeRelease"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

class RippleDriftProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "rippleDrift"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

class LensDriftProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "lensDrift"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

class CornerLiftProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "cornerLift"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

class RibbonFlowProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "ribbonFlow"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

class FocusPullProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "focusPull"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

class VeilSweepProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "veilSweep"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

class ContourFlowProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "contourFlow"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

class FrameBloomProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "frameBloom"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

class PrismSweepProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "prismSweep"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

class SliceCascadeProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "sliceCascade"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    return RecordBlock(context, recorder, MakeKineticConstants(context));
  }
};

const DissolveProgram kDissolveProgram;
const WipeProgram kWipeProgram;
const ChromaBloomProgram kChromaBloomProgram;
const MeltProgram kMeltProgram;
const KaleidoscopeFoldProgram kKaleidoscopeFoldProgram;
const HeatPassProgram kHeatPassProgram;
const ColorBridgeProgram kColorBridgeProgram;
const LumaDissolveProgram kLumaDissolveProgram;
const ChannelChangeProgram kChannelChangeProgram;
const CrtCollapseProgram kCrtCollapseProgram;
const UhfDialSpinProgram kUhfDialSpinProgram;
const VerticalRollProgram kVerticalRollProgram;
const SignalDropoutProgram kSignalDropoutProgram;
const DegaussSwapProgram kDegaussSwapProgram;
const SlideCarouselProgram kSlideCarouselProgram;
const LensRevolverProgram kLensRevolverProgram;
const GateFlareProgram kGateFlareProgram;
const ImageCircleProgram kImageCircleProgram;
const FilterSlideProgram kFilterSlideProgram;
const AnamorphicPullProgram kAnamorphicPullProgram;
const CatchCutProgram kCatchCutProgram;
const DualCanvasProgram kDualCanvasProgram;
const ExposureSlamProgram kExposureSlamProgram;
const PanelSpreadProgram kPanelSpreadProgram;
const FreezeBeatProgram kFreezeBeatProgram;
const CorridorFoldProgram kCorridorFoldProgram;
const ThresholdShiftProgram kThresholdShiftProgram;
const BureauStampProgram kBureauStampProgram;
const StutterCutProgram kStutterCutProgram;
const RewindBridgeProgram kRewindBridgeProgram;
const FacetFractureProgram kFacetFractureProgram;
const LightBurnProgram kLightBurnProgram;
const DoublePlateProgram kDoublePlateProgram;
const SpiralGateProgram kSpiralGateProgram;
const StrandDrawProgram kStrandDrawProgram;
const ChapterSmashProgram kChapterSmashProgram;
const SafeCircleProgram kSafeCircleProgram;
const FogFrontProgram kFogFrontProgram;
const HorrorFlashProgram kHorrorFlashProgram;
const TimefallProgram kTimefallProgram;
const SnapshotHoldProgram kSnapshotHoldProgram;
const ConcreteIrisProgram kConcreteIrisProgram;
const TimeSkipProgram kTimeSkipProgram;
const SpringPushProgram kSpringPushProgram;
const GlideSweepProgram kGlideSweepProgram;
const ScaleRelayProgram kScaleRelayProgram;
const ScaleRetreatProgram kScaleRetreatProgram;
const ElasticArcProgram kElasticArcProgram;
const TiltDissolveProgram kTiltDissolveProgram;
const StretchFlowProgram kStretchFlowProgram;
const SqueezeReleaseProgram kSqueezeReleaseProgram;
const RippleDriftProgram kRippleDriftProgram;
const LensDriftProgram kLensDriftProgram;
const CornerLiftProgram kCornerLiftProgram;
const RibbonFlowProgram kRibbonFlowProgram;
const FocusPullProgram kFocusPullProgram;
const VeilSweepProgram kVeilSweepProgram;
const ContourFlowProgram kContourFlowProgram;
const FrameBloomProgram kFrameBloomProgram;
const PrismSweepProgram kPrismSweepProgram;
const SliceCascadeProgram kSliceCascadeProgram;

// The static programs, in table order.
const SmartTransitionProgram* const kStaticPrograms[] = {
    &kDissolveProgram,         &kWipeProgram,
    &kChromaBloomProgram,      &kMeltProgram,
    &kKaleidoscopeFoldProgram, &kHeatPassProgram,
    &kColorBridgeProgram,      &kLumaDissolveProgram,
    &kChannelChangeProgram,    &kCrtCollapseProgram,
    &kUhfDialSpinProgram,      &kVerticalRollProgram,
    &kSignalDropoutProgram,    &kDegaussSwapProgram,
    &kSlideCarouselProgram,    &kLensRevolverProgram,
    &kGateFlareProgram,        &kImageCircleProgram,
    &kFilterSlideProgram,      &kAnamorphicPullProgram,
    &kCatchCutProgram,         &kDualCanvasProgram,
    &kExposureSlamProgram,     &kPanelSpreadProgram,
    &kFreezeBeatProgram,       &kCorridorFoldProgram,
    &kThresholdShiftProgram,   &kBureauStampProgram,
    &kStutterCutProgram,       &kRewindBridgeProgram,
    &kFacetFractureProgram,    &kLightBurnProgram,
    &kDoublePlateProgram,      &kSpiralGateProgram,
    &kStrandDrawProgram,       &kChapterSmashProgram,
    &kSafeCircleProgram,       &kFogFrontProgram,
    &kHorrorFlashProgram,      &kTimefallProgram,
    &kSnapshotHoldProgram,     &kConcreteIrisProgram,
    &kTimeSkipProgram,         &kSpringPushProgram,
    &kGlideSweepProgram,       &kScaleRelayProgram,
    &kScaleRetreatProgram,     &kElasticArcProgram,
    &kTiltDissolveProgram,     &kStretchFlowProgram,
    &kSqueezeReleaseProgram,   &kRippleDriftProgram,
    &kLensDriftProgram,        &kCornerLiftProgram,
    &kRibbonFlowProgram,       &kFocusPullProgram,
    &kVeilSweepProgram,        &kContourFlowProgram,
    &kFrameBloomProgram,       &kPrismSweepProgram,
    &kSliceCascadeProgram,
};
static_assert(std::size(kStaticPrograms) == 61);

class BuiltinKineticProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "builtinKinetic"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    constexpr Slots slots = {{{u"Variant", Conversion::Raw},
                              {u"Amount", Conversion::Percent},
                              {u"Direction", Conversion::Degrees},
                              {u"Motion Blur", Conversion::Percent},
                              {},
                              {},
                              {},
                              {}}};
    TransitionConstants block = SlotConstants(context, slots);
    const double easing = std::clamp(std::round(TransitionParameter(context, u"Easing")), 0.0, 5.0);
    block.params1[0] = static_cast<float>(crl::platform::ApplyEasing(
        context.progress, static_cast<crl::platform::Easing>(static_cast<int>(easing))));
    return RecordBlock(context, recorder, block);
  }
};

class BuiltinSpatialProgram final : public SmartTransitionProgram {
 public:
  std::string_view Id() const override { return "builtinSpatial"; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    constexpr Slots slots = {{{u"Variant", Conversion::Raw},
                              {u"Perspective", Conversion::Percent},
                              {u"Shading", Conversion::Percent},
                              {u"Travel", Conversion::Percent},
                              {u"Softness", Conversion::Percent},
                              {u"Center X", Conversion::Percent},
                              {u"Center Y", Conversion::Percent},
                              {}}};
    return RecordBlock(context, recorder, SlotConstants(context, slots));
  }
};

// The photographic, archive and burn families: one shader per family tells its packages apart
// by the variant.
class EditorialProgram final : public SmartTransitionProgram {
 public:
  constexpr EditorialProgram(const char* id, float variant, const char16_t* first,
                             const char16_t* second, const char16_t* third)
      : id_(id), variant_(variant), names_{first, second, third} {}
  std::string_view Id() const override { return id_; }
  bool Record(const TransitionProgramContext& context,
              TransitionPassRecorder& recorder) const override {
    const Slots slots = {{{u"Softness", Conversion::Raw},
                          {u"Texture", Conversion::Raw},
                          {u"Glow", Conversion::Raw},
                          {},
                          {u"Embers", Conversion::Raw},
                          {names_[0], Conversion::Raw},
                          {names_[1], Conversion::Raw},
                          {names_[2], Conversion::Raw}}};
    TransitionConstants block = SlotConstants(context, slots);
    block.params0[3] = variant_;
    return RecordBlock(context, recorder, block);
  }

 private:
  const char* id_;
  float variant_;
  std::array<const char16_t*, 3> names_;
};

const EditorialProgram kEditorialPrograms[] = {
    {"glassSlide", 0, u"Travel", u"Roundness", u"Refraction"},
    {"glassDissolve", 1, u"Travel", u"Roundness", u"Refraction"},
    {"silverBurn", 2, u"Direction", u"Burn Width", u"Desaturation"},
    {"raySweep", 3, u"Ray Spread", u"Ray Length", u"Ray Angle"},
    {"dvSplice", 0, u"Block Size", u"Chroma Loss", u"Block Offset"},
    {"tapeHandoff", 1, u"Tracking Width", u"Tape Slip", u"Color Bleed"},
    {"phosphorVeil", 2, u"Scanlines", u"Beam Width", u"Phosphor Bloom"},
    {"archiveGate", 3, u"Gate Weave", u"Desaturation", u"Dust"},
    {"projectorAdvance", 4, u"Film Advance", u"Shutter", u"Gate Weave"},
    {"paperBurn", 0, u"Direction", u"Edge Detail", u"Charring"},
    {"filmBurn", 1, u"Direction", u"Edge Detail", u"Desaturation"},
    {"plasticBurn", 2, u"Direction", u"Edge Detail", u"Refraction"},
};

const BuiltinKineticProgram kBuiltinKinetic;
const BuiltinSpatialProgram kBuiltinSpatial;

}  // namespace

const std::vector<const SmartTransitionProgram*>& TransitionProgramRegistry() {
  static const std::vector<const SmartTransitionProgram*> registry = [] {
    std::vector<const SmartTransitionProgram*> candidates;
    for (const EditorialProgram& program : kEditorialPrograms)
      candidates.push_back(&program);
    candidates.insert(candidates.end(), std::begin(kStaticPrograms), std::end(kStaticPrograms));
    std::vector<const SmartTransitionProgram*> programs;
    for (const BuiltinTransition& package : rhv::project::BuiltinTransitions()) {
      for (const SmartTransitionProgram* candidate : candidates) {
        if (candidate->Id() == package.id) {
          programs.push_back(candidate);
          break;
        }
      }
    }
    return programs;
  }();
  return registry;
}

const SmartTransitionProgram* FindTransitionProgram(std::string_view id) {
  if (id.empty()) return nullptr;
  if (id == "builtinKinetic") return &kBuiltinKinetic;
  if (id == "builtinSpatial") return &kBuiltinSpatial;
  for (const SmartTransitionProgram* program : TransitionProgramRegistry()) {
    if (program->Id() == id) return program;
  }
  return nullptr;
}

double TransitionParameter(const TransitionProgramContext& context, std::u16string_view name) {
  if (context.package != nullptr && !context.parameterValues.empty() &&
      context.parameterValues.size() == context.package->params.size()) {
    for (std::size_t i = 0; i < context.package->params.size(); ++i) {
      if (context.package->params[i].name == name)
        return static_cast<double>(context.parameterValues[i]);
    }
    return 0.0;
  }
  if (context.transition != nullptr) {
    return rhv::project::TransitionParamValueAt(*context.transition, name, context.tick);
  }
  return 0.0;
}

TransitionConstants MakeTransitionHeader(const TransitionProgramContext& context) {
  TransitionConstants block;
  std::memset(&block, 0, sizeof block);
  block.progress = static_cast<float>(context.progress);
  block.intensity = static_cast<float>(TransitionParameter(context, u"Intensity") * 0.01);
  block.aspect = context.height > 0
                     ? static_cast<float>(context.width) / static_cast<float>(context.height)
                     : 1.0f;
  block.seed = static_cast<float>(static_cast<double>(context.seed & 0xFFFFFFu) / 16777215.0);
  block.hasOutgoing = context.hasOutgoing ? 1.0f : 0.0f;
  block.hasIncoming = context.hasIncoming ? 1.0f : 0.0f;
  block.outputWidth = static_cast<float>(context.width);
  block.outputHeight = static_cast<float>(context.height);
  return block;
}

TransitionPass MakeFullScreenPass(const TransitionPlan& plan, const TransitionConstants& block) {
  TransitionPass pass;
  pass.target = -1;
  for (const TransitionInputRef& ref : plan.inputs) {
    TransitionPassBinding binding;
    binding.kind = 1;
    binding.input = ref;
    pass.bindings.push_back(binding);
  }
  std::memcpy(pass.constants.data(), &block, sizeof block);
  pass.constantCount = sizeof block;
  return pass;
}

TransitionConstants MakeKineticConstants(const TransitionProgramContext& context) {
  TransitionConstants block = MakeTransitionHeader(context);
  const double g = std::clamp(context.progress, 0.0, 1.0);
  const double e = std::clamp(TransitionParameter(context, u"Elasticity") * 0.01, 0.0, 1.0);
  const double s = std::clamp(TransitionParameter(context, u"Softness") * 0.01, 0.0, 1.0);
  const double a = std::clamp(TransitionParameter(context, u"Amount") * 0.01, 0.0, 2.0);
  const double smooth = (3.0 - 2.0 * g) * g * g;
  const double w = 0.25 * s + 0.18;
  const double o = std::clamp((g - 0.5 + w) / (2.0 * w), 0.0, 1.0);
  block.params0[0] = static_cast<float>(TransitionParameter(context, u"Direction") * std::numbers::pi / 180.0);
  block.params0[1] = static_cast<float>(a);
  block.params0[2] = static_cast<float>(e);
  block.params0[3] = static_cast<float>(s);
  block.params1[0] = static_cast<float>(smooth);
  block.params1[1] =
      static_cast<float>(((1.0 + 1.7 * e) * (1.0 - g) - 1.7 * e) * (1.0 - g) * (1.0 - g));
  block.params1[2] = static_cast<float>(
      context.hasOutgoing && context.hasIncoming ? (3.0 - 2.0 * o) * o * o : smooth);
  block.params1[3] = static_cast<float>(16.0 * g * g * (1.0 - g) * (1.0 - g));
  return block;
}

}  // namespace rhv::gfx
