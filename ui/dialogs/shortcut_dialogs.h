#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/controls/basic/button.h"
#include "ui/core/element.h"
#include "ui/core/scroll_bar.h"

namespace crl::ui {

// A key chord: a virtual key and modifiers (1 Ctrl, 2 Shift, 4 Alt); an invalid chord is no
// shortcut.
struct KeyChord {
  int32_t key = 0;
  uint32_t modifiers = 0;
  bool valid = false;
};
// "Ctrl+", "Shift+", "Alt+" in that order and the key's name; "Unbound" for an invalid chord.
std::u16string KeyChordText(const KeyChord& chord);

// The keyboard shortcut reference: sections in two columns inside a scrolling card, under a few
// introductory lines.
class ShortcutsDialog : public Element {
 public:
  struct Row {
    std::u16string keys;
    std::u16string description;
    bool emphasised = false;  // handed to the text layer (bold) when the description is drawn
  };
  struct Section {
    std::u16string title;
    std::vector<Row> rows;
  };

  ShortcutsDialog();

  void SetSections(std::vector<Section> list);
  void SetIntroLines(std::vector<std::u16string> lines);
  void SetIntro(std::vector<std::u16string> lines) { SetIntroLines(std::move(lines)); }
  void Open();
  void Dismiss();
  bool IsOpen() const { return open; }
  // Sections [0, split) go to the left column: the first count whose weight (rows + 2 each) is at
  // least half of the total.
  static size_t ColumnSplit(const std::vector<Section>& sections);
  static float SectionsHeight(const std::vector<Section>& sections, size_t first, size_t end);
  float ColumnHeight() const;
  bool Scrollable() const;

  Element* HitTest(Point point) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerWheel(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void PaintBackground(Renderer& renderer) override;

  std::function<void()> onClosed;
  bool open = false;
  Rect cardRect;
  Rect closeRect;
  Rect listRect;
  float keysColumnWidth = 0;
  std::shared_ptr<ScrollBar> scrollBar;
  std::vector<std::u16string> introLines;
  std::vector<Section> sections;

 private:
  void ScrollTo(float value);
  void PaintColumn(Renderer& renderer, size_t first, size_t end, float x, float width);
};

// Asks for a new key chord for one command, showing its current shortcut, with Unbind, Restore
// Default and Cancel. The owner may refuse a chord with a message; the dialog then stays open.
class ShortcutCaptureDialog : public Element {
 public:
  ShortcutCaptureDialog();

  void Open(std::u16string label, std::u16string current);
  bool ApplyChord(const KeyChord& chord);
  void Unbind();
  void RestoreDefault();
  void Cancel();
  bool IsOpen() const { return open; }

  Element* HitTest(Point point) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void PaintBackground(Renderer& renderer) override;

  std::function<std::optional<std::u16string>(const KeyChord&)> onCapture;
  std::function<std::optional<std::u16string>()> onRestoreDefault;
  std::function<void()> onClosed;
  bool open = false;
  std::u16string commandLabel;
  std::u16string currentShortcut;
  std::u16string chordText;
  std::u16string error;
  Rect cardRect;
  std::shared_ptr<Button> unbindButton;
  std::shared_ptr<Button> restoreButton;
  std::shared_ptr<Button> cancelButton;

 private:
  bool Refused(const std::optional<std::u16string>& answer);
  void CloseAndReport();
};

}  // namespace crl::ui
