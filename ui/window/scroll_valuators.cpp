#include "ui/window/scroll_valuators.h"

#include <cmath>

namespace crl::ui {

void ScrollValuators::AddAxis(uint16_t device, uint16_t valuator, Direction direction,
                              double increment) {
  if (!std::isfinite(increment) || increment == 0) return;
  axes_[{device, valuator}] = Axis{direction, increment, std::nullopt};
}

void ScrollValuators::Forget() {
  for (auto& [key, axis] : axes_)
    axis.last.reset();
}

std::optional<std::pair<ScrollValuators::Direction, double>> ScrollValuators::Feed(
    uint16_t device, uint16_t valuator, double value) {
  auto it = axes_.find({device, valuator});
  if (it == axes_.end() || !std::isfinite(value)) return std::nullopt;
  Axis& axis = it->second;
  const std::optional<double> last = axis.last;
  axis.last = value;
  if (!last) return std::nullopt;
  const double notches = (value - *last) / axis.increment;
  // The valuators grow downwards and to the right; wheel notches count up and right.
  return std::pair{axis.direction, axis.direction == Direction::kVertical ? -notches : notches};
}

ScrollValuators::Motion ScrollValuators::FeedMotion(uint16_t device, std::span<const uint32_t> mask,
                                                    std::span<const double> values) {
  Motion motion;
  size_t next = 0;
  for (size_t word = 0; word < mask.size(); ++word) {
    for (uint32_t bit = 0; bit < 32 && next < values.size(); ++bit) {
      if ((mask[word] & (1u << bit)) == 0) continue;
      const auto valuator = static_cast<uint16_t>(word * 32 + bit);
      const double value = values[next++];
      if (valuator <= 1) {
        motion.moved = true;
      } else if (const auto notches = Feed(device, valuator, value)) {
        (notches->first == Direction::kVertical ? motion.vertical : motion.horizontal) +=
            notches->second;
      }
    }
  }
  return motion;
}

}  // namespace crl::ui
