#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/transitions/transition_plan.h"
#include "project/records/transition.h"

namespace rhv::gfx {

// What a program sees when it plans and records a frame.
struct TransitionProgramContext {
  const BuiltinTransition* package = nullptr;
  std::span<const float> parameterValues;  // aligned with the package's definitions
  const rhv::project::Transition* transition = nullptr;
  std::int64_t tick = 0;
  double progress = 0.0;
  std::uint64_t seed = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool hasOutgoing = false;
  bool hasIncoming = false;
  const TransitionPlan* plan = nullptr;  // set for Record only
};

// The 64 bytes every package shader reads first.
struct TransitionConstants {
  float progress;
  float intensity;
  float aspect;
  float seed;
  float params0[4];
  float params1[4];
  float hasOutgoing;
  float hasIncoming;
  float outputWidth;
  float outputHeight;
};
static_assert(sizeof(TransitionConstants) == 64);
static_assert(offsetof(TransitionConstants, params0) == 16);
static_assert(offsetof(TransitionConstants, hasOutgoing) == 48);
static_assert(offsetof(TransitionConstants, outputHeight) == 60);

// One GPU program per transition package: it declares which pictures and resources it needs
// (its plan, made without a GPU) and records the passes that draw it. Programs hold no state;
// any thread may call them.
class SmartTransitionProgram {
 public:
  virtual ~SmartTransitionProgram() = default;
  virtual std::string_view Id() const = 0;
  // The default plan: one pass and the pictures of now that are available.
  virtual void Plan(const TransitionProgramContext& context, TransitionPlan& plan) const;
  // Records the program's passes; the result is the last RecordPass result.
  virtual bool Record(const TransitionProgramContext& context,
                      TransitionPassRecorder& recorder) const = 0;
};

// The program of a package id: "builtinKinetic" and "builtinSpatial" always, any other id while
// the catalogue lists it; null for an empty or unknown id.
const SmartTransitionProgram* FindTransitionProgram(std::string_view id);
// The programs of the catalogue's packages, in catalogue order; built once.
const std::vector<const SmartTransitionProgram*>& TransitionProgramRegistry();

TransitionConstants MakeTransitionHeader(const TransitionProgramContext& context);
// A parameter's value: from the context's values when they match the package's definitions,
// else from the transition's own curves or defaults, else 0.
double TransitionParameter(const TransitionProgramContext& context, std::u16string_view name);
// One pass to the output with the plan's inputs bound and the block as its constants.
TransitionPass MakeFullScreenPass(const TransitionPlan& plan, const TransitionConstants& block);
// The shared constants of the kinetic programs.
TransitionConstants MakeKineticConstants(const TransitionProgramContext& context);

}  // namespace rhv::gfx
