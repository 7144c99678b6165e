#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>

namespace crl::ui {

// Smooth scrolling from the scroll valuators of pointer devices (XInput2). Each scroll axis has
// an increment, the change of one wheel notch; the server reports absolute values, so the last
// value seen turns the next into notches. Notches count like wheel buttons: positive is up for
// the vertical axis and right for the horizontal one.
class ScrollValuators {
 public:
  enum class Direction { kVertical, kHorizontal };

  // Forgets every device (they changed); axes are added again.
  void Clear() { axes_.clear(); }
  // An axis whose increment is zero or not finite is ignored.
  void AddAxis(uint16_t device, uint16_t valuator, Direction direction, double increment);
  bool Empty() const { return axes_.empty(); }
  // The values are unknown again: the pointer entered from elsewhere, or scrolling reached us
  // by another way in between.
  void Forget();
  // One value of a device's valuator: the notches it moved, none for a valuator that does not
  // scroll, the first value after Forget, and a value that is not finite.
  std::optional<std::pair<Direction, double>> Feed(uint16_t device, uint16_t valuator,
                                                   double value);

  // One motion event: the set bits of `mask` name the valuators whose values follow in order.
  // Whether x or y (valuators 0 and 1) moved, and the notches of each direction.
  struct Motion {
    bool moved = false;
    double vertical = 0;
    double horizontal = 0;
  };
  Motion FeedMotion(uint16_t device, std::span<const uint32_t> mask,
                    std::span<const double> values);

 private:
  struct Axis {
    Direction direction = Direction::kVertical;
    double increment = 1;
    std::optional<double> last;
  };
  std::map<std::pair<uint16_t, uint16_t>, Axis> axes_;
};

}  // namespace crl::ui
