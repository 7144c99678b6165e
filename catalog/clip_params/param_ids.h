#pragma once

#include <cstdint>
#include <string_view>

#include "project/animation/curve.h"
#include "project/clips/clip.h"

namespace rhv::project {

// The number by which commands, the Inspector, keyframe lanes and tools name a clip's built-in
// animatable values. Stored in documents and scripts, so values never change meaning.
enum class ParamId : std::int32_t {
  PositionX = 0,
  PositionY = 1,
  Scale = 2,
  ScaleX = 3,
  Rotation = 4,
  PivotX = 5,
  PivotY = 6,
  OffsetU = 7,
  OffsetV = 8,
  VelocityU = 9,
  VelocityV = 10,
  TileU = 11,
  TileV = 12,
  UvRotation = 13,
  Opacity = 14,
  CropLeft = 15,
  CropTop = 16,
  CropRight = 17,
  CropBottom = 18,
  Volume = 19,
  Pan = 20,
};

inline constexpr std::int32_t kParamIdCount = 21;

// "Position X" ... "Pan"; "Parameter" for any other value. English, translated by the caller.
std::u16string_view ParamIdName(ParamId id);

// True for the ids whose curve only audio clips have (Volume, Pan).
bool IsAudioParamId(ParamId id);

// The clip's curve for the id, or null: audio ids exist only on audio clips and every other id
// only on the other kinds. The pointer is valid until the clip changes.
Curve* FindParamCurve(Clip& clip, ParamId id);
const Curve* FindParamCurve(const Clip& clip, ParamId id);

}  // namespace rhv::project
