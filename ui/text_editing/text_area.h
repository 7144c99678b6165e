#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/element.h"
#include "ui/core/scroll_bar.h"
#include "ui/text_editing/caret_stops.h"
#include "ui/text_editing/text_edit_history.h"

namespace crl::ui {

struct Style;

// The toolkit's multi-line editor: the text box's editing model (undo grouping, clipboard, the
// context menu, composition) over visual lines with optional word wrap, two scroll bars,
// paragraph keys, a preferred column for vertical moves and a blinking caret. UI thread.
class TextArea : public Element, public TextInputClient {
 public:
  struct VisualLine {
    size_t start = 0;
    size_t length = 0;
    bool continuation = false;  // continues a wrapped paragraph
  };

  TextArea();

  // --- Owner's API ---------------------------------------------------------------------------
  // Replaces a different text: caret and anchor clamped, histories cleared; notifies when asked.
  void SetText(std::u16string value, bool notify);
  const std::u16string& Text() const { return text; }
  void SetSelectionRange(size_t anchor, size_t caret);  // also clears the preferred column
  void SetPlaceholder(std::u16string value);
  void SetMinimumLines(float lines);
  void SetWrap(bool on);
  void SetLineHeight(float height);
  void SetItalic(bool on);
  void SetReadOnly(bool on);
  void SelectAll();
  bool Copy();
  bool Cut();
  bool Paste();
  bool DeleteSelection();
  bool Undo();
  bool Redo();
  void ClearHistory() { history.Clear(); }
  const TextEditHistory& History() const { return history; }
  // Replaces the selection with the text, puts the caret after it and notifies.
  void InsertText(std::u16string_view insert);
  void EnsureCaretVisible();
  void UpdateScrollMetrics();
  // Scrolls while a drag selection runs past an edge; true when it scrolled.
  bool AutoScrollDrag(double seconds);

  // --- Layout queries ------------------------------------------------------------------------
  const std::vector<VisualLine>& Lines();
  size_t LineOfIndex(size_t index);
  float LineHeightValue() const;
  float FontSize() const;
  float LineOffsetX(size_t line);
  float TopOffset();
  // (x, y) of an index in text coordinates.
  Point CaretPosition(size_t index);
  // The index nearest to a point in text coordinates.
  size_t IndexAtTextPoint(float x, float y);
  Rect ViewportRect() const;
  std::pair<size_t, size_t> Selection() const {
    return {std::min(caret, anchor), std::max(caret, anchor)};
  }

  // --- Element -------------------------------------------------------------------------------
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerWheel(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnDoubleClick(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  bool OnChar(KeyEvent& e) override;
  bool AcceptsTextInput() const override { return !readOnly; }
  void OnFocus() override;
  void OnBlur() override;
  bool OnContextMenu(Point point) override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void PaintBackground(Renderer& renderer) override;

  // --- Text input client ---------------------------------------------------------------------
  void SetComposition(std::u16string_view text, int32_t selectionStart, int32_t selectionLength,
                      int32_t replaceStart, int32_t replaceLength) override;
  void CommitText(std::u16string_view text) override;
  void CancelComposition() override;
  bool HasComposition() const override { return !composition.empty(); }
  void ReplaceRange(size_t start, size_t length, std::u16string_view text) override;
  std::u16string DisplayText() const override;
  std::pair<size_t, size_t> SelectionRange() const override;
  std::pair<size_t, size_t> AnchorAndCaret() const override { return {anchor, caret}; }
  size_t LineBoundary(bool end) const override;
  void SetSelection(size_t anchor, size_t caret) override;
  std::pair<size_t, size_t> CompositionRange() const override {
    return {replaceStart, composition.size()};
  }
  std::pair<size_t, size_t> ReplacedRange() const override {
    return {replaceStart, replaceEnd >= replaceStart ? replaceEnd - replaceStart : 0};
  }
  Rect CaretRect() const override;
  size_t IndexAtX(float x) const override;
  Rect CharacterRect(size_t index) const override;
  size_t IndexAtPoint(Point point) const override;
  std::vector<Rect> RangeRects(size_t start, size_t length) const override;

  // --- Callbacks and state -------------------------------------------------------------------
  std::function<void(const std::u16string&)> onChange;
  std::function<std::optional<Color>(std::u16string_view line, const Style& style)> lineColour;

  std::u16string text;
  std::u16string placeholder;
  size_t caret = 0;
  size_t anchor = 0;
  std::u16string composition;
  size_t replaceStart = 0;
  size_t replaceEnd = 0;
  size_t compositionSelectionStart = 0;
  size_t compositionSelectionLength = 0;
  float preferredX = -1;
  bool readOnly = false;
  bool wrap = false;
  bool monospace = false;
  bool italic = false;
  TextKind fontRole = 0;
  bool acceptsTab = false;
  bool acceptsReturn = true;
  bool flat = false;
  bool paintsText = true;
  Color textColourOverride;
  bool hasTextColour = false;
  float minimumLines = 6;
  float scrollX = 0;
  float lineHeight = 0;  // 0: measured
  std::shared_ptr<ScrollBar> verticalBar;
  std::shared_ptr<ScrollBar> horizontalBar;

 protected:
  bool Gate() const { return IsEnabledInTree(); }
  TextEditSnapshot State() const { return {text, caret, anchor}; }
  void Record(bool mergeable);
  void EraseSelection();
  void Changed();  // layout invalid, relayout, caret visible, onChange
  void MoveCaret(size_t index, bool extend);
  TextKind Role() const;
  bool Bold() const { return textWeight != 0; }
  // Width of the display text between two indexes of one visual line.
  float LineSpanWidth(size_t line, size_t from, size_t to);
  // The content point of a window point (scroll offsets added).
  Point TextPointOf(Point window) const;
  void RunMenuCommand(int32_t id);
  void EnsureLayout();
  Color TextColour(const Style& s) const;

  TextEditHistory history;

 private:
  std::vector<VisualLine> lines_;
  std::vector<size_t> lineParagraph_;      // paragraph of each visual line
  std::vector<size_t> paragraphStarts_;    // index of each paragraph's first unit
  std::vector<CaretStops> paragraphStops_;
  bool layoutValid_ = false;
  float layoutWidth_ = -1;
  float widest_ = 0;
  bool dragSelecting_ = false;
  Point lastPointer_;
};

// A text area that selects everything when focused and reports clicks instead of placing the
// caret (the agent instructions).
class CopyOnClickTextArea : public TextArea {
 public:
  void OnFocus() override;
  bool OnPointerDown(PointerEvent& e) override;
  std::function<void(const PointerEvent&)> onClick;
};

}  // namespace crl::ui
