#include <algorithm>
#include <cmath>
#include <vector>

#include "catalog/transitions/legacy_transition_packages.h"
#include "catalog/transitions/transition_catalog.h"
#include "engine/builder/plan_builder.h"
#include "gpu/transitions/transition_programs.h"
#include "platform/curves/easing.h"
#include "platform/time/tick_math.h"
#include "project/records/transition_timing.h"

namespace rhv::engine {
namespace {

constexpr std::int32_t kSmartTransitionType = 57;
constexpr crl::Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};
constexpr crl::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// How one side of a classic transition is drawn.
struct SideLook {
  float opacity = 1.0f;
  LayerTransitionMode mode = LayerTransitionMode::Plain;
  float progress = 1.0f;
};

LayerTransitionMode Mode(std::int32_t code) { return static_cast<LayerTransitionMode>(code); }

// The classic layers of a transition: the two sides, the outgoing first.
class ClassicTransition {
 public:
  ClassicTransition(PlanBuildContext& context, const rhv::project::Transition& transition,
                    const rhv::project::Clip* outgoing, const rhv::project::Clip* incoming,
                    double progress, bool layersBelow)
      : context_(context),
        transition_(transition),
        outgoing_(outgoing),
        incoming_(incoming),
        p_(static_cast<float>(progress)),
        below_(layersBelow) {}

  void Add() {
    const std::int32_t type = transition_.type;
    if (type >= 9 && type <= 14) return AddKinetic();
    if (type == 6) return AddSides({1, Mode(43), p_}, {1, Mode(44), p_});
    if (type == 7) return AddSides({}, {1, Mode(45), p_});
    if (type == 8) return AddSides({1, Mode(46), p_}, {1, Mode(47), p_});
    if (type >= 15 && type <= 54) return AddSides({}, {1, Mode(type - 12), p_});
    if (type == 4 || type == 5) {
      return AddSides({}, {1, type == 4 ? LayerTransitionMode::WipeLeft
                                        : LayerTransitionMode::WipeRight,
                           p_});
    }
    if (type == 1 || type == 2) return AddFade(type == 1 ? kBlack : kWhite);
    if (type == kSmartTransitionType) {
      // A package the catalogue does not know: a cut at the middle.
      const rhv::project::Clip* shown = p_ < 0.5f ? outgoing_ : incoming_;
      AddSide(shown, {}, true);
      return;
    }
    AddSides({}, {p_, LayerTransitionMode::Plain, 1});
  }

 private:
  // The clip's layer, or a black fill for a missing clip when the type asks for one; true when
  // a layer was added.
  bool AddSide(const rhv::project::Clip* clip, const SideLook& look, bool fillWhenMissing) {
    const std::size_t before = context_.plan.layers.size();
    if (clip != nullptr) {
      AddClipLayer(context_, clip, look.opacity, look.mode, look.progress);
    } else if (fillWhenMissing) {
      AddFillLayer(context_.plan, kBlack, look.opacity, look.mode, look.progress);
    }
    return context_.plan.layers.size() > before;
  }

  void AddSides(const SideLook& out, const SideLook& in) {
    AddSide(outgoing_, out, !below_);
    AddSide(incoming_, in, !below_);
  }

  void AddKinetic() {
    const double easing =
        std::clamp(std::round(rhv::project::TransitionParamValueAt(transition_, u"Easing",
                                                                   context_.time)),
                   0.0, 5.0);
    const float eased = static_cast<float>(
        crl::platform::ApplyEasing(p_, static_cast<crl::platform::Easing>(easing)));
    const std::int32_t type = transition_.type;
    const bool fades = type == 9 || type == 10 || type == 14;
    const SideLook out{fades ? 1.0f - p_ : 1.0f, LayerTransitionMode::KineticOutgoing, eased};
    const SideLook in{fades ? p_ : 1.0f, LayerTransitionMode::KineticIncoming, eased};
    for (const auto& [clip, look] : {std::pair{outgoing_, out}, std::pair{incoming_, in}}) {
      if (!AddSide(clip, look, !below_)) continue;
      ProgramLayer& layer = context_.plan.layers.back();
      layer.kineticVariant = type - 9;
      layer.amount = Read(u"Amount") * 0.01f;
      layer.direction = Read(u"Direction") * 0.017453292f;
      layer.motionBlur = Read(u"Motion Blur") * 0.01f;
    }
  }

  void AddFade(crl::Color color) {
    const float s = (3.0f - 2.0f * p_) * p_ * p_;
    if (below_) {
      AddSide(outgoing_, {std::max(1.0f - 2.0f * s, 0.0f)}, false);
      AddSide(incoming_, {std::max(2.0f * s - 1.0f, 0.0f)}, false);
      return;
    }
    AddSide(outgoing_, {}, false);
    AddFillLayer(context_.plan, color, std::min(2.0f * s, 1.0f), LayerTransitionMode::Plain, 1.0f);
    AddSide(incoming_, {std::max(2.0f * s - 1.0f, 0.0f)}, false);
  }

  float Read(std::u16string_view name) const {
    return static_cast<float>(
        rhv::project::TransitionParamValueAt(transition_, name, context_.time));
  }

  PlanBuildContext& context_;
  const rhv::project::Transition& transition_;
  const rhv::project::Clip* outgoing_;
  const rhv::project::Clip* incoming_;
  float p_;
  bool below_;
};

// The frame of the sequence that holds the tick; 0 without a frame rate.
std::int64_t SnapToSequenceFrame(std::int64_t tick, crl::Rational rate) {
  if (!crl::IsUsableRate(rate) || crl::FrameDuration(rate) <= 0) return 0;
  return crl::FrameStartTicks(crl::FrameIndexAt(tick, rate), rate);
}

// Extra input frames a package program asks for, each a plan of its side at its time.
void AddExtraFrames(PlanBuildContext& context, const rhv::project::Transition& transition,
                    const rhv::project::TransitionPackage& package,
                    const rhv::project::Clip* outgoing, const rhv::project::Clip* incoming,
                    ProgramSmartTransitionPlan& smart) {
  const rhv::gfx::SmartTransitionProgram* program = rhv::gfx::FindTransitionProgram(package.id);
  if (program == nullptr) return;
  rhv::gfx::TransitionProgramContext programContext;
  programContext.package = &package;
  programContext.parameterValues = smart.parameters;
  programContext.transition = &transition;
  programContext.tick = context.time;
  programContext.progress = smart.progress;
  programContext.seed = static_cast<std::uint64_t>(smart.packageSeed);
  programContext.width = context.plan.outputWidth;
  programContext.height = context.plan.outputHeight;
  programContext.hasOutgoing = outgoing != nullptr;
  programContext.hasIncoming = incoming != nullptr;
  rhv::gfx::TransitionPlan declared;
  program->Plan(programContext, declared);

  const crl::Rational rate = context.sequence->settings.frameRate;
  const std::int64_t frame = crl::IsUsableRate(rate) && crl::FrameDuration(rate) > 0
                                 ? crl::FrameDuration(rate)
                                 : 8467200000;
  const std::int64_t start = rhv::project::TransitionStart(transition);
  const std::int64_t a = SnapToSequenceFrame(start, rate);
  const std::int64_t b = SnapToSequenceFrame(
      std::max(crl::ticks::SaturatingSub(crl::ticks::SaturatingAdd(start, transition.duration),
                                         frame),
               start),
      rate);
  for (const rhv::gfx::TransitionInputRef& input : declared.inputs) {
    if (input.timeKind == 0) continue;
    const bool outgoingSide = input.role == 0;
    SmartTransitionFrameRequest request{static_cast<std::int32_t>(input.role),
                                        static_cast<std::int32_t>(input.timeKind), input.time};
    std::int64_t t = outgoingSide ? b : a;
    if (input.timeKind == 2) {
      const double phase = std::clamp(input.time, 0.0, 1.0);
      t = std::clamp(SnapToSequenceFrame(a + std::llround(static_cast<double>(b - a) * phase),
                                         rate),
                     a, std::max(a, b));
    }
    std::shared_ptr<ProgramFramePlan> sidePlan;
    if (transition.freeze) {
      t = context.time;
      sidePlan = outgoingSide ? smart.outgoingPlan : smart.incomingPlan;
    } else {
      sidePlan = BuildClipSubPlan(context, outgoingSide ? outgoing : incoming, t);
    }
    if (outgoingSide) {
      smart.outgoingRequest = request;
      smart.extraOutgoingTime = t;
      smart.extraOutgoingPlan = std::move(sidePlan);
    } else {
      smart.incomingRequest = request;
      smart.extraIncomingTime = t;
      smart.extraIncomingPlan = std::move(sidePlan);
    }
  }
}

void AddSmartTransitionLayer(PlanBuildContext& context,
                             const rhv::project::Transition& transition,
                             const rhv::project::TransitionPackage& package,
                             std::vector<float> parameters, const rhv::project::Clip* outgoing,
                             const rhv::project::Clip* incoming, double progress) {
  auto smart = std::make_shared<ProgramSmartTransitionPlan>();
  smart->packageId = package.id;
  smart->packageVersion =
      transition.type == kSmartTransitionType ? transition.packageVersion : package.version;
  smart->packageSeed = static_cast<std::int64_t>(transition.packageSeed);
  smart->progress = static_cast<float>(progress);
  smart->time = context.time;
  smart->parameters = std::move(parameters);
  const float p = smart->progress;
  const TransitionSideOverride whole{1, 1.0f, LayerTransitionMode::Plain, 1.0f};
  switch (transition.type) {
    case 3:
      smart->outgoingOverride = whole;
      smart->incomingOverride = {1, p, LayerTransitionMode::Plain, 1.0f};
      break;
    case 4:
    case 5:
      smart->outgoingOverride = whole;
      smart->incomingOverride = {1, 1.0f,
                                 transition.type == 4 ? LayerTransitionMode::WipeLeft
                                                      : LayerTransitionMode::WipeRight,
                                 p};
      break;
    default:
      break;
  }
  smart->outgoingPlan = BuildClipSubPlan(context, outgoing, context.time);
  smart->incomingPlan = BuildClipSubPlan(context, incoming, context.time);
  if ((package.features & rhv::project::kPackageExtraInputTimes) != 0) {
    AddExtraFrames(context, transition, package, outgoing, incoming, *smart);
  }
  ProgramLayer& layer = context.plan.layers.emplace_back();
  layer.smartTransition = std::move(smart);
}

}  // namespace

void AddTransitionLayers(PlanBuildContext& context, const rhv::project::Track& track,
                         const rhv::project::Transition& transition, bool layersBelow) {
  const double progress = rhv::project::TransitionDisplayProgressAt(transition, context.time);
  const rhv::project::Clip* outgoing =
      transition.outgoingClipId != 0 ? track.FindClip(transition.outgoingClipId) : nullptr;
  const rhv::project::Clip* incoming =
      transition.incomingClipId != 0 ? track.FindClip(transition.incomingClipId) : nullptr;
  if (transition.type == kSmartTransitionType) {
    if (const rhv::project::TransitionPackage* package =
            rhv::project::FindBuiltinTransition(transition.package)) {
      std::vector<float> values;
      for (const rhv::project::EffectParam& param : package->params) {
        values.push_back(static_cast<float>(
            rhv::project::TransitionParamValueAt(transition, param.name, context.time)));
      }
      return AddSmartTransitionLayer(context, transition, *package, std::move(values), outgoing,
                                     incoming, progress);
    }
  } else {
    rhv::project::PackageValues mapped = rhv::project::LegacyTransitionPackage(
        static_cast<rhv::project::TransitionType>(transition.type), &transition, context.time);
    if (mapped.package != nullptr) {
      return AddSmartTransitionLayer(context, transition, *mapped.package,
                                     std::move(mapped.values), outgoing, incoming, progress);
    }
  }
  ClassicTransition(context, transition, outgoing, incoming, progress, layersBelow).Add();
}

}  // namespace rhv::engine
