#include "catalog/effects/effect_types.h"

#include <utility>

#include "catalog/effects/effect_descriptors.h"
#include "catalog/effects/post_fx_table.h"

namespace rhv::project {
namespace {

// The type's descriptor when it belongs to the family.
const EffectDescriptor* InFamily(EffectType type, EffectFamily family) {
  const EffectDescriptor* descriptor = FindEffectDescriptor(type);
  return descriptor != nullptr && descriptor->family == family ? descriptor : nullptr;
}

int FamilyIndex(EffectType type, EffectFamily family) {
  const EffectDescriptor* descriptor = InFamily(type, family);
  return descriptor != nullptr ? descriptor->familyIndex : -1;
}

}  // namespace

std::u16string_view EffectTypeName(EffectType type) {
  const EffectDescriptor* descriptor = FindEffectDescriptor(type);
  return descriptor != nullptr ? descriptor->name : u"Effect";
}

std::u16string_view EffectTypeDescription(EffectType type) {
  const EffectDescriptor* descriptor = FindEffectDescriptor(type);
  return descriptor != nullptr ? descriptor->description : std::u16string_view{};
}

std::u16string_view EffectCategoryName(EffectType type) {
  const EffectDescriptor* descriptor = FindEffectDescriptor(type);
  return descriptor != nullptr ? descriptor->category : u"Geometry";
}

EffectStage EffectTypeCategory(EffectType type) {
  const EffectDescriptor* descriptor = FindEffectDescriptor(type);
  return descriptor != nullptr ? descriptor->stage : EffectStage::VideoPixels;
}

bool EffectTypeHasMix(EffectType type) {
  const EffectDescriptor* descriptor = FindEffectDescriptor(type);
  return descriptor != nullptr && descriptor->hasMix;
}

bool IsAudioEffect(EffectType type) {
  return InFamily(type, EffectFamily::Audio) != nullptr;
}
bool IsAnalogEffect(EffectType type) {
  return InFamily(type, EffectFamily::Analog) != nullptr;
}
bool IsStylizeEffect(EffectType type) {
  return InFamily(type, EffectFamily::Stylize) != nullptr;
}
bool IsTextureEffect(EffectType type) {
  return InFamily(type, EffectFamily::Texture) != nullptr;
}
bool IsLensEffect(EffectType type) {
  return InFamily(type, EffectFamily::Lens) != nullptr;
}
bool IsBackdropEffect(EffectType type) {
  return InFamily(type, EffectFamily::Backdrop) != nullptr;
}
bool IsPostFxEffect(EffectType type) {
  return InFamily(type, EffectFamily::PostFx) != nullptr;
}

int AnalogEffectIndex(EffectType type) {
  return FamilyIndex(type, EffectFamily::Analog);
}
int StylizeEffectIndex(EffectType type) {
  return FamilyIndex(type, EffectFamily::Stylize);
}
int TextureEffectIndex(EffectType type) {
  return FamilyIndex(type, EffectFamily::Texture);
}
int LensEffectIndex(EffectType type) {
  return FamilyIndex(type, EffectFamily::Lens);
}
int BackdropIndex(EffectType type) {
  return FamilyIndex(type, EffectFamily::Backdrop);
}

std::span<const EffectType> EffectMenuTypes() {
  static const std::vector<EffectType> types = [] {
    std::vector<EffectType> list;
    for (std::uint32_t v :
         {0u,  2u,  3u,  18u, 1u,  7u,  8u,  78u, 6u,  41u, 9u, 10u, 11u,  12u, 13u,
          14u, 15u, 16u, 17u, 79u, 80u, 81u, 82u, 83u, 4u,  5u, 70u, 123u, 124u})
      list.push_back(ToEffectType(v));
    for (std::uint32_t v = 93; v <= 122; ++v)
      list.push_back(ToEffectType(v));
    for (std::uint32_t v = 31; v <= 38; ++v)
      list.push_back(ToEffectType(v));
    for (std::uint32_t v : {84u, 85u, 40u, 125u})
      list.push_back(ToEffectType(v));
    for (std::uint32_t v = 19; v <= 30; ++v)
      list.push_back(ToEffectType(v));
    for (std::uint32_t v : {42u, 43u, 44u, 45u, 71u})
      list.push_back(ToEffectType(v));
    return list;
  }();
  return types;
}

bool IsStylizeOrBackdropCategory(std::u16string_view category) {
  return category == u"Stylize" || category == u"Backdrop";
}

std::size_t InsertEffectInStageOrder(std::vector<Effect>& effects, Effect effect) {
  const EffectStage stage = EffectTypeCategory(effect.type);
  std::size_t position = 0;
  while (position < effects.size() && EffectTypeCategory(effects[position].type) <= stage)
    ++position;
  effects.insert(effects.begin() + static_cast<std::ptrdiff_t>(position), std::move(effect));
  return position;
}

std::span<const PostFxRow> PostFxTable() {
  return kPostFxRows;
}

const PostFxRow* FindPostFxRow(EffectType type) {
  const int row = FamilyIndex(type, EffectFamily::PostFx);
  return row >= 0 ? &kPostFxRows[static_cast<std::size_t>(row)] : nullptr;
}

}  // namespace rhv::project
