#include "catalog/clip_params/param_ids.h"

#include <array>

namespace rhv::project {
namespace {

constexpr std::array<std::u16string_view, kParamIdCount> kNames{
    u"Position X",  u"Position Y",  u"Scale",    u"Scale X",    u"Rotation",   u"Pivot X",
    u"Pivot Y",     u"Offset U",    u"Offset V", u"Velocity U", u"Velocity V", u"Tile U",
    u"Tile V",      u"UV Rotation", u"Opacity",  u"Crop Left",  u"Crop Top",   u"Crop Right",
    u"Crop Bottom", u"Volume",      u"Pan"};

bool InRange(ParamId id) {
  const auto value = static_cast<std::int32_t>(id);
  return value >= 0 && value < kParamIdCount;
}

// One mapping for both constness so the two overloads cannot drift apart.
template <typename ClipT>
auto CurveOf(ClipT& clip, ParamId id) -> decltype(&clip.opacity.opacity) {
  if (!InRange(id)) return nullptr;
  const bool audioClip = clip.kind == ClipKind::Audio;
  if (IsAudioParamId(id) != audioClip) return nullptr;
  switch (id) {
    case ParamId::PositionX:
      return &clip.motion.positionX;
    case ParamId::PositionY:
      return &clip.motion.positionY;
    case ParamId::Scale:
      return &clip.motion.scale;
    case ParamId::ScaleX:
      return &clip.motion.scaleWidth;
    case ParamId::Rotation:
      return &clip.motion.rotation;
    case ParamId::PivotX:
      return &clip.motion.anchorX;
    case ParamId::PivotY:
      return &clip.motion.anchorY;
    case ParamId::OffsetU:
      return &clip.motion.uv.offsetU;
    case ParamId::OffsetV:
      return &clip.motion.uv.offsetV;
    case ParamId::VelocityU:
      return &clip.motion.uv.velocityU;
    case ParamId::VelocityV:
      return &clip.motion.uv.velocityV;
    case ParamId::TileU:
      return &clip.motion.uv.tileU;
    case ParamId::TileV:
      return &clip.motion.uv.tileV;
    case ParamId::UvRotation:
      return &clip.motion.uv.rotation;
    case ParamId::Opacity:
      return &clip.opacity.opacity;
    case ParamId::CropLeft:
      return &clip.crop.left;
    case ParamId::CropTop:
      return &clip.crop.top;
    case ParamId::CropRight:
      return &clip.crop.right;
    case ParamId::CropBottom:
      return &clip.crop.bottom;
    case ParamId::Volume:
      return &clip.audio.gainDb;
    case ParamId::Pan:
      return &clip.audio.pan;
  }
  return nullptr;
}

}  // namespace

std::u16string_view ParamIdName(ParamId id) {
  if (!InRange(id)) return u"Parameter";
  return kNames[static_cast<std::size_t>(id)];
}

bool IsAudioParamId(ParamId id) {
  return id == ParamId::Volume || id == ParamId::Pan;
}

Curve* FindParamCurve(Clip& clip, ParamId id) {
  return CurveOf(clip, id);
}

const Curve* FindParamCurve(const Clip& clip, ParamId id) {
  return CurveOf(clip, id);
}

}  // namespace rhv::project
