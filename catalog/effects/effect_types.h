#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "project/records/effect.h"

namespace rhv::project {

// Where in a clip's chain an effect works; a clip keeps its effects in ascending stage order.
enum class EffectStage : std::int32_t {
  FrameSelection = 0,
  TemporalBlend = 1,
  VideoPixels = 2,
  Placement = 3,
  Audio = 4,
};

inline constexpr EffectType ToEffectType(std::uint32_t value) {
  return static_cast<EffectType>(static_cast<std::int32_t>(value));
}

// Every function below answers from the effect table (effect_descriptors.h) and reads the type as
// an unsigned value, so negative numbers from a document fall outside every range.

// The display name; "Effect" for values no table names. Names repeat across families
// ("Kaleidoscope"), so only the value identifies a type.
std::u16string_view EffectTypeName(EffectType type);
// Empty for types without one; backdrop descriptions belong to the backdrop catalogue.
std::u16string_view EffectTypeDescription(EffectType type);
// The catalogue category; "Geometry" for values not listed.
std::u16string_view EffectCategoryName(EffectType type);
EffectStage EffectTypeCategory(EffectType type);
bool EffectTypeHasMix(EffectType type);

bool IsAudioEffect(EffectType type);
bool IsAnalogEffect(EffectType type);
bool IsStylizeEffect(EffectType type);
bool IsTextureEffect(EffectType type);
bool IsLensEffect(EffectType type);
bool IsBackdropEffect(EffectType type);
bool IsPostFxEffect(EffectType type);

// Rows of the per-family tables; -1 outside the family.
int AnalogEffectIndex(EffectType type);
int StylizeEffectIndex(EffectType type);
int TextureEffectIndex(EffectType type);
int LensEffectIndex(EffectType type);
int BackdropIndex(EffectType type);

inline constexpr int kBackdropCount = 83;

// The types the effects menu offers, in menu order. Built once; readable from any thread.
std::span<const EffectType> EffectMenuTypes();

// True when the category name is exactly "Stylize" or "Backdrop".
bool IsStylizeOrBackdropCategory(std::u16string_view category);

// Inserts before the first effect of a later stage, so effects of one stage keep the order in
// which they were added. Returns the position the effect now has.
std::size_t InsertEffectInStageOrder(std::vector<Effect>& effects, Effect effect);

// One row of the Post FX table: up to four number specs (a null name marks an unused spec).
struct PostFxParamSpec {
  const char16_t* name = nullptr;
  double defaultValue = 0.0;
  double minimum = 0.0;
  double maximum = 0.0;
};

struct PostFxRow {
  EffectType type;
  std::u16string_view name;
  std::u16string_view description;
  PostFxParamSpec specs[4];
  std::uint8_t timeVarying = 0;
};

inline constexpr int kPostFxCount = 30;
// Thirty rows, types 93..122 in value order (post_fx_table.h).
std::span<const PostFxRow> PostFxTable();
// The row of a Post FX type, or null.
const PostFxRow* FindPostFxRow(EffectType type);

}  // namespace rhv::project
