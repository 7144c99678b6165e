#include "catalog/transitions/legacy_transition_packages.h"

#include <optional>
#include <string>

#include "catalog/effects/effect_param_builders.h"
#include "catalog/transitions/transition_catalog.h"

namespace rhv::project {
namespace {


constexpr EffectParamSpec kKineticParams[] = {
    NumberSpec(u"Intensity", 100, 0, 200, 0.4, kPct),
    NumberSpec(u"Variant", 0, 0, 5, 1),
    NumberSpec(u"Amount", 100, 0, 300, 0.4, kPct),
    NumberSpec(u"Direction", 0, 0, 360, 0.5, kAngle),
    NumberSpec(u"Easing", 1, 0, 5, 1),
    NumberSpec(u"Motion Blur", 30, 0, 100, 0.4, kPct),
};
constexpr EffectParamSpec kSpatialParams[] = {
    NumberSpec(u"Intensity", 100, 0, 200, 0.4, kPct),
    NumberSpec(u"Variant", 0, 0, 2, 1),
    NumberSpec(u"Perspective", 100, 0, 200, 0.4, kPct),
    NumberSpec(u"Shading", 100, 0, 200, 0.4, kPct),
    NumberSpec(u"Travel", 100, 0, 200, 0.4, kPct),
    NumberSpec(u"Softness", 100, 0, 200, 0.4, kPct),
    NumberSpec(u"Center X", 50, 0, 100, 0.4, kPct),
    NumberSpec(u"Center Y", 50, 0, 100, 0.4, kPct),
};

// The kinetic parameters read from the transition, after "Intensity" and "Variant".
constexpr std::u16string_view kKineticReads[] = {u"Amount", u"Direction", u"Easing",
                                                 u"Motion Blur"};

// A spatial value: the transition's parameter of that name, else the fallback.
struct SpatialRead {
  std::u16string_view name;
  double fallback;
};

// The first read is the one that differs between the three spatial types.
constexpr SpatialRead kSpatialReads[] = {
    {u"Perspective", 100},   {u"Shading", 100}, {u"Travel", 100},
    {u"Edge Softness", 100}, {u"Center X", 50}, {u"Center Y", 50},
};

// A fixed setting of a catalogue package parameter.
struct FixedSetting {
  std::u16string_view name;
  double value;
};

constexpr FixedSetting kDissolveSettings[] = {{u"Curve", 0}, {u"Dip", 0}};
constexpr FixedSetting kOpticalSettings[] = {{u"Curve", 2}, {u"Dip", 0}};
constexpr FixedSetting kWipeLeftSettings[] = {
    {u"Shape", 0}, {u"Angle", 180}, {u"Softness", 2}, {u"Border", 0}};
constexpr FixedSetting kWipeRightSettings[] = {
    {u"Shape", 0}, {u"Angle", 0}, {u"Softness", 2}, {u"Border", 0}};

// The older types that an ordinary catalogue package draws.
struct CatalogueMapping {
  TransitionType type;
  std::string_view package;
  std::span<const FixedSetting> settings;
  bool readsWipeParams;  // the transition's own wipe settings replace the fixed ones
};

constexpr CatalogueMapping kCatalogueMappings[] = {
    {0, "dissolve", kDissolveSettings, false},
    {3, "dissolve", kOpticalSettings, false},
    {4, "wipe", kWipeLeftSettings, true},
    {5, "wipe", kWipeRightSettings, true},
    {18, "panelSpread", {}, false},
};

constexpr std::u16string_view kWipeReads[] = {u"Angle", u"Softness", u"Border", u"Border Color"};

constexpr TransitionType kFirstSpatial = 6;
constexpr TransitionType kLastSpatial = 8;
constexpr TransitionType kSphereRevealType = 7;

void FillPackage(TransitionPackage& package, std::string_view id, std::u16string_view name,
                 std::u16string_view category, std::u16string_view description,
                 std::span<const EffectParamSpec> params) {
  package.id = std::string(id);
  package.version = 1;
  package.name = std::u16string(name);
  package.category = std::u16string(category);
  package.description = std::u16string(description);
  package.features = 0;
  package.preferredDuration = 0;
  package.params = BuildEffectParams(params);
}

const TransitionPackage& BuiltinKinetic() {
  static const TransitionPackage package = [] {
    TransitionPackage p;
    MakeBuiltinKineticPackage(p);
    return p;
  }();
  return package;
}

const TransitionPackage& BuiltinSpatial() {
  static const TransitionPackage package = [] {
    TransitionPackage p;
    MakeBuiltinSpatialPackage(p);
    return p;
  }();
  return package;
}

bool IsWipeRead(std::u16string_view name) {
  for (std::u16string_view read : kWipeReads) {
    if (read == name) return true;
  }
  return false;
}

PackageValues KineticValues(TransitionType type, const Transition& transition, std::int64_t tick) {
  PackageValues result;
  result.package = &BuiltinKinetic();
  result.values.reserve(2 + std::size(kKineticReads));
  result.values.push_back(100.0f);
  result.values.push_back(static_cast<float>(KineticTransitionVariant(type)));
  for (std::u16string_view name : kKineticReads)
    result.values.push_back(static_cast<float>(TransitionParamValueAt(transition, name, tick)));
  return result;
}

PackageValues SpatialValues(TransitionType type, const Transition& transition, std::int64_t tick) {
  PackageValues result;
  result.package = &BuiltinSpatial();
  result.values.reserve(2 + std::size(kSpatialReads));
  result.values.push_back(100.0f);
  result.values.push_back(static_cast<float>(type - kFirstSpatial));
  for (std::size_t i = 0; i < std::size(kSpatialReads); ++i) {
    std::u16string_view name = kSpatialReads[i].name;
    if (i == 0 && type == kSphereRevealType) name = u"Refraction";
    const EffectParam* param = FindTransitionParam(transition, name);
    const double value = param != nullptr ? param->value.ValueAt(tick) : kSpatialReads[i].fallback;
    result.values.push_back(static_cast<float>(value));
  }
  return result;
}

PackageValues CatalogueValues(const CatalogueMapping& mapping, const Transition* transition,
                              std::int64_t tick) {
  PackageValues result;
  const TransitionPackage* package = FindBuiltinTransition(mapping.package);
  if (package == nullptr) return result;
  result.package = package;
  result.values.reserve(package->params.size());
  for (const EffectParam& param : package->params) {
    double value = param.defaultValue;
    for (const FixedSetting& setting : mapping.settings) {
      if (setting.name == param.name) value = setting.value;
    }
    if (mapping.readsWipeParams && transition != nullptr && IsWipeRead(param.name)) {
      value = TransitionParamValueAt(*transition, param.name, tick);
    }
    result.values.push_back(static_cast<float>(value));
  }
  return result;
}

}  // namespace

void MakeBuiltinKineticPackage(TransitionPackage& package) {
  FillPackage(package, "builtinKinetic", u"Kinetic", u"Kinetic",
              u"Two-input renderer for existing kinetic transitions.", kKineticParams);
}

void MakeBuiltinSpatialPackage(TransitionPackage& package) {
  FillPackage(package, "builtinSpatial", u"Spatial", u"3D",
              u"Two-input renderer for existing spatial transitions.", kSpatialParams);
}

const TransitionPackage* FindTransitionPackage(std::string_view packageId) {
  if (const TransitionPackage* package = FindBuiltinTransition(packageId)) return package;
  if (packageId == BuiltinKinetic().id) return &BuiltinKinetic();
  if (packageId == BuiltinSpatial().id) return &BuiltinSpatial();
  return nullptr;
}

PackageValues LegacyTransitionPackage(TransitionType type, const Transition* transition,
                                      std::int64_t tick) {
  const bool kinetic = IsKineticTransitionType(type);
  const bool spatial = type >= kFirstSpatial && type <= kLastSpatial;
  if (kinetic || spatial) {
    // Only a missing transition costs a copy of the defaults.
    std::optional<Transition> fallback;
    if (transition == nullptr) transition = &fallback.emplace(MakeDefaultTransition(type, 0));
    return kinetic ? KineticValues(type, *transition, tick)
                   : SpatialValues(type, *transition, tick);
  }
  for (const CatalogueMapping& mapping : kCatalogueMappings) {
    if (mapping.type == type) return CatalogueValues(mapping, transition, tick);
  }
  return {};
}

}  // namespace rhv::project
