#pragma once

#include <any>
#include <cstddef>
#include <utility>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/colors/color.h"
#include "ui/geometry/geometry.h"

namespace crl::ui {

class Renderer;

// Modifier bits of input events: 1 Ctrl, 2 Shift, 4 Alt.
using KeyMod = uint32_t;
inline constexpr KeyMod kModCtrl = 1;
inline constexpr KeyMod kModShift = 2;
inline constexpr KeyMod kModAlt = 4;

// A pointer event as the window hands it to an element.
struct PointerEvent {
  Point local;     // relative to the receiving element's bounds origin
  Point position;  // window units
  int32_t button = 0;  // 0 none, 1 left, 2 right, 3 middle
  KeyMod modifiers = 0;
  float wheelDelta[2] = {0, 0};  // (y, x) notches; y positive away from the user
  bool precise = false;
  float pixelDelta[2] = {0, 0};  // (y, x) layout units, 48 per notch
  bool pinch = false;
  float pinchScale = 1;
  Point pinchCentre;
  int32_t clickCount = 1;
};

// A key or character event. Key codes are Windows virtual-key numbers (the numbering settings
// files store).
struct KeyEvent {
  int32_t key = 0;
  uint16_t character = 0;
  KeyMod modifiers = 0;
  bool repeat = false;
};

// The argument of measuring. A maximum of 1e8 or more means "unbounded".
struct SizeConstraints {
  float minWidth = 0;
  float maxWidth = 1e9f;
  float minHeight = 0;
  float maxHeight = 1e9f;
};

// The anchor layout block of an element.
struct ElementLayout {
  float anchorMin[2] = {0, 0};
  float anchorMax[2] = {1, 1};
  float offsets[4] = {0, 0, 0, 0};  // left, top, right, bottom
  float pivot[2] = {0, 0};
  bool anchored = false;
  float fixedSize[2] = {-1, -1};

  friend bool operator==(const ElementLayout&, const ElementLayout&) = default;
};

// One menu row. Command id 0 with an empty text, no children and no swatches is a separator.
// The text may mark a mnemonic with "&" ("&&" is a plain ampersand) and carry the shortcut after a
// tab. A row with swatches shows colour squares instead of its label; choosing square n reports
// the id plus n.
struct MenuItem {
  MenuItem() = default;
  MenuItem(int32_t id, std::u16string label, std::vector<MenuItem> sub = {}, bool check = false)
      : commandId(id), text(std::move(label)), children(std::move(sub)), checked(check) {}

  int32_t commandId = 0;
  std::u16string text;
  std::vector<MenuItem> children;
  bool checked = false;
  std::vector<Color> swatches;
  int32_t selectedSwatch = -1;
  bool enabled = true;
  bool translate = true;
  std::u16string tooltip;

  // The tooltip takes no part: the menu bar skips rebuilding when only it changed.
  friend bool operator==(const MenuItem& a, const MenuItem& b) {
    return a.commandId == b.commandId && a.text == b.text && a.checked == b.checked &&
           a.swatches == b.swatches && a.selectedSwatch == b.selectedSwatch &&
           a.enabled == b.enabled && a.translate == b.translate && a.children == b.children;
  }
};

// One menu of a menu bar: its title (translated when shown; "&" marks the mnemonic, "&&" is a
// plain ampersand) and its rows.
struct MenuSpec {
  std::u16string title;
  std::vector<MenuItem> rows;
};

// What a drag carries. Empty: no data and no paths.
struct DragPayload {
  std::string kind;  // "files" for file drags
  std::shared_ptr<void> data;
  std::vector<std::filesystem::path> paths;
  bool internal = false;

  bool Empty() const { return !data && paths.empty(); }
};

// Drop effects: 0 none, 1 copy, 2 move, 3 link.
using DropEffect = int32_t;

struct DragEvent {
  Point position;
  const DragPayload* payload = nullptr;
  uint32_t keyState = 0;  // 1 Ctrl, 2 Shift, 4 Alt
};

// Draws the visual of a drag at a point.
using DragPainter = std::function<void(Renderer&, Point)>;

// The result of a tooltip lookup.
struct TooltipInfo {
  std::u16string text;
  int32_t kind = 0;
};

// The second interface of text editors, through which the window feeds input methods and the
// accessibility layer reads and edits the text. Indexes are UTF-16 units of the display text (the
// text with the pending composition in place of the range it replaces); rectangles are in window
// units. Editors implement every slot; the defaults serve small test editors.
class TextInputClient {
 public:
  virtual ~TextInputClient() = default;
  // `selectionStart`/`selectionLength`: the input method's cursor and clause inside `text`;
  // `replaceStart` -1 keeps the range already chosen (or the selection when none is pending).
  virtual void SetComposition(std::u16string_view text, int32_t selectionStart,
                              int32_t selectionLength, int32_t replaceStart,
                              int32_t replaceLength) = 0;
  virtual void CommitText(std::u16string_view text) = 0;
  virtual void CancelComposition() = 0;
  virtual bool HasComposition() const = 0;
  virtual void ReplaceRange(size_t start, size_t length, std::u16string_view text) {
    (void)start;
    (void)length;
    (void)text;
  }
  virtual std::u16string DisplayText() const { return {}; }
  // (start, end), start <= end: the composition clause while composing, else the selection.
  virtual std::pair<size_t, size_t> SelectionRange() const { return {0, 0}; }
  virtual std::pair<size_t, size_t> AnchorAndCaret() const { return {0, 0}; }
  virtual size_t LineBoundary(bool end) const { return end ? DisplayText().size() : 0; }
  virtual void SetSelection(size_t anchor, size_t caret) {
    (void)anchor;
    (void)caret;
  }
  // (start, length) of the composition; start is all ones while nothing is composed.
  virtual std::pair<size_t, size_t> CompositionRange() const { return {SIZE_MAX, 0}; }
  virtual std::pair<size_t, size_t> ReplacedRange() const { return {0, 0}; }
  virtual Rect CaretRect() const = 0;
  virtual size_t IndexAtX(float x) const {
    (void)x;
    return 0;
  }
  virtual Rect CharacterRect(size_t index) const {
    (void)index;
    return CaretRect();
  }
  virtual size_t IndexAtPoint(Point point) const { return IndexAtX(point.x); }
  virtual std::vector<Rect> RangeRects(size_t start, size_t length) const {
    (void)start;
    (void)length;
    return {};
  }
};

}  // namespace crl::ui
