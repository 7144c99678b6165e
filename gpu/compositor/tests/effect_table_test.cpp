#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/backdrops/backdrop_catalog.h"
#include "catalog/backdrops/backdrop_params.h"
#include "catalog/effect_families/effect_family_defaults.h"
#include "catalog/effect_families/lens_effects.h"
#include "catalog/effect_families/stylize_effects.h"
#include "catalog/effect_families/texture_effects.h"
#include "catalog/effects/effect_descriptors.h"
#include "catalog/effects/make_effect.h"
#include "catalog/testing/param_checks.h"
#include "gpu/compositor/compositor_shaders.h"
#include "gpu/compositor/effect_kernels.h"
#include "gpu/compositor/tests/compositor_fixture.h"
#include "platform/testing/scoped_environment.h"

namespace rhv::gfx {
namespace {

using project::EffectDescriptor;
using project::EffectFamily;
using project::EffectKernel;
using project::EffectType;

// The families of the effect types, by ranges of values.
struct FamilyRange {
  std::uint32_t first;
  std::uint32_t last;
  EffectFamily family;
};
constexpr FamilyRange kFamilyRanges[] = {
    {0, 12, EffectFamily::Core},
    {13, 17, EffectFamily::Analog},
    {18, 18, EffectFamily::Look},
    {19, 30, EffectFamily::Stylize},
    {31, 38, EffectFamily::Texture},
    {39, 39, EffectFamily::Particles},
    {40, 40, EffectFamily::MusicVisualization},
    {41, 41, EffectFamily::Border},
    {42, 45, EffectFamily::Audio},
    {46, 69, EffectFamily::Backdrop},
    {70, 70, EffectFamily::Cutout},
    {71, 71, EffectFamily::Audio},
    {72, 77, EffectFamily::Backdrop},
    {78, 78, EffectFamily::Follow},
    {79, 83, EffectFamily::Lens},
    {84, 85, EffectFamily::Texture},
    {86, 92, EffectFamily::Backdrop},
    {93, 122, EffectFamily::PostFx},
    {123, 123, EffectFamily::Aperture},
    {124, 124, EffectFamily::AnalogTv},
    {125, 125, EffectFamily::Captions},
    {126, 171, EffectFamily::Backdrop},
};

// The kernel code of the block each effect type is packed into; the Post FX filters take the
// code of their value less 76. Types not listed have no block.
struct KernelRange {
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t code;
};
constexpr std::uint32_t kPostFxCodeOffset = 76;
constexpr KernelRange kKernelRanges[] = {
    {0, 0, 0},    {1, 1, 1},      {2, 2, 2},      {3, 3, 3},      {4, 4, 4},
    {5, 5, 5},    {6, 6, 6},      {7, 7, 7},      {8, 8, 0},      {12, 12, 12},
    {13, 17, 11}, {18, 18, 8},    {19, 30, 9},    {31, 38, 10},   {39, 39, 15},
    {40, 40, 13}, {46, 69, 14},   {72, 77, 14},   {79, 83, 16},   {84, 85, 10},
    {86, 92, 14}, {123, 123, 47}, {124, 124, 48}, {125, 125, 13}, {126, 171, 14},
};

std::optional<EffectFamily> ExpectedFamily(std::uint32_t value) {
  for (const FamilyRange& range : kFamilyRanges) {
    if (value >= range.first && value <= range.last) return range.family;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> ExpectedKernel(std::uint32_t value) {
  if (value >= 93 && value <= 122) return value - kPostFxCodeOffset;
  for (const KernelRange& range : kKernelRanges) {
    if (value >= range.first && value <= range.last) return range.code;
  }
  return std::nullopt;
}

// The name of the type's row in its family's own table, where the family has one.
std::optional<std::u16string_view> FamilyRowName(EffectType type) {
  if (const project::LensRow* row = project::FindLensRow(type)) return row->name;
  if (const project::StylizeDefaultsRow* row = project::FindStylizeDefaults(type)) return row->name;
  if (const project::TextureRow* row = project::FindTextureRow(type)) return row->name;
  if (const project::PostFxRow* row = project::FindPostFxRow(type)) return row->name;
  if (const project::BackdropRow* row = project::FindBackdropRow(type)) return row->name;
  return std::nullopt;
}

void ExpectKernelDrawsIt(std::uint32_t code, const std::string& label) {
  if (code == kEffectParticles) {
    // The particle pass draws the particles; an overlay slot pass lays them on the picture.
    EXPECT_EQ(EffectFunctionFor(code), nullptr) << label;
    EXPECT_NE(EffectFunctionFor(kEffectPlate), nullptr) << label;
    return;
  }
  EXPECT_NE(EffectFunctionFor(code), nullptr) << label;
  // The Look has the Look shader; every other kernel a variant of its own.
  EXPECT_EQ(CompositorShaders::EffectVariant(code) != nullptr, code != kEffectLook) << label;
}

// The slots of a type: in the block, clear of the slots every kernel shares and of the family
// index, one parameter each, and naming numbers or choices the type's defaults really have, so
// no slot reads a parameter that is not there.
void ExpectSlotsNameItsParameters(const EffectDescriptor& descriptor, const std::string& label) {
  const project::Effect effect = project::MakeEffect(descriptor.type, 0);
  std::set<std::uint8_t> used;
  for (const project::EffectSlot& slot : descriptor.slots) {
    const std::string what = label + " slot " + std::to_string(slot.slot) + " \"" +
                             project::testing::Utf8(slot.param) + "\"";
    EXPECT_LT(slot.slot, project::kEffectSlotCount) << what;
    EXPECT_NE(slot.slot, project::kEffectSlotMix) << what;
    EXPECT_NE(slot.slot, project::kEffectSlotHeldBackdrop) << what;
    if (project::EffectKernelReadsFamilyIndex(descriptor.kernel)) {
      EXPECT_NE(slot.slot, project::kEffectSlotFamilyIndex) << what;
    }
    EXPECT_TRUE(used.insert(slot.slot).second) << what << " is filled twice";
    const project::EffectParam* param = project::FindEffectParam(effect.params, slot.param);
    ASSERT_NE(param, nullptr) << what << " names no parameter";
    EXPECT_EQ(param->name, slot.param) << what << " names a retired parameter";
    EXPECT_TRUE(param->kind == project::EffectParamKind::Number ||
                param->kind == project::EffectParamKind::Choice)
        << what;
  }
}

// One walk over the effect table: every type's name, family, slots and kernel.
TEST(EffectTableTest, EveryTypeWalksThroughNameFamilySlotsAndKernel) {
  ASSERT_TRUE(project::RegisterEffectFamilyDefaults());
  ASSERT_TRUE(project::RegisterBackdropDefaults());

  ASSERT_EQ(project::kEffectDescriptors.size(),
            static_cast<std::size_t>(project::kEffectTypeCount));
  std::set<std::pair<std::u16string_view, std::u16string_view>> categoryAndName;
  std::vector<int> familySizes(project::kEffectFamilyCount, 0);
  std::set<std::uint32_t> kernelsDrawn;
  for (std::uint32_t value = 0; value < project::kEffectDescriptors.size(); ++value) {
    const EffectDescriptor& descriptor = project::kEffectDescriptors[value];
    const EffectType type = project::ToEffectType(value);
    const std::string label = std::to_string(value) + " " + project::testing::Utf8(descriptor.name);
    EXPECT_EQ(descriptor.type, type) << label;
    EXPECT_EQ(project::FindEffectDescriptor(type), &descriptor) << label;

    // Name: the catalogue's, named, unique within its category, and the family row's.
    EXPECT_EQ(project::EffectTypeName(type), descriptor.name) << label;
    EXPECT_NE(descriptor.name, u"Effect") << label;
    EXPECT_TRUE(categoryAndName.emplace(descriptor.category, descriptor.name).second) << label;
    if (const auto rowName = FamilyRowName(type)) {
      EXPECT_EQ(*rowName, descriptor.name) << label;
    }

    // Family, and the type's row within it.
    EXPECT_EQ(std::optional(descriptor.family), ExpectedFamily(value)) << label;
    const auto family = static_cast<std::size_t>(descriptor.family);
    EXPECT_EQ(descriptor.familyIndex, familySizes[family]++) << label;

    // Slots.
    ExpectSlotsNameItsParameters(descriptor, label);
    if (descriptor.kernel == EffectKernel::None) {
      EXPECT_TRUE(descriptor.slots.empty()) << label;
    }

    // Kernel: the block's code, and a compositor that can draw it.
    const std::optional<std::uint32_t> kernel = ExpectedKernel(value);
    if (!kernel) {
      EXPECT_EQ(descriptor.kernel, EffectKernel::None) << label;
      continue;
    }
    EXPECT_EQ(project::EffectKernelCode(descriptor.kernel), *kernel) << label;
    ExpectKernelDrawsIt(*kernel, label);
    kernelsDrawn.insert(*kernel);
  }
  // Every kernel serves some effect type.
  EXPECT_EQ(kernelsDrawn.size(), project::kEffectKernelCount);
  EXPECT_EQ(project::FindEffectDescriptor(project::ToEffectType(172)), nullptr);
  EXPECT_EQ(project::FindEffectDescriptor(project::ToEffectType(0xFFFFFFFFu)), nullptr);
}

using EffectKernelPixelsTest = CompositorFixture;

// In the generic effects mode the filters share one shader that finds its filter by the block's
// code: each must draw exactly what its own shader draws.
TEST_F(EffectKernelPixelsTest, EveryFilterDrawsAlikeThroughItsOwnShaderAndTheSharedOne) {
  const LayerTexture picture = BgraPicture(12, 8, [](std::int32_t x, std::int32_t y) {
    return Bgra{static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 30),
                static_cast<std::uint8_t>(200 - x * 10), 255};
  });
  const auto compose = [&](std::uint32_t code) {
    CompositeRequest request = Request(12, 8);
    request.outputDepth = 16;
    CompositeLayer layer = PictureLayer(picture);
    CompositeEffect effect;
    effect.type = code;
    effect.params[kParamMix] = 100.0f;
    const float values[] = {80.0f, 6.0f, 40.0f, 60.0f, 30.0f, 0.0f, 1.5f};
    for (std::size_t i = 0; i < std::size(values); ++i)
      effect.params[i] = values[i];
    layer.effects.push_back(effect);
    request.layers.push_back(std::move(layer));
    const CompositeResult result = compositor_.Compose(request, true);
    EXPECT_TRUE(result.ok) << code << ": " << compositor_.LastError();
    return result.ok ? Read(result) : std::vector<soft::Float4>{};
  };
  for (std::uint32_t code = kEffectFirstCreative; code <= kEffectLastCreative; ++code) {
    std::vector<soft::Float4> own;
    {
      crl::platform::testing::ScopedEnvironment off("RHV_COMPOSITOR_GENERIC_EFFECTS", "0");
      own = compose(code);
    }
    crl::platform::testing::ScopedEnvironment on("RHV_COMPOSITOR_GENERIC_EFFECTS", "1");
    const std::vector<soft::Float4> shared = compose(code);
    EXPECT_EQ(compositor_.Counters().lastShaders.back(),
              static_cast<std::int32_t>(kEffectGenericCreative))
        << code;
    // Bit for bit, as the same arithmetic must give.
    ASSERT_EQ(shared.size(), own.size()) << code;
    EXPECT_EQ(std::memcmp(shared.data(), own.data(), own.size() * sizeof(soft::Float4)), 0) << code;
  }
}

}  // namespace
}  // namespace rhv::gfx
