#include "project/records/gradient.h"

namespace rhv::project {

std::vector<std::uint64_t> Gradient::StopIds() const {
  std::vector<std::uint64_t> ids;
  ids.reserve(colorStops.size() + opacityStops.size());
  for (const GradientColorStop& stop : colorStops)
    ids.push_back(stop.id);
  for (const GradientOpacityStop& stop : opacityStops)
    ids.push_back(stop.id);
  return ids;
}

}  // namespace rhv::project
