#include "ui/controls/choice/segmented_control.h"

#include <algorithm>

#include "ui/controls/basic/control_style.h"
#include "ui/render/chrome_painter.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

constexpr int32_t kSegEnter = 13, kSegSpace = 32, kSegEnd = 35, kSegHome = 36, kSegLeft = 37,
                  kSegUp = 38, kSegRight = 39, kSegDown = 40;

}  // namespace

SegmentedControl::SegmentedControl(std::vector<std::u16string> labels) {
  focusable = true;
  SetItems(std::move(labels));
}

void SegmentedControl::SetItems(std::vector<std::u16string> labels) {
  if (labels == items) return;
  items = std::move(labels);
  selectedIndex = items.empty() ? -1 : std::min(std::max(selectedIndex, 0), Count() - 1);
  hoverIndex = pressedIndex = pressedHoverIndex = -1;
  pressed = false;
  Invalidate(kDirtyAll);
}

void SegmentedControl::SetIcons(std::vector<const char*> list) {
  const bool same = list.size() == icons.size() &&
                    std::equal(list.begin(), list.end(), icons.begin(), [](const char* a, const char* b) {
                      return a == b || (a && b && std::string_view(a) == std::string_view(b));
                    });
  if (same) return;
  icons = std::move(list);
  Invalidate(kDirtyMeasure);
}

void SegmentedControl::SetSelectedIndex(int32_t index, bool notify) {
  const int32_t clamped = items.empty() ? -1 : std::clamp(index, 0, Count() - 1);
  if (clamped == selectedIndex) return;
  selectedIndex = clamped;
  Invalidate(kDirtyPaint);
  if (notify && onSelectionChanged) {
    auto callback = onSelectionChanged;
    callback(selectedIndex);
  }
}

bool SegmentedControl::SelectSegment(int32_t index) {
  if (index < 0 || index >= Count()) return false;
  if (index == selectedIndex) return true;
  selectedIndex = index;
  Invalidate(kDirtyPaint);
  if (onSelectionChanged) {
    const auto self = weak_from_this().lock();
    auto callback = onSelectionChanged;
    callback(index);
  }
  return true;
}

int32_t SegmentedControl::SegmentAt(Point p) const {
  if (items.empty() || !RectContains(bounds, p)) return -1;
  const float width = bounds.width / static_cast<float>(Count());
  if (width <= 0) return -1;
  return std::min(static_cast<int32_t>((p.x - bounds.x) / width), Count() - 1);
}

Rect SegmentedControl::SegmentRect(int32_t index) const {
  if (index < 0 || index >= Count()) return {};
  const float width = bounds.width / static_cast<float>(Count());
  const float x = bounds.x + static_cast<float>(index) * width;
  const float right = index == Count() - 1 ? bounds.x + bounds.width : x + width;
  return {x, bounds.y, right - x, bounds.height};
}

float SegmentedControl::FontSize() const { return ControlFontSize(*this); }

float SegmentedControl::NaturalWidth() const {
  if (items.empty()) return 0;
  const Style& s = CurrentStyle();
  if (IconMode()) return static_cast<float>(Count()) * s.toolButtonSize;
  float widest = 0;
  for (const std::u16string& label : items) {
    widest = std::max(
        widest,
        MeasureTextCached(label, FontSize(), true, kUnbounded, kTextInterface, true, false).width);
  }
  return static_cast<float>(Count()) * (2 * s.spaceL + widest);
}

std::u16string SegmentedControl::AccessibleItemName(uint64_t index) const {
  return index < items.size() ? items[index] : std::u16string();
}

Rect SegmentedControl::AccessibleItemRect(uint64_t index) const {
  return index < items.size() ? SegmentRect(static_cast<int32_t>(index)) : Rect{};
}

bool SegmentedControl::IsAccessibleItemSelected(uint64_t index) const {
  return index < items.size() && static_cast<int32_t>(index) == selectedIndex;
}

void SegmentedControl::InvokeAccessibleItem(uint64_t index) {
  if (index < items.size()) SelectSegment(static_cast<int32_t>(index));
}

Point SegmentedControl::ClickablePoint() const {
  const Rect r = SegmentRect(std::max(selectedIndex, 0));
  if (r.width <= 0) return Element::ClickablePoint();
  return {r.x + r.width / 2, r.y + r.height / 2};
}

bool SegmentedControl::OnPointerLeave(PointerEvent&) {
  if (hoverIndex != -1 || pressedHoverIndex != -1) {
    hoverIndex = pressedHoverIndex = -1;
    Invalidate(kDirtyPaint);
  }
  return pressedIndex >= 0;
}

bool SegmentedControl::OnPointerMove(PointerEvent& e) {
  const int32_t hover = SegmentAt(e.position);
  const int32_t pressedHover = pressedIndex >= 0 && hover == pressedIndex ? pressedIndex : -1;
  if (hover != hoverIndex || pressedHover != pressedHoverIndex) {
    hoverIndex = hover;
    pressedHoverIndex = pressedHover;
    Invalidate(kDirtyPaint);
  }
  return pressedIndex >= 0;
}

bool SegmentedControl::OnPointerDown(PointerEvent& e) {
  if (e.button != 1 || !IsEnabledInTree()) return false;
  const int32_t segment = SegmentAt(e.position);
  if (segment < 0) return false;
  if (!Focus() || !IsEnabledInTree() || !IsVisibleInTree()) return false;
  pressedIndex = hoverIndex = pressedHoverIndex = segment;
  Invalidate(kDirtyPaint);
  return true;
}

bool SegmentedControl::OnPointerUp(PointerEvent& e) {
  if (e.button != 1) return false;
  if (pressedIndex < 0) return true;
  const int32_t was = pressedIndex;
  pressedIndex = pressedHoverIndex = -1;
  hoverIndex = SegmentAt(e.position);
  Invalidate(kDirtyPaint);
  if (hoverIndex == was) SelectSegment(was);
  return true;
}

bool SegmentedControl::OnPointerCaptureLost() {
  if (pressedIndex < 0) return false;
  pressedIndex = pressedHoverIndex = -1;
  Invalidate(kDirtyPaint);
  return true;
}

bool SegmentedControl::OnKeyDown(KeyEvent& e) {
  if (!IsEnabledInTree() || items.empty() || e.modifiers != 0) return false;
  const int32_t n = Count();
  const int32_t s = std::max(selectedIndex, 0);
  switch (e.key) {
    case kSegEnter:
    case kSegSpace: return SelectSegment(s);
    case kSegHome: return SelectSegment(0);
    case kSegLeft:
    case kSegUp: return SelectSegment(selectedIndex > 0 ? s - 1 : n - 1);
    case kSegEnd: return SelectSegment(n - 1);
    case kSegRight:
    case kSegDown: return SelectSegment((s + 1) % n);
    default: return false;
  }
}

bool SegmentedControl::OnContextMenu(Point point) {
  if (!IsEnabledInTree() || !onSegmentContextMenu) return false;
  const int32_t segment = SegmentAt(point);
  if (segment < 0) return false;
  auto callback = onSegmentContextMenu;
  callback(segment, point);
  return true;
}

int32_t SegmentedControl::GetCursor(Point point, KeyMod) {
  return IsEnabledInTree() && SegmentAt(point) >= 0 ? 2 : 1;
}

std::u16string_view SegmentedControl::GetTooltipText(Point point) const {
  const int32_t segment = SegmentAt(point);
  if (IconMode() && segment >= 0) {
    const auto i = static_cast<size_t>(segment);
    if (i < tooltips.size() && !tooltips[i].empty()) return tooltips[i];
    return items[i];
  }
  return tooltipText;
}

Size SegmentedControl::GetMinimumSize() const {
  Size size = minimumSize;
  size.width = std::max(size.width, NaturalWidth());
  return size;
}

Size SegmentedControl::OnMeasure(const SizeConstraints& c) {
  const float width = preferredSize.width > 0 ? preferredSize.width : NaturalWidth();
  const float height = preferredSize.height > 0 ? preferredSize.height : CurrentStyle().toolButtonSize;
  return {std::max(c.minWidth, std::min(width, c.maxWidth)),
          std::max(c.minHeight, std::min(height, c.maxHeight))};
}

void SegmentedControl::PaintBackground(Renderer& renderer) {
  const Style& s = CurrentStyle();
  const bool usable = IsEnabledInTree();
  ChromeParams track;
  track.bounds = bounds;
  track.state = usable ? 0 : kChromeDisabled;
  track.fill = usable ? s.surface : s.inputFillDisabled;
  track.borderColor = usable ? s.border : s.borderDisabled;
  track.borderWidth = s.borderWidth;
  track.cornerRadius = s.radiusMedium;
  track.elevation = 1;
  CurrentChromePainter().Paint(renderer, kChromeButton, track);
}

void SegmentedControl::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  const bool usable = IsEnabledInTree();
  const int32_t n = Count();
  const float b = s.borderWidth;
  const auto inset = [b](const Rect& r) {
    return Rect{r.x + b, r.y + b, r.width - 2 * b, r.height - 2 * b};
  };
  for (int32_t i = 1; i < n; ++i) {
    ChromeParams line;
    line.bounds = {bounds.x + static_cast<float>(i) * bounds.width / static_cast<float>(n),
                   bounds.y + s.spaceXS, 0, bounds.height - 2 * s.spaceXS};
    line.edge = 2;
    line.borderColor = s.separator;
    line.borderWidth = b;
    painter.Paint(renderer, kChromeBar, line);
  }
  if (usable && hoverIndex >= 0 && hoverIndex != selectedIndex && hoverIndex != pressedHoverIndex) {
    ChromeParams hover;
    hover.bounds = inset(SegmentRect(hoverIndex));
    hover.state = kChromeHovered;
    hover.fill = s.hoverFill;
    hover.borderColor = Color{0, 0, 0, 0};
    hover.cornerRadius = s.radiusSmall;
    painter.Paint(renderer, kChromeButton, hover);
  }
  if (selectedIndex >= 0) {
    ChromeParams chosen;
    chosen.bounds = inset(SegmentRect(selectedIndex));
    chosen.state = usable ? kChromeSelected : kChromeDisabled;
    chosen.fill = usable ? s.selectionFill : s.inputFillDisabled;
    chosen.borderColor = Color{0, 0, 0, 0};
    chosen.cornerRadius = s.radiusSmall;
    painter.Paint(renderer, usable ? kChromeButtonDown : kChromeButton, chosen);
  }
  if (usable && pressedHoverIndex >= 0) {
    ChromeParams down;
    down.bounds = inset(SegmentRect(pressedHoverIndex));
    down.state = kChromePressed;
    down.fill = s.selectionFill;
    down.borderColor = Color{0, 0, 0, 0};
    down.cornerRadius = s.radiusSmall;
    painter.Paint(renderer, kChromeButtonDown, down);
  }
  const float size = FontSize();
  for (int32_t i = 0; i < n; ++i) {
    const Rect segment = SegmentRect(i);
    const Color color = !usable ? s.textDisabled : i == selectedIndex ? s.textOnSelection : s.text;
    const Rect label{segment.x + s.spaceS, segment.y + b, segment.width - 2 * s.spaceS,
                     segment.height - 2 * b};
    const std::u16string& text = items[static_cast<size_t>(i)];
    if (IconMode() && icons[static_cast<size_t>(i)]) {
      renderer.DrawIcon(icons[static_cast<size_t>(i)],
                        {segment.x + (segment.width - s.iconSize) / 2,
                         segment.y + (segment.height - s.iconSize) / 2, s.iconSize, s.iconSize},
                        color);
    } else if (paintSegment) {
      paintSegment(renderer, i, label, text, color, size);
    } else {
      renderer.DrawText(text, label, color, size, true, kAlignCentre, kAlignMiddle, true,
                        kTextInterface, false, false);
    }
  }
  if (usable && ShowsFocusCue()) {
    PaintFocusBorder(renderer, inset(bounds), s.radiusMedium);
  }
}

}  // namespace crl::ui
