#pragma once

#include <algorithm>
#include <functional>
#include <string_view>

#include "ui/core/containers.h"
#include "ui/core/element.h"

namespace crl::ui {

// What every overlay dialog shares. A dialog is an element kept hidden over its owner's area;
// while open it dims what lies behind, takes every pointer hit inside its bounds and every key,
// and gives the keyboard focus back when it closes. UI thread.

// Opens an overlay: when `open` is clear, remembers the element focused outside the overlay (per
// thread, keyed by the overlay), sets `open`, shows the overlay and asks for a full layout.
void OpenOverlay(Element& overlay, bool& open);
// Closes an overlay opened by OpenOverlay: when `open` is set, clears it, hides the overlay, asks
// for a full layout and gives the remembered element the focus again when it still exists in the
// overlay's window. Answers whether the overlay was open.
bool CloseOverlay(Element& overlay, bool& open);
// CloseOverlay, then, when the overlay was open, a call of a copy of `onClosed`, during which the
// overlay stays alive even if the callback lets it go. Answers whether the overlay was open.
bool CloseOverlayAndNotify(Element& overlay, bool& open, const std::function<void()>& onClosed);
// Takes the overlay's remembered element out of the table and focuses it when it is still alive
// and in the same window; answers whether it now has the focus.
bool RestoreOverlayFocus(Element& overlay);
inline void OpenModal(Element& dialog, bool& open) { OpenOverlay(dialog, open); }
inline bool RestoreModalFocus(Element& dialog) { return RestoreOverlayFocus(dialog); }

// The largest size the constraints allow, 800 x 600 for an unbounded axis.
Size OverlayMeasure(const SizeConstraints& c);
// While open and visible: the child under a point inside the bounds, else the overlay itself;
// nothing outside the bounds or while closed.
Element* OverlayHitTest(Element& overlay, bool open, Point point);
// The scrim over the whole bounds while open.
void PaintOverlayScrim(Renderer& renderer, const Element& overlay, bool open);

// The height of a card's title area: in the classic look the caption, the widest window frame
// inset and a small gap; otherwise 12 + title size + 8 (35 at scale 1).
float DialogTitleAreaHeight();
// The caption height and side inset a dialog that draws its own card reserves: (caption, frame)
// in the classic look, (0, 0) otherwise.
struct DialogChromeInsets {
  float caption = 0;
  float side = 0;
};
DialogChromeInsets CurrentDialogChromeInsets();
// A dialog's own card: the classic captioned window with the title in its caption, or the Card
// part over the card grown by the painter's popup shadow.
void PaintDialogCardFrame(Renderer& renderer, const Rect& card, std::u16string_view title);
// The card frame with the dialog's title: the classic caption shows it, otherwise it is drawn
// bold in the title font at `titleRect`, untranslated when `literal`. Answers whether the title
// was drawn here, so that a dialog can add its own header parts beside it.
bool PaintDialogCardHeading(Renderer& renderer, const Rect& card, std::u16string_view title,
                            const Rect& titleRect, bool literal);
// The close box of a dialog card: a cross, and a focus ring while the dialog itself has
// the keyboard focus.
void PaintDialogCloseBox(Renderer& renderer, const Rect& rect, bool focused);
// Where most dialogs draw their title: 20 in from the sides, 14 below the top, 28 high.
Rect DialogTitleRect(const Rect& card);

// The panel holding a dialog's title, body and buttons, laid out by anchors. In the classic look
// its title element is hidden and the title is painted in a window caption instead.
class DialogCard : public AnchorPanel {
 public:
  DialogCard();

  void SetTitle(std::u16string text);
  // The title element, placed by the card at `inset` from the sides.
  void SetAnchor(std::weak_ptr<Element> element, float inset);
  // The title element, placed by its owner.
  void SetAnchorElement(std::weak_ptr<Element> element);
  void SetBody(std::weak_ptr<Element> element, float gap);
  // Shows or hides the title element by the look and moves the body below the title area.
  void UpdateChromeLayout();
  Size OnMeasure(const SizeConstraints& c) override;
  void PaintBackground(Renderer& renderer) override;

  std::u16string title;
  std::weak_ptr<Element> anchor;
  std::weak_ptr<Element> body;
  float anchorInset = 0;
  float bodyGap = 0;
  bool anchorManaged = false;
};

// Places an anchor-panel child centred in its parent: width min(desired, rect width - 2 margin),
// height likewise (never negative); answers the placed size.
Size CenterInParent(Element& child, const Rect& parent, Size desired, float margin);
inline Size ArrangeCenteredCard(Element& card, const Rect& bounds, Size maximum, float margin) {
  return CenterInParent(card, bounds, maximum, std::max(margin, 0.0f));
}

}  // namespace crl::ui
