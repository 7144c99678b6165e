#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/controls/basic/pressable.h"
#include "ui/core/element.h"
#include "ui/core/motion.h"

namespace crl::ui {

// The push and toggle button: an optional stroke icon and an optional caption (translated when
// measured and drawn), the primary pointer button and Enter/Space, an eased hover highlight, and
// a face, border and focus ring drawn by the current chrome painter. UI thread.
class Button : public PressableElement, public MotionTarget {
 public:
  explicit Button(std::u16string caption = {});

  void SetText(std::u16string caption);
  void SetAccent(bool on);
  // The icon text is not copied: callers pass texts that live for the program.
  void SetIconSvg(const char* svg);
  // On also makes the button a toggle button, which it stays.
  void SetChecked(bool on);
  // Runs what a click runs: flips a toggle button, then calls onClick.
  void Activate();

  bool IsCaptionInteractive() const override { return true; }
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  void OnHoverChanged(bool isHovered) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnPaint(Renderer& renderer) override;
  void PaintBackground(Renderer& renderer) override;
  bool Advance(double seconds) override;

  std::function<void()> onClick;
  std::u16string text;
  const char* iconSvg = nullptr;
  bool activatesOnDown = false;
  bool primary = false;
  bool destructive = false;
  bool toggle = false;
  bool checked = false;
  bool forceFocusRing = false;
  MotionValue hover;

 protected:
  bool Usable() const;
  Color ContentColor() const;
};

// The square icon-only button; its icon is drawn at the style's icon size, centred.
class IconButton : public Button {
 public:
  IconButton(std::u16string caption, float size);
  Size OnMeasure(const SizeConstraints& c) override;

  float iconSize;
};

// The three-dot glyph of browse and overflow buttons (24 x 24 stroke icon).
extern const char kMoreGlyph[];

}  // namespace crl::ui
