#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/controls/basic/button.h"
#include "ui/core/element.h"
#include "ui/text_editing/text_box.h"

namespace crl::ui {

// What a path field chooses; values outside the three behave as kFile.
enum class PathFieldKind : int32_t { kFile = 0, kFolder = 1, kOutputFile = 2 };

// A text box followed by a browse button, for file, folder and output-file settings. The field
// never opens a file dialog: its owner does in onBrowse and hands the choice to SetPath. It paints
// nothing itself.
class PathField : public Element {
 public:
  explicit PathField(PathFieldKind kind = PathFieldKind::kFile);

  // Refuses a text holding U+0000, which no file name can contain and which the system's file
  // calls would take as the end of the path; answers whether the path was taken.
  bool SetPath(std::u16string path);
  std::u16string Path() const { return textBox->Text(); }
  void SetPlaceholder(std::u16string text);

  Size GetMinimumSize() const override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& content) override;

  std::function<void(const std::u16string&)> onPathChanged;
  std::function<void()> onPathSubmit;
  std::function<void()> onBrowse;

  PathFieldKind kind;
  std::shared_ptr<TextBox> textBox;
  std::shared_ptr<IconButton> browseButton;

 private:
  void ApplyKindTexts();
};

}  // namespace crl::ui
