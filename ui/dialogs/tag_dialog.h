#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/element.h"
#include "ui/text_editing/text_box.h"

namespace crl::ui {

// Edits the tags of one item or of several selected items: applied tags as removable chips, a box
// to type a new one, the tags only some items carry (each with chips to apply it to all or remove
// it from all) and up to 24 suggestions. Tags compare without regard to letter case.
class TagDialog : public Element {
 public:
  // What a chip does.
  enum class ChipKind : int32_t { kApplied = 0, kApplyToAll = 1, kRemoveFromAll = 2, kSuggestion = 3 };
  struct Chip {
    ChipKind kind;
    size_t index;  // into tags, partialTags or Suggestions()
    Rect rect;
    std::u16string text;
  };
  struct Heading {
    std::u16string text;
    Rect rect;
  };

  TagDialog();

  void Open(std::u16string subjectText, const std::vector<std::u16string>& applied,
            const std::vector<std::u16string>& known, const std::vector<std::u16string>& partial,
            bool several);
  void AddTag(std::u16string_view text);
  void RemoveTag(size_t index);
  void RemovePartialTag(size_t index);
  void RemoveTagFromAll(size_t index) { RemoveTag(index); }
  void RemoveTagFromSome(size_t index) { RemovePartialTag(index); }
  std::vector<std::u16string> Suggestions() const;
  void Close();
  bool IsOpen() const { return open; }
  // The chips as laid out in the card (also what the accessible items are), and the headings.
  std::vector<Chip> LayoutChips(std::vector<Heading>* headings) const;

  uint64_t AccessibleItemCount() const override;
  std::u16string AccessibleItemName(uint64_t index) const override;
  Rect AccessibleItemRect(uint64_t index) const override;
  void InvokeAccessibleItem(uint64_t index) override;
  Element* HitTest(Point point) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void PaintBackground(Renderer& renderer) override;

  std::function<void(const std::vector<std::u16string>&)> onTagsChanged;
  std::function<void(const std::u16string&)> onTagAdded;
  std::function<void(const std::u16string&)> onTagRemoved;
  std::function<void()> onClosed;
  bool open = false;
  std::u16string subject;
  std::vector<std::u16string> tags;
  std::vector<std::u16string> partialTags;
  std::vector<std::u16string> knownTags;
  bool multiSelection = false;
  std::shared_ptr<TextBox> input;
  Rect cardRect;
  Rect closeRect;
  std::vector<Chip> drawnChips;  // rebuilt at every paint: what a click can reach

 private:
  void Run(const Chip& chip);
  void ReportChanged();
};

// Whether two tags are equal ignoring letter case (same length, units equal once lower-cased).
bool SameTag(std::u16string_view a, std::u16string_view b);

}  // namespace crl::ui
