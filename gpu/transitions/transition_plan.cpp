#include "gpu/transitions/transition_plan.h"

#include <cmath>
#include <utility>

namespace rhv::gfx {
namespace {

bool Refuse(const BuiltinTransition& package, const std::string& rest, std::string* error) {
  if (error != nullptr) *error = "Package " + package.id + " " + rest;
  return false;
}

bool Has(const BuiltinTransition& package, std::uint32_t flag) {
  return (package.features & flag) != 0;
}

bool PlanNames(const TransitionPlan& plan, const TransitionInputRef& ref) {
  for (const TransitionInputRef& planned : plan.inputs) {
    if (planned.role == ref.role && planned.timeKind == ref.timeKind && planned.time == ref.time)
      return true;
  }
  return false;
}

}  // namespace

std::uint64_t EstimatePlanBytes(const TransitionPlan& plan, std::int32_t width,
                                std::int32_t height) {
  std::uint64_t bytes = 0;
  for (const TransitionSurfaceDecl& surface : plan.surfaces) {
    if (surface.width < 1 || surface.height < 1) continue;
    const std::uint64_t per = surface.formatKind == 1 ? 4 : surface.formatKind == 2 ? 1 : 8;
    bytes += static_cast<std::uint64_t>(surface.width) *
             static_cast<std::uint64_t>(surface.height) * per;
  }
  const bool sized = width > 0 && height > 0;
  const std::uint64_t pixels =
      sized ? static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) : 0;
  if (plan.depth && sized) {
    const std::uint64_t f =
        plan.supersampleFactor < 2 ? 1 : static_cast<std::uint64_t>(plan.supersampleFactor);
    bytes += pixels * f * f * 4;
  }
  if (plan.shadowMapSize > 0) {
    const std::uint64_t s = static_cast<std::uint64_t>(plan.shadowMapSize);
    bytes += s * s * 4;
  }
  if (sized) bytes += pixels * 8;
  return bytes;
}

bool ValidatePlan(const BuiltinTransition& package, const TransitionPlan& plan, std::int32_t width,
                  std::int32_t height, std::string* error) {
  if (plan.passCount < 1 || plan.passCount > kMaxTransitionPasses) {
    return Refuse(package,
                  "planned " + std::to_string(plan.passCount) + " passes, and the limit is " +
                      std::to_string(kMaxTransitionPasses) + ".",
                  error);
  }
  if (plan.surfaces.size() > static_cast<std::size_t>(kMaxTransitionSurfaces)) {
    return Refuse(
        package,
        "asked for more surfaces than the limit of " + std::to_string(kMaxTransitionSurfaces) + ".",
        error);
  }
  for (std::size_t i = 0; i < plan.surfaces.size(); ++i) {
    const TransitionSurfaceDecl& surface = plan.surfaces[i];
    if (surface.id != static_cast<std::int32_t>(i)) {
      return Refuse(package, "declared surfaces out of order; ids are dense from zero.", error);
    }
    if (surface.width <= 0 || surface.height <= 0)
      return Refuse(package, "declared a surface with no size.", error);
  }
  if (plan.depth && !Has(package, kCapabilityDepth))
    return Refuse(package, "asked for depth without declaring it.", error);
  if (plan.lightRig && !Has(package, kCapabilityLightRig)) {
    return Refuse(package, "asked for the light rig without declaring it.", error);
  }
  if (plan.shadowMapSize > 0) {
    if (!Has(package, kCapabilityShadowMap)) {
      return Refuse(package, "asked for a shadow map without declaring it.", error);
    }
    if (!plan.depth) {
      return Refuse(
          package, "asked for a shadow map without depth, which leaves it nothing to test against.",
          error);
    }
  }
  if (plan.geometry != 0 && !Has(package, kCapabilityGeometry)) {
    return Refuse(package, "asked for geometry without declaring it.", error);
  }
  if (plan.inputs.size() > kMaxTransitionInputs)
    return Refuse(package, "asked for more than four input frames.", error);
  for (const TransitionInputRef& ref : plan.inputs) {
    if (ref.role > 1 || ref.timeKind > 2)
      return Refuse(package, "asked for an unknown input frame.", error);
    if (ref.timeKind != 0 && !Has(package, kCapabilityExtraInputTimes)) {
      return Refuse(
          package, "asked for a frame at another time without declaring extra input times.", error);
    }
    if (ref.timeKind == 2 && (!std::isfinite(ref.time) || ref.time < 0.0 || ref.time > 1.0)) {
      return Refuse(package, "asked for a sample outside its span.", error);
    }
  }
  for (std::size_t i = 0; i < plan.inputs.size(); ++i) {
    for (std::size_t j = i + 1; j < plan.inputs.size(); ++j) {
      if (InputRegister(plan.inputs[i]) == InputRegister(plan.inputs[j])) {
        return Refuse(package, "asked for two frames in one input register.", error);
      }
    }
  }
  if (plan.supersampleFactor != 1 && plan.supersampleFactor != 2) {
    return Refuse(package, "asked for a supersample factor that is neither 1 nor 2.", error);
  }
  if (plan.supersampleFactor == 2 && plan.geometry == 0) {
    return Refuse(package, "asked to supersample a pass with no geometry, where it buys nothing.",
                  error);
  }
  const std::uint64_t estimate = EstimatePlanBytes(plan, width, height);
  if (estimate > kTransitionMemoryBudget) {
    return Refuse(
        package,
        "asked for " + std::to_string(estimate / 1048576) + " MiB, and the budget is 256 MiB.",
        error);
  }
  return true;
}

bool ValidatePass(const BuiltinTransition& package, const TransitionPlan& plan,
                  const TransitionPass& pass, std::string* error) {
  const auto surfaces = static_cast<std::int32_t>(plan.surfaces.size());
  if (pass.target != -1 && (pass.target < 0 || pass.target >= surfaces)) {
    return Refuse(package, "drew to a surface it never declared.", error);
  }
  if (pass.depthPass && !plan.depth) {
    return Refuse(package, "recorded a depth pass its own plan did not ask for depth for.", error);
  }
  if (pass.shadowPass && plan.shadowMapSize < 1) {
    return Refuse(package, "recorded a shadow pass with no shadow map planned.", error);
  }
  if (pass.bindings.size() > kMaxTransitionBindings) {
    return Refuse(package,
                  "bound more inputs to one pass than the limit of " +
                      std::to_string(kMaxTransitionBindings) + ".",
                  error);
  }
  for (const TransitionPassBinding& binding : pass.bindings) {
    if (binding.kind == 1) {
      if (!PlanNames(plan, binding.input))
        return Refuse(package, "sampled a frame its plan did not ask for.", error);
    } else {
      if (binding.surface < 0 || binding.surface >= surfaces) {
        return Refuse(package, "sampled a surface it never declared.", error);
      }
      if (binding.surface == pass.target)
        return Refuse(package, "sampled the surface it is drawing to.", error);
    }
  }
  if (pass.geometry != 0 && pass.geometry != plan.geometry) {
    return Refuse(package, "drew geometry its plan did not build.", error);
  }
  if (pass.constantCount > kMaxTransitionConstantBytes) {
    return Refuse(package, "uploaded more constants than one pass may carry.", error);
  }
  if (pass.shaderIndex < 0) return Refuse(package, "named a shader by a negative index.", error);
  return true;
}

bool RecordPass(TransitionPassRecorder& recorder, TransitionPass pass) {
  if (!recorder.error.empty() || recorder.package == nullptr || recorder.plan == nullptr)
    return false;
  if (recorder.passes.size() >= static_cast<std::size_t>(std::max(recorder.plan->passCount, 0))) {
    recorder.error = "Package " + recorder.package->id + " recorded more passes than it planned.";
    return false;
  }
  if (!ValidatePass(*recorder.package, *recorder.plan, pass, &recorder.error)) return false;
  recorder.passes.push_back(std::move(pass));
  return true;
}

bool FinishRecording(TransitionPassRecorder& recorder) {
  if (!recorder.error.empty()) return false;
  if (recorder.package == nullptr || recorder.plan == nullptr) return false;
  if (recorder.passes.size() != static_cast<std::size_t>(std::max(recorder.plan->passCount, 0)) ||
      recorder.plan->passCount < 0) {
    recorder.error = "Package " + recorder.package->id + " planned " +
                     std::to_string(recorder.plan->passCount) + " passes and recorded " +
                     std::to_string(recorder.passes.size()) + ".";
    return false;
  }
  if (!recorder.passes.empty() && recorder.passes.back().target != -1) {
    recorder.error = "Package " + recorder.package->id +
                     " finished on an intermediate surface rather than on its output.";
    return false;
  }
  return true;
}

}  // namespace rhv::gfx
