#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/controls/basic/button.h"
#include "ui/core/element.h"
#include "ui/text_editing/text_area.h"

namespace crl::ui {

// A modal card with a title, a description and a multi-line editor, Save and Cancel, optional
// validation, and optionally no Save before a first edit. Created hidden and reused.
class TextAreaDialog : public Element {
 public:
  TextAreaDialog();

  void Open(std::u16string titleText, std::u16string descriptionText, std::u16string text,
            std::u16string placeholder, bool mustChange);
  // Hands the text as it is to onSave unless the validator objects; nothing before a required
  // first edit.
  void Save();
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
  std::function<void(const std::u16string&)> onSave;
  std::function<void()> onClosed;

  bool open = false;
  bool dirty = false;
  bool requireChange = false;
  std::u16string title;
  std::u16string description;
  std::u16string errorText;
  Rect cardRect;
  Rect descriptionRect;
  Rect errorRect;
  Rect hintRect;
  std::shared_ptr<TextArea> editor;
  std::shared_ptr<Button> saveButton;
  std::shared_ptr<Button> cancelButton;
};

}  // namespace crl::ui
