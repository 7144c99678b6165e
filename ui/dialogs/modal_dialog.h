#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/core/element.h"
#include "ui/core/motion.h"

namespace crl::ui {

// The working dialog for long-running work: a self-drawn card with a title, a message, a progress
// bar with a status line and a hint, an optional QR code, up to two actions and Close. It does not
// close on a click outside its card.
class ModalDialog : public Element, public MotionTarget {
 public:
  ModalDialog();

  void Open(std::u16string titleText, std::u16string messageText);
  void SetActions(std::u16string firstLabel, std::function<void()> first, std::u16string secondLabel,
                  std::function<void()> second);
  // Takes `size` x `size` modules in row order (non-zero dark); anything else removes the code.
  void SetQrCode(std::vector<uint8_t> modules, int32_t size);
  void SetWide(bool on);
  void SetHint(std::u16string text);
  void SetMessage(std::u16string text);
  void SetProgress(float fraction, std::u16string statusText);
  void SetProgressHidden(bool on);
  void AnimateVisibility();
  // Closes without running onClose.
  void Close();
  bool IsOpen() const { return open; }
  // Where the QR code's square goes (quiet zone included); empty without a code.
  Rect QrRect() const;

  bool Advance(double) override { return false; }
  Element* HitTest(Point point) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void PaintBackground(Renderer& renderer) override;

  std::function<void()> onClose;
  bool open = false;
  std::u16string title;
  std::u16string message;
  std::u16string status;
  float progress = 0;
  Rect cardRect, closeRect, firstActionRect, secondActionRect;
  std::u16string firstActionLabel, secondActionLabel;
  std::function<void()> firstAction, secondAction;
  bool wide = false;
  bool progressHidden = false;
  bool animate = false;
  std::u16string closeLabel = u"Close";
  std::u16string hint = u"You don't have to wait - scanning continues in the background.";
  bool closeHovered = false;
  bool closePressed = false;
  int32_t hoveredAction = 0;
  int32_t pressedAction = 0;
  int32_t focusedButton = 0;
  std::vector<uint8_t> qrModules;
  int32_t qrSize = 0;

 private:
  bool ActionUsable(int32_t which) const;
  void CloseAndReport();
  void RunAction(int32_t which);
  float ContentOffset(float* side) const;
};

}  // namespace crl::ui
