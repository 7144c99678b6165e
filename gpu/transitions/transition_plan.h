#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/transitions/transition_packages.h"

namespace rhv::gfx {

// A Smart Transition's package: the catalogue entry with its id, capability flags, parameter
// definitions and default cut point.
using BuiltinTransition = rhv::project::TransitionPackage;

// Capability flags of a package.
inline constexpr std::uint32_t kCapabilityDepth = 0x1;
inline constexpr std::uint32_t kCapabilityLightRig = 0x2;
inline constexpr std::uint32_t kCapabilityShadowMap = 0x4;
inline constexpr std::uint32_t kCapabilityGeometry = 0x8;
inline constexpr std::uint32_t kCapabilityExtraInputTimes = 0x80;

// One input picture: the outgoing (role 0) or incoming (role 1) shot, now (time kind 0), at its
// boundary (1) or at a fraction of the span (2, with the time).
struct TransitionInputRef {
  std::uint32_t role = 0;
  std::uint32_t timeKind = 0;
  double time = 0.0;
  friend bool operator==(const TransitionInputRef&, const TransitionInputRef&) = default;
};

// Input register of a reference: one per role for now, one per role for other times.
inline std::uint32_t InputRegister(const TransitionInputRef& ref) {
  return ref.role + 2u * (ref.timeKind != 0 ? 1u : 0u);
}

// An intermediate surface: format kind 0 half-float RGBA, 1 8-bit RGBA, 2 8-bit single channel,
// others half-float RGBA.
struct TransitionSurfaceDecl {
  std::int32_t id = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t formatKind = 0;
};

struct TransitionPlan {
  std::vector<TransitionSurfaceDecl> surfaces;
  std::vector<TransitionInputRef> inputs;
  bool depth = false;
  bool lightRig = false;
  std::int32_t shadowMapSize = 0;
  std::int32_t geometry = 0;
  std::int32_t passCount = 1;
  std::int32_t supersampleFactor = 1;
};

struct TransitionPassBinding {
  std::uint8_t kind = 0;  // 1 input picture, 0 intermediate surface
  TransitionInputRef input;
  std::int32_t surface = 0;
};

struct TransitionPass {
  std::int32_t target = -1;  // -1 the output, otherwise a surface id
  bool depthPass = false;
  bool shadowPass = false;
  std::vector<TransitionPassBinding> bindings;
  std::int32_t shaderIndex = 0;
  std::int32_t geometry = 0;
  std::int32_t blendMode = 0;  // 0 opaque, 1 premultiplied over, 2 additive
  std::array<std::uint8_t, 512> constants{};
  std::uint64_t constantCount = 0;
};

struct TransitionPassRecorder {
  const BuiltinTransition* package = nullptr;
  const TransitionPlan* plan = nullptr;
  std::vector<TransitionPass> passes;
  std::string error;  // empty while the recording is sound
};

// Limits of a plan.
inline constexpr std::int32_t kMaxTransitionSurfaces = 6;
inline constexpr std::size_t kMaxTransitionInputs = 4;
inline constexpr std::int32_t kMaxTransitionPasses = 8;
inline constexpr std::size_t kMaxTransitionBindings = 4;
inline constexpr std::uint64_t kMaxTransitionConstantBytes = 512;
inline constexpr std::uint64_t kTransitionMemoryBudget = 268435456;  // 256 MiB

// The checks of a plan against its package's capabilities and the limits; on failure the
// error holds "Package <id> ..." with the rule's sentence.
bool ValidatePlan(const BuiltinTransition& package, const TransitionPlan& plan, std::int32_t width,
                  std::int32_t height, std::string* error);
bool ValidatePass(const BuiltinTransition& package, const TransitionPlan& plan,
                  const TransitionPass& pass, std::string* error);
// Appends a sound pass; once a recorder holds an error every further pass is dropped.
bool RecordPass(TransitionPassRecorder& recorder, TransitionPass pass);
bool FinishRecording(TransitionPassRecorder& recorder);
// Surfaces, depth, shadow map and the output, in bytes.
std::uint64_t EstimatePlanBytes(const TransitionPlan& plan, std::int32_t width,
                                std::int32_t height);

}  // namespace rhv::gfx
