#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/core/element.h"
#include "ui/core/motion.h"

namespace crl::ui {

// A row of document tabs: pinned tabs first, then the open documents with a stop button while
// playing, an unsaved dot and a close cross. When the tabs do not fit, a window of consecutive
// tabs that always holds the active (or playing) document is shown and the rest wait behind an
// overflow menu. Tabs grow in when one is appended and shrink out when closed. Every change is
// a request to the owner; the strip changes its own list only to remove a closed document.
class DocumentStrip : public Element, public MotionTarget {
 public:
  struct Entry {
    uint64_t id = 0;
    std::u16string title;
    std::u16string detail;  // the tab's tooltip, such as the file's path
    bool unsaved = false;
    bool closable = false;
    int32_t kind = 0;  // 1 pinned: at the front, never reordered or overflowed; 0 may be dragged
    bool playing = false;
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  struct Slot {
    size_t entry = 0;
    Rect tab;
    Rect close;
    Rect stop;
    bool hidden = false;
  };

  DocumentStrip();
  ~DocumentStrip() override;

  void SetEntries(std::vector<Entry> entries);
  const std::vector<Entry>& Entries() const { return entries_; }
  void Activate(uint64_t id);
  // False for an unknown or fixed tab, or when the owner refuses; the tab then shrinks out.
  bool Close(uint64_t id);
  uint64_t ActiveId() const { return activeId_; }
  int32_t ActiveIndex() const;
  const std::vector<Slot>& Layout() const { return layout_; }
  bool OverflowShown() const { return overflowShown_; }
  const Rect& OverflowRect() const { return overflowRect_; }
  // The entry's width as drawn now: its animation's value, else its natural width.
  float AnimatedWidth(size_t index) const;
  float NaturalWidth(const Entry& entry) const;

  std::u16string EntryAccessibleName(int32_t index) const;
  Rect EntryRect(int32_t index) const;
  bool IsEntryActive(int32_t index) const { return index >= 0 && index == ActiveIndex(); }
  void SelectEntry(int32_t index);

  bool Advance(double seconds) override;
  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnKeyDown(KeyEvent& e) override;
  bool OnDragEnter(DragEvent& e) override;
  DropEffect OnDragOver(DragEvent& e) override;
  bool OnDrop(DragEvent& e) override;
  std::u16string_view GetTooltipText(Point point) const override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void(uint64_t, uint64_t, Element*)> onActiveChanging;
  std::function<void(uint64_t)> onActivated;
  std::function<bool(uint64_t)> onCloseRequested;
  std::function<void(uint64_t)> onStopPlayback;
  std::function<void(size_t, size_t)> onReorder;
  std::function<void(const std::vector<std::filesystem::path>&)> onFilesDropped;
  std::function<void(const DragPayload&)> onDropped;

 private:
  // The room at each end of a tab's text (DIP).
  static constexpr float kSpacing = 8;
  enum PressedPart : int32_t { kNone = 0, kCloseCross = 1, kStopButton = 2, kMiddlePress = 3, kOverflow = 4 };

  size_t PinnedCount() const;
  int32_t IndexOf(uint64_t id) const;
  int32_t TabAt(Point point) const;
  Rect PressedRect() const;
  void ActivateWith(uint64_t id, Element* focused);
  void FinishRemoval();
  void OpenOverflowMenu();
  // Moves the window back so that it starts at a non-pinned entry lying before it.
  void RevealFromStart(int32_t index);
  bool CancelPress();
  void ClearInteraction();
  float ButtonSize() const;

  std::vector<Entry> entries_;
  std::vector<Slot> layout_;
  uint64_t activeId_ = 0;
  uint64_t pendingRemoval_ = 0;
  int32_t hoverIndex_ = -1;
  Rect overflowRect_;
  bool overflowShown_ = false;
  size_t firstVisible_ = 0;
  std::unordered_map<uint64_t, MotionValue> widths_;
  bool tabPress_ = false;
  int32_t pressedIndex_ = -1;
  Point pressPoint_;
  bool reordering_ = false;
  int32_t dropIndex_ = -1;
  int32_t pressedPart_ = kNone;
  uint64_t pressedId_ = 0;
  bool pressedHot_ = false;
  int32_t pressedButton_ = 0;
  mutable std::u16string tooltip_;
};

}  // namespace crl::ui
