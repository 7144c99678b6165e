#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/controls/basic/button.h"
#include "ui/controls/basic/label.h"
#include "ui/core/containers.h"
#include "ui/dialogs/overlay_frame.h"

namespace crl::ui {

// Asks to confirm an action, to choose between two, or to acknowledge a message: a card with a
// title, a wrapped message and up to three buttons. Callbacks run after the dialog has closed, so
// they may show it again.
class ConfirmationDialog : public Element {
 public:
  ConfirmationDialog();

  void ShowConfirm(std::u16string titleText, std::u16string messageText, std::u16string confirm,
                   std::u16string cancel);
  void ShowChoice(std::u16string titleText, std::u16string messageText, std::u16string confirm,
                  std::u16string alternative, std::u16string cancel);
  void ShowMessage(std::u16string titleText, std::u16string messageText, std::u16string button);
  void Open(std::u16string t, std::u16string m, std::u16string confirm, std::u16string cancel) {
    ShowConfirm(std::move(t), std::move(m), std::move(confirm), std::move(cancel));
  }
  void OpenWithAlternative(std::u16string t, std::u16string m, std::u16string confirm,
                           std::u16string alternative, std::u16string cancel) {
    ShowChoice(std::move(t), std::move(m), std::move(confirm), std::move(alternative),
               std::move(cancel));
  }
  void OpenMessage(std::u16string t, std::u16string m, std::u16string button) {
    ShowMessage(std::move(t), std::move(m), std::move(button));
  }
  void Confirm();
  void Alternative();
  void Dismiss();
  bool IsOpen() const { return open; }

  Element* HitTest(Point point) override { return OverlayHitTest(*this, open, point); }
  bool OnPointerUp(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  Size OnMeasure(const SizeConstraints& c) override { return OverlayMeasure(c); }
  void OnArrange(const Rect& content) override;
  void PaintBackground(Renderer& renderer) override { PaintOverlayScrim(renderer, *this, open); }

  std::function<void()> onConfirm;
  std::function<void()> onAlternative;
  std::function<void()> onCancel;
  std::function<void()> onClosed;
  bool open = false;
  std::u16string title;
  std::u16string message;
  std::shared_ptr<DialogCard> card;
  std::shared_ptr<Label> titleLabel;
  std::shared_ptr<Label> messageLabel;
  std::shared_ptr<StackPanel> actions;
  std::shared_ptr<Button> confirmButton;
  std::shared_ptr<Button> alternativeButton;
  std::shared_ptr<Button> cancelButton;
  bool wide = false;

 private:
  void Show(std::u16string titleText, std::u16string messageText);
  void CloseThen(std::function<void()> action);
};

}  // namespace crl::ui
