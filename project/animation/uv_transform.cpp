#include "project/animation/uv_transform.h"

#include "project/animation/curve_integral.h"

namespace rhv::project {

std::u16string_view EdgeModeDisplayName(EdgeMode mode) {
  switch (mode) {
    case EdgeMode::Mirror:
      return u"Mirror";
    case EdgeMode::Edge:
      return u"Edge";
    case EdgeMode::Transparent:
      return u"Transparent";
    default:
      return u"Repeat";
  }
}

bool UvTransform::IsIdentity() const {
  return !enabled && wrap == EdgeMode::Repeat && offsetU.IsUnkeyedAt(0.0) &&
         offsetV.IsUnkeyedAt(0.0) && velocityU.IsUnkeyedAt(0.0) && velocityV.IsUnkeyedAt(0.0) &&
         tileU.IsUnkeyedAt(1.0) && tileV.IsUnkeyedAt(1.0) && rotation.IsUnkeyedAt(0.0);
}

UvTransformValues UvTransformAt(const UvTransform& uv, std::int64_t time) {
  UvTransformValues values;
  values.wrap = uv.wrap;
  if (!uv.enabled) return values;
  if (time < 1) time = 0;
  // The scroll is how far the velocity has carried the picture since the clip began.
  values.offsetU = (CurveIntegral(uv.velocityU, 0, time) + uv.offsetU.ValueAt(time)) / 100.0;
  values.offsetV = (CurveIntegral(uv.velocityV, 0, time) + uv.offsetV.ValueAt(time)) / 100.0;
  values.tileU = uv.tileU.ValueAt(time);
  values.tileV = uv.tileV.ValueAt(time);
  values.rotation = uv.rotation.ValueAt(time);
  return values;
}

}  // namespace rhv::project
