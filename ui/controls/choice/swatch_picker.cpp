#include "ui/controls/choice/swatch_picker.h"

#include <algorithm>
#include <string>

#include "ui/controls/basic/control_style.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int32_t kSwatchEnd = 35, kSwatchHome = 36, kSwatchLeft = 37, kSwatchUp = 38,
                  kSwatchRight = 39, kSwatchDown = 40;

std::u16string NumberedColorName(int32_t index) {
  std::u16string name = u"Color ";
  for (const char c : std::to_string(index + 1)) name.push_back(static_cast<char16_t>(c));
  return name;
}

}  // namespace

SwatchPicker::SwatchPicker() { focusable = true; }

void SwatchPicker::SetSwatches(std::vector<Color> list) {
  if (list == swatches) return;
  swatches = std::move(list);
  if (selectedIndex >= Count()) selectedIndex = -1;
  hoverIndex = -1;
  Invalidate(kDirtyAll);
}

void SwatchPicker::SetSwatchNames(std::vector<std::u16string> names) {
  if (names == swatchNames) return;
  swatchNames = std::move(names);
  Invalidate(kDirtyPaint);
}

void SwatchPicker::SetSelectedIndex(int32_t index, bool notify) {
  if (index < 0 || index >= Count()) index = -1;
  if (index == selectedIndex) return;
  selectedIndex = index;
  Invalidate(kDirtyPaint);
  if (notify && onSelectionChanged) {
    auto callback = onSelectionChanged;
    callback(index);
  }
}

void SwatchPicker::SelectFromUser(int32_t index) {
  if (!IsEnabledInTree() || index < 0 || index >= Count() || index == selectedIndex) return;
  selectedIndex = index;
  Invalidate(kDirtyPaint);
  if (onSelectionChanged) {
    const auto self = weak_from_this().lock();
    auto callback = onSelectionChanged;
    callback(index);
  }
}

Rect SwatchPicker::SwatchRect(int32_t index) const {
  if (index < 0 || index >= Count()) return {};
  const float scale = UiScale();
  const Rect c = ContentRect();
  const float n = static_cast<float>(Count());
  float side = 22 * scale, gap = 6 * scale;
  if (Count() > 1 && c.width < (n - 1) * gap + n * side) {
    if (c.width < n * side) {
      gap = 0;
      side = std::max(c.width / n, 1.0f);
    } else {
      gap = std::max((c.width - n * side) / (n - 1), 0.0f);
    }
  }
  return {c.x + static_cast<float>(index) * (side + gap), c.y + (c.height - side) / 2, side, side};
}

int32_t SwatchPicker::SwatchAt(Point p) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (RectContains(SwatchRect(i), p)) return i;
  }
  return -1;
}

std::u16string SwatchPicker::AccessibleItemName(uint64_t index) const {
  if (index < swatchNames.size() && !swatchNames[index].empty()) return swatchNames[index];
  return NumberedColorName(static_cast<int32_t>(index));
}

Rect SwatchPicker::AccessibleItemRect(uint64_t index) const {
  return index < swatches.size() ? SwatchRect(static_cast<int32_t>(index)) : Rect{};
}

bool SwatchPicker::IsAccessibleItemSelected(uint64_t index) const {
  return index < swatches.size() && static_cast<int32_t>(index) == selectedIndex;
}

void SwatchPicker::InvokeAccessibleItem(uint64_t index) {
  if (index < swatches.size()) SelectFromUser(static_cast<int32_t>(index));
}

bool SwatchPicker::OnPointerLeave(PointerEvent&) {
  if (hoverIndex != -1) {
    hoverIndex = -1;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool SwatchPicker::OnPointerMove(PointerEvent& e) {
  const int32_t hover = IsEnabledInTree() ? SwatchAt(e.position) : -1;
  if (hover != hoverIndex) {
    hoverIndex = hover;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool SwatchPicker::OnPointerDown(PointerEvent& e) {
  if (e.button != 1 || !IsEnabledInTree()) return false;
  const int32_t index = SwatchAt(e.position);
  if (index < 0) return false;
  if (!Focus() || !IsEnabledInTree() || !IsVisibleInTree()) return false;
  SelectFromUser(index);
  return true;
}

bool SwatchPicker::OnKeyDown(KeyEvent& e) {
  if (!IsEnabledInTree() || swatches.empty() || e.modifiers != 0) return false;
  const int32_t n = Count();
  const int32_t s = std::max(selectedIndex, 0);
  int32_t target;
  switch (e.key) {
    case kSwatchHome: target = 0; break;
    case kSwatchLeft:
    case kSwatchUp: target = selectedIndex > 0 ? s - 1 : n - 1; break;
    case kSwatchEnd: target = n - 1; break;
    case kSwatchRight:
    case kSwatchDown: target = (s + 1) % n; break;
    default: return false;
  }
  SelectFromUser(target);
  return true;
}

int32_t SwatchPicker::GetCursor(Point point, KeyMod) {
  return IsEnabledInTree() && SwatchAt(point) >= 0 ? 2 : 1;
}

std::u16string_view SwatchPicker::GetTooltipText(Point point) const {
  const int32_t index = SwatchAt(point);
  if (index < 0) return tooltipText;
  const auto i = static_cast<size_t>(index);
  tooltipStorage_ = i < swatchNames.size() ? swatchNames[i] : NumberedColorName(index);
  return tooltipStorage_;
}

Size SwatchPicker::OnMeasure(const SizeConstraints& c) {
  const float scale = UiScale();
  const float n = static_cast<float>(Count());
  const float width = swatches.empty() ? 0 : n * 22 * scale + (n - 1) * 6 * scale;
  const float height = std::max(CurrentStyle().rowHeight, 22 * scale);
  return {std::max(c.minWidth, std::min(width, c.maxWidth)),
          std::max(c.minHeight, std::min(height, c.maxHeight))};
}

void SwatchPicker::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  const float scale = UiScale();
  const bool usable = IsEnabledInTree();
  for (int32_t i = 0; i < Count(); ++i) {
    const Rect r = SwatchRect(i);
    Color fill = swatches[static_cast<size_t>(i)];
    if (!usable) fill = MixColor(fill, s.inputFillDisabled, 0.6f);
    renderer.FillRoundedRect(r, s.radiusSmall, fill);
    if (i == selectedIndex) {
      renderer.DrawRoundedRect({r.x - 2 * scale, r.y - 2 * scale, r.width + 4 * scale,
                                r.height + 4 * scale},
                               s.radiusSmall, s.accent, 2 * scale);
    } else if (usable && i == hoverIndex) {
      Color outline = s.textOnAccent;
      outline.a = 0.6f;
      renderer.DrawRoundedRect(r, s.radiusSmall, outline, scale);
    }
  }
  if (ShowsFocusCue() && selectedIndex >= 0) {
    const Rect r = SwatchRect(selectedIndex);
    PaintFocusBorder(renderer,
                     {r.x - 4 * scale, r.y - 4 * scale, r.width + 8 * scale, r.height + 8 * scale},
                     s.radiusSmall);
  }
}

}  // namespace crl::ui
