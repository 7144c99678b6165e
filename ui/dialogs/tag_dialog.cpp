#include "ui/dialogs/tag_dialog.h"

#include <algorithm>

#include "platform/text/char_class.h"
#include "platform/text/text_scan.h"
#include "ui/controls/basic/chip.h"
#include "ui/dialogs/overlay_frame.h"
#include "ui/render/chrome_painter.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

constexpr int32_t kTagEscape = 27;
constexpr size_t kMostSuggestions = 24;

bool Contains(const std::vector<std::u16string>& list, std::u16string_view tag) {
  return std::any_of(list.begin(), list.end(), [tag](const std::u16string& t) { return SameTag(t, tag); });
}

// Appends every trimmed, non-empty entry that is not there yet.
void AppendUnique(std::vector<std::u16string>& list, const std::vector<std::u16string>& from,
                  const std::vector<std::u16string>& excluded) {
  for (const std::u16string& raw : from) {
    const std::u16string_view tag = platform::text_scan::TrimWhiteSpace(raw);
    if (tag.empty() || Contains(list, tag) || Contains(excluded, tag)) continue;
    list.emplace_back(tag);
  }
}

float ChipWidth(std::u16string_view text) {
  return MeasureTextCached(text, CurrentStyle().smallFontSize, false, kUnbounded, kTextInterface,
                           true, false)
             .width +
         CurrentStyle().spaceXL;
}

}  // namespace

bool SameTag(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (platform::LowerCaseUnit(a[i]) != platform::LowerCaseUnit(b[i])) return false;
  }
  return true;
}

TagDialog::TagDialog() {
  visible = false;
  focusable = true;
  focusScope = true;
  input = std::make_shared<TextBox>();
  input->SetPlaceholder(u"Add a tag and press Enter...");
  input->onSubmit = [this] {
    AddTag(input->Text());
    input->SetText(u"");
  };
  input->onEscape = [this] {
    if (!input->Text().empty()) input->SetText(u"");
    else Close();
    return true;
  };
  AddChild(input);
}

void TagDialog::Open(std::u16string subjectText, const std::vector<std::u16string>& applied,
                     const std::vector<std::u16string>& known,
                     const std::vector<std::u16string>& partial, bool several) {
  subject = std::move(subjectText);
  tags.clear();
  AppendUnique(tags, applied, {});
  partialTags.clear();
  AppendUnique(partialTags, partial, tags);
  knownTags.clear();
  AppendUnique(knownTags, known, {});
  AppendUnique(knownTags, tags, {});
  AppendUnique(knownTags, partialTags, {});
  multiSelection = several || !partialTags.empty();
  input->SetText(u"");
  OpenOverlay(*this, open);
  input->Focus();
}

void TagDialog::ReportChanged() {
  if (!onTagsChanged) return;
  auto callback = onTagsChanged;
  callback(tags);
}

void TagDialog::AddTag(std::u16string_view text) {
  const std::u16string tag(platform::text_scan::TrimWhiteSpace(text));
  if (tag.empty() || Contains(tags, tag)) return;
  std::erase_if(partialTags, [&tag](const std::u16string& t) { return SameTag(t, tag); });
  if (!Contains(knownTags, tag)) knownTags.push_back(tag);
  tags.push_back(tag);
  if (onTagAdded) {
    auto callback = onTagAdded;
    callback(tag);
  }
  ReportChanged();
  Invalidate(kDirtyPaint);
}

void TagDialog::RemoveTag(size_t index) {
  if (index >= tags.size()) return;
  const std::u16string tag = tags[index];
  tags.erase(tags.begin() + static_cast<std::ptrdiff_t>(index));
  if (onTagRemoved) {
    auto callback = onTagRemoved;
    callback(tag);
  }
  ReportChanged();
  Invalidate(kDirtyPaint);
}

void TagDialog::RemovePartialTag(size_t index) {
  if (index >= partialTags.size()) return;
  const std::u16string tag = partialTags[index];
  partialTags.erase(partialTags.begin() + static_cast<std::ptrdiff_t>(index));
  if (onTagRemoved) {
    auto callback = onTagRemoved;
    callback(tag);
  }
  Invalidate(kDirtyPaint);
}

std::vector<std::u16string> TagDialog::Suggestions() const {
  std::vector<std::u16string> out;
  for (const std::u16string& tag : knownTags) {
    if (out.size() == kMostSuggestions) break;
    if (!Contains(tags, tag) && !Contains(partialTags, tag)) out.push_back(tag);
  }
  return out;
}

void TagDialog::Close() {
  CloseOverlayAndNotify(*this, open, onClosed);
}

std::vector<TagDialog::Chip> TagDialog::LayoutChips(std::vector<Heading>* headings) const {
  const Style& s = CurrentStyle();
  const float c = std::max(s.rowHeight, s.controlHeight);
  const float left = cardRect.x + 20, right = cardRect.x + cardRect.width - 20;
  const float bottom = cardRect.y + cardRect.height;
  std::vector<Chip> chips;
  const auto heading = [&](std::u16string text, float y, float h) {
    if (headings) headings->push_back({std::move(text), {left, y, right - left, h}});
  };
  float y = cardRect.y + 98;
  if (multiSelection) {
    heading(u"ON ALL SELECTED", y, 18);
    y += 24;
  }
  if (tags.empty()) {
    heading(multiSelection ? u"No tag is on every selected item." : u"No tags yet - type one above.", y, c);
    y += c + 6;
  } else {
    float x = left;
    for (size_t i = 0; i < tags.size(); ++i) {
      std::u16string text = tags[i] + u"  x";
      const float w = ChipWidth(text);
      if (x > left && x + w > right) {
        x = left;
        y += c + 6;
      }
      chips.push_back({ChipKind::kApplied, i, {x, y, w, c}, std::move(text)});
      x += w + 8;
    }
  }
  y += c + 18;
  if (multiSelection && !partialTags.empty() && y < bottom - 116) {
    heading(u"ON SOME SELECTED", y, 18);
    y += 24;
    float x = left;
    for (size_t i = 0; i < partialTags.size(); ++i) {
      std::u16string plus = u"+ " + partialTags[i], minus = u"- " + partialTags[i];
      const float wp = ChipWidth(plus), wm = ChipWidth(minus);
      if (x > left && x + wp + 6 + wm > right) {
        if (y + c + 6 > bottom - 92) break;
        x = left;
        y += c + 6;
      }
      chips.push_back({ChipKind::kApplyToAll, i, {x, y, wp, c}, std::move(plus)});
      chips.push_back({ChipKind::kRemoveFromAll, i, {x + wp + 6, y, wm, c}, std::move(minus)});
      x += wp + 6 + wm + 8;
    }
    y += c + 18;
  }
  const std::vector<std::u16string> suggestions = Suggestions();
  if (!suggestions.empty() && y < bottom - 70) {
    heading(u"AVAILABLE TAGS", y, 18);
    y += 24;
    float x = left;
    for (size_t i = 0; i < suggestions.size(); ++i) {
      std::u16string text = u"+ " + suggestions[i];
      const float w = ChipWidth(text);
      if (x > left && x + w > right) {
        if (y + c + 6 > bottom - 60) break;
        x = left;
        y += c + 6;
      }
      chips.push_back({ChipKind::kSuggestion, i, {x, y, w, c}, std::move(text)});
      x += w + 8;
    }
  }
  return chips;
}

void TagDialog::Run(const Chip& chip) {
  switch (chip.kind) {
    case ChipKind::kApplied: RemoveTag(chip.index); break;
    case ChipKind::kApplyToAll:
      if (chip.index < partialTags.size()) AddTag(std::u16string(partialTags[chip.index]));
      break;
    case ChipKind::kRemoveFromAll: RemovePartialTag(chip.index); break;
    case ChipKind::kSuggestion: {
      const auto suggestions = Suggestions();
      if (chip.index < suggestions.size()) AddTag(suggestions[chip.index]);
      break;
    }
  }
}

uint64_t TagDialog::AccessibleItemCount() const { return LayoutChips(nullptr).size(); }

std::u16string TagDialog::AccessibleItemName(uint64_t index) const {
  const auto chips = LayoutChips(nullptr);
  if (index >= chips.size()) return {};
  const Chip& chip = chips[index];
  const std::u16string all = u" from all selected items";
  switch (chip.kind) {
    case ChipKind::kApplied:
      return u"Remove " + tags[chip.index] + (multiSelection ? all : u"");
    case ChipKind::kApplyToAll:
      return u"Add " + partialTags[chip.index] + u" to all selected items";
    case ChipKind::kRemoveFromAll:
      return u"Remove " + partialTags[chip.index] + all;
    case ChipKind::kSuggestion:
      return u"Add " + Suggestions()[chip.index] + (multiSelection ? u" to all selected items" : u"");
  }
  return {};
}

Rect TagDialog::AccessibleItemRect(uint64_t index) const {
  const auto chips = LayoutChips(nullptr);
  return index < chips.size() ? chips[index].rect : Rect{};
}

void TagDialog::InvokeAccessibleItem(uint64_t index) {
  const auto chips = LayoutChips(nullptr);
  if (index >= chips.size()) return;
  Run(chips[index]);
  input->Focus();
}

Element* TagDialog::HitTest(Point point) {
  if (!open || !visible || !RectContains(bounds, point)) return nullptr;
  if (Element* hit = input->HitTest(point)) return hit;
  return this;
}

bool TagDialog::OnPointerUp(PointerEvent& e) {
  if (e.button != 1 || !open) return true;
  if (RectContains(closeRect, e.position)) {
    Close();
    return true;
  }
  for (const Chip& chip : drawnChips) {
    if (RectContains(chip.rect, e.position)) {
      const Chip hit = chip;
      Run(hit);
      return true;
    }
  }
  if (!RectContains(cardRect, e.position)) Close();
  return true;
}

bool TagDialog::OnKeyDown(KeyEvent& e) {
  if (!open) return false;
  if (e.key == kTagEscape) Close();
  return true;
}

Size TagDialog::OnMeasure(const SizeConstraints& c) { return OverlayMeasure(c); }

void TagDialog::OnArrange(const Rect& r) {
  const float w = std::min(r.width - 48, 560.0f), h = std::min(r.height - 48, 420.0f);
  cardRect = {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
  closeRect = {cardRect.x + cardRect.width - 40, cardRect.y + 12, 28, 28};
  input->Measure({w - 40, w - 40, 32, 32});
  input->Arrange({cardRect.x + 20, cardRect.y + 52, w - 40, 32});
}

void TagDialog::PaintBackground(Renderer& renderer) { PaintOverlayScrim(renderer, *this, open); }

void TagDialog::OnPaint(Renderer& renderer) {
  drawnChips.clear();
  if (!open) return;
  const Style& s = CurrentStyle();
  if (PaintDialogCardHeading(renderer, cardRect, subject,
                             {cardRect.x + 20, cardRect.y + 14, cardRect.width - 68, 28}, true)) {
    PaintDialogCloseBox(renderer, closeRect, false);
  }
  std::vector<Heading> headings;
  drawnChips = LayoutChips(&headings);
  for (const Heading& h : headings) {
    const bool line = h.text.rfind(u"No ", 0) == 0;
    renderer.DrawText(h.text, h.rect, s.textMuted, s.smallFontSize, !line, kAlignLeading,
                      kAlignMiddle, true, kTextInterface, false, false);
  }
  for (const Chip& chip : drawnChips) {
    const Color colour = chip.kind == ChipKind::kApplied      ? s.accent
                         : chip.kind == ChipKind::kApplyToAll ? s.accentPressed
                                                              : s.textMuted;
    DrawChip(renderer, chip.rect, chip.text, colour, false, kAlignLeading, s.smallFontSize, true, true);
  }
  renderer.DrawText(multiSelection ? u"+ applies to all. - removes from all. Enter adds. Esc closes."
                                   : u"Enter adds a tag. Click a chip to remove it. Esc closes.",
                    {cardRect.x + 20, cardRect.y + cardRect.height - 34, cardRect.width - 40, 22},
                    s.textMuted, s.smallFontSize, false, kAlignLeading, kAlignMiddle, true,
                    kTextInterface, false, false);
}

}  // namespace crl::ui
