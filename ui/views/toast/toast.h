#pragma once

#include <string>

#include "ui/core/element.h"
#include "ui/core/motion.h"

namespace crl::ui {

// A short confirmation that fades in, stays 2.8 s, fades out and hides itself, with a highlight
// sweeping along a strip at its bottom and its border while it is up. One message at a time: a
// new Show replaces the text and starts the timing again. The owner places it in its layout and
// keeps it; a click takes it down early.
class Toast : public Element, public MotionTarget {
 public:
  static constexpr double kLifeSeconds = 2.8;
  static constexpr double kFadeInSeconds = 0.12;
  static constexpr double kFadeOutSeconds = 0.28;

  Toast();
  ~Toast() override;

  void Show(std::u16string text);
  void Hide();

  const std::u16string& Message() const { return message_; }
  bool Active() const { return active_; }
  double Elapsed() const { return elapsed_; }
  float Phase() const { return phase_; }

  bool Advance(double seconds) override;
  bool OnPointerDown(PointerEvent& e) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;
  void PaintBackground(Renderer& renderer) override;

 private:
  void UpdateOpacity();

  std::u16string message_;
  bool active_ = false;
  double elapsed_ = 0;
  // Animation time of the sweep; it stands still while interface motion is off.
  float phase_ = 0;
};

}  // namespace crl::ui
