#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/core/element.h"
#include "ui/text_editing/caret_stops.h"
#include "ui/text_editing/text_edit_history.h"

namespace crl::ui {

// What a single-line box shows of a text that does not fit while it is not focused.
enum class TextOverflow : int32_t {
  kScroll = 0,           // clipped at the end
  kLeadingEllipsis = 1,  // the end of the text behind a leading "..."
  kMiddleEllipsis = 2,   // the start and the end with "..." between
};

// The middle-ellipsis form of a text and where its parts lie.
struct MiddleEllipsisFit {
  std::u16string shown;
  size_t headCount = 0;
  size_t tailCount = 0;
  float headWidth = 0;
  float ellipsisWidth = 0;
};
// The longest form "head...tail" (the head one unit longer than the tail when they differ) that
// fits `width` at the interface font of `size`.
MiddleEllipsisFit FitMiddleEllipsis(std::u16string_view text, float width, float size);

// Milliseconds of the steady clock (undo grouping, caret blink, type-ahead); tests drive it
// through the platform clock's hook.
int64_t MonotonicMilliseconds();

// The toolkit's single-line text field: caret and selection, keyboard and pointer editing,
// clipboard, undo with time-based grouping, a context menu, input-method composition, a leading
// icon, a clear button, a placeholder, three overflow forms and a read-only mode. UI thread.
class TextBox : public Element, public TextInputClient {
 public:
  TextBox();

  // --- Owner's API ---------------------------------------------------------------------------
  // Replaces the text: the composition and both histories are dropped; when the text differs the
  // caret and anchor go to its end and onChange runs.
  void SetText(std::u16string text);
  const std::u16string& Text() const { return text; }
  void SetPlaceholder(std::u16string value);
  void SetHighlight(int32_t mode);
  void SelectAll();
  bool Copy();
  bool Cut();
  bool Paste();
  bool DeleteSelection();
  // Own history only (cancels a composition first).
  bool UndoLocal();
  // Own history, else the external undo.
  bool Undo();
  bool Redo();
  void ClearHistory() { history.Clear(); }
  const TextEditHistory& History() const { return history; }
  // The text rectangle: the content less the icon and the clear button.
  Rect TextRect() const;
  Rect ClearButtonRect() const;
  float PlaceholderWidth() const;
  std::pair<size_t, size_t> Selection() const { return {std::min(caret, anchor), std::max(caret, anchor)}; }

  // --- Element -------------------------------------------------------------------------------
  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnDoubleClick(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  bool OnChar(KeyEvent& e) override;
  bool AcceptsTextInput() const override { return !readOnly; }
  void OnFocus() override;
  void OnBlur() override;
  bool OnContextMenu(Point point) override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  std::u16string_view GetTooltipText(Point point) const override;
  Size GetMinimumSize() const override;
  Size OnMeasure(const SizeConstraints& constraints) override;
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
  std::pair<size_t, size_t> CompositionRange() const override;
  std::pair<size_t, size_t> ReplacedRange() const override;
  Rect CaretRect() const override;
  size_t IndexAtX(float x) const override;
  Rect CharacterRect(size_t index) const override;
  size_t IndexAtPoint(Point point) const override { return IndexAtX(point.x); }
  std::vector<Rect> RangeRects(size_t start, size_t length) const override;

  // --- Callbacks -----------------------------------------------------------------------------
  std::function<void(const std::u16string&)> onChange;
  std::function<void()> onSubmit;
  std::function<bool()> onEscape;
  std::function<void()> onBlur;
  std::function<bool()> canUndoExternally;
  std::function<bool()> undoExternally;

  // --- State (owners set the presentation fields directly and repaint) -----------------------
  std::u16string text;
  std::u16string placeholder;
  std::string_view icon;  // SVG template; empty for none
  size_t caret = 0;
  size_t anchor = 0;
  std::u16string composition;
  size_t replaceStart = 0;
  size_t replaceEnd = 0;
  size_t compositionSelectionStart = 0;
  size_t compositionSelectionLength = 0;
  float scrollOffset = 0;
  bool overflowing = false;
  TextOverflow overflow = TextOverflow::kScroll;
  int32_t alignment = 0;  // 0 left, 1 centre, 2 right (while the text fits)
  uint64_t revision = 0;
  bool readOnly = false;
  bool clearButton = true;
  bool showCaret = true;
  int32_t emphasis = 0;

 protected:
  // Input is taken only while the box and its ancestors are enabled.
  bool Gate() const { return IsEnabledInTree(); }
  bool Editable() const { return Gate() && !readOnly; }
  TextEditSnapshot State() const { return {text, caret, anchor}; }
  void Record(bool mergeable);
  void EraseSelection();
  void InsertAtCaret(std::u16string_view insert);
  void NotifyChanged();
  void MoveCaretTo(size_t index, bool extend);
  void RunMenuCommand(int32_t id);
  // The pointer's index: through the middle ellipsis while it is shown.
  size_t IndexUnderPointer(Point local, uint64_t revisionBefore) const;
  float AlignmentOffset(float textWidth, float rectWidth) const;
  const CaretStops& Stops() const;

  TextEditHistory history;

 private:
  struct EllipsisCache {
    size_t headCount = 0;
    size_t tailCount = 0;
    float headWidth = 0;
    float ellipsisWidth = 0;
    Rect rect;
    float size = 0;
  };
  EllipsisCache ellipsis_;
  mutable CaretStops stops_;
  bool clearHovered_ = false;
  bool clearCaptured_ = false;
  bool clearPressedLook_ = false;
  bool dragSelecting_ = false;
  friend class TextBoxTestAccess;
};

// A text box whose key filter sees every key first (the command palette's input).
class KeyFilteredTextBox : public TextBox {
 public:
  bool OnKeyDown(KeyEvent& e) override;
  std::function<bool(const KeyEvent&)> keyFilter;
};

}  // namespace crl::ui
