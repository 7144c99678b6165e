#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/core/element.h"
#include "ui/text_editing/text_box.h"

namespace crl::ui {

// A modal card asking for one line of text, with OK and Cancel (painted by the dialog itself),
// optional validation and an error line. Created hidden and reused.
class PromptDialog : public Element {
 public:
  PromptDialog();

  void Open(std::u16string titleText, std::u16string messageText, std::u16string initial,
            std::u16string accept, bool empty);
  // Takes the trimmed text: refused while empty (unless allowed) or while the validator objects,
  // else reported to onAccept before the dialog closes.
  void Accept();
  void Dismiss();
  bool IsOpen() const { return open; }

  Element* HitTest(Point point) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void PaintBackground(Renderer& renderer) override;

  std::function<std::optional<std::u16string>(const std::u16string&)> validate;
  std::function<void(const std::u16string&)> onAccept;
  std::function<void()> onClosed;

  bool open = false;
  std::u16string title;
  std::u16string message;
  std::u16string errorText;
  std::u16string acceptLabel = u"OK";
  bool allowEmpty = false;
  std::shared_ptr<TextBox> input;
  Rect cardRect;
  Rect okRect;
  Rect cancelRect;

 private:
  void ShowError(std::u16string text);
};

}  // namespace crl::ui
