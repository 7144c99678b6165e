#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/controls/basic/button.h"
#include "ui/core/element.h"

namespace crl::ui {

// The placeholder a panel shows instead of empty content: an optional title, a message, an
// optional hint and an optional action button, either as text centred in the area (shrinking its
// margins when space is short) or as a raised card a little above the centre.
class EmptyState : public Element {
 public:
  EmptyState(std::u16string messageText = {}, std::u16string hintText = {});

  void SetHeading(std::u16string text);
  void SetText(std::u16string messageText, std::u16string hintText);
  void SetCardLook(bool on);
  void SetCardStyle(bool on) { SetCardLook(on); }
  // The button shows exactly when both the label and the action are set.
  void SetAction(std::u16string label, std::function<void()> action);
  // The card's natural height at a card width (at least 190 x scale).
  float ContentHeight(float width) const;
  // The flat text layout inside the bounds less the paddings; answers whether everything fitted.
  bool LayoutCentered(float horizontal, float vertical);
  // The card text layout: message and hint below an optional title line, down to `bottom`.
  void LayoutCardText(const Rect& textRect, float top, float bottom);
  // A height cut to whole lines (a hair short of a line keeps it).
  static float FloorToLines(float height, float lineHeight);

  int32_t GetCursor(Point point, KeyMod mods) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

  std::u16string title;
  std::u16string message;
  std::u16string hint;
  bool cardLook = false;
  Rect cardRect;
  Rect messageRect;
  Rect hintRect;
  std::shared_ptr<Button> actionButton;

 private:
  void UpdateName();
  bool ButtonShown() const { return actionButton->visible; }
  void ArrangeCard(const Rect& r);
};

}  // namespace crl::ui
