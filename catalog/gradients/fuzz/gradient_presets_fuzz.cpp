// Reads arbitrary bytes as a gradient presets document, and as a single gradient. Every preset
// and gradient that is accepted must hold what the reader promises: a name, at most 16 stops per
// list, nonzero ids unique across both lists, keys in strictly increasing time; and the model's
// operations must work on it: a fresh stop id is free, and every descriptor path names a curve.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "catalog/gradients/gradient_json.h"
#include "catalog/gradients/gradient_model.h"
#include "catalog/gradients/gradient_presets.h"
#include "platform/json/json.h"

namespace {

using rhv::project::Curve;
using rhv::project::Gradient;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckCurve(const Curve& curve) {
  for (std::size_t i = 1; i < curve.keys.size(); ++i)
    Check(curve.keys[i - 1].time < curve.keys[i].time);
}

void CheckGradient(const Gradient& gradient) {
  Check(gradient.colorStops.size() <= rhv::project::kMaxGradientStops);
  Check(gradient.opacityStops.size() <= rhv::project::kMaxGradientStops);
  std::vector<std::uint64_t> ids = rhv::project::GradientStopIds(gradient);
  std::sort(ids.begin(), ids.end());
  Check(std::adjacent_find(ids.begin(), ids.end()) == ids.end());
  Check(ids.empty() || ids.front() != 0);
  const std::uint64_t next = rhv::project::NextGradientStopId(gradient);
  Check(next != 0 && !std::binary_search(ids.begin(), ids.end(), next));
  for (const Curve* curve :
       {&gradient.angle, &gradient.centerX, &gradient.centerY, &gradient.scale, &gradient.aspect})
    CheckCurve(*curve);
  for (const auto& stop : gradient.colorStops) {
    for (const Curve* curve : {&stop.offset, &stop.red, &stop.green, &stop.blue, &stop.midpoint})
      CheckCurve(*curve);
  }
  for (const auto& stop : gradient.opacityStops) {
    for (const Curve* curve : {&stop.offset, &stop.alpha, &stop.midpoint})
      CheckCurve(*curve);
  }
  for (const auto& descriptor : rhv::project::GradientParamDescriptors(gradient, 0))
    Check(rhv::project::FindGradientCurve(gradient, descriptor.path) != nullptr);
  (void)rhv::project::SampleGradient(gradient, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  crl::platform::Json document;
  if (!crl::platform::Json::Parse(std::string_view(reinterpret_cast<const char*>(data), size),
                                  &document))
    return 0;
  std::vector<rhv::project::GradientPreset> presets;
  const std::int32_t skipped = rhv::project::AppendGradientPresets(document, presets);
  Check(skipped >= 0);
  Check(presets.size() + static_cast<std::size_t>(skipped) == document.Member("presets").Size() ||
        document.Member("presets").Kind() != crl::platform::JsonKind::kArray);
  for (const auto& preset : presets) {
    Check(!preset.name.empty() && !preset.builtIn);
    CheckGradient(preset.gradient);
  }
  Gradient gradient;
  if (rhv::project::ReadGradient(document, &gradient)) CheckGradient(gradient);
  return 0;
}
