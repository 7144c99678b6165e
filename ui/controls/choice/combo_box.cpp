#include "ui/controls/choice/combo_box.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/basic/control_style.h"
#include "ui/render/chrome_painter.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int32_t kComboEnter = 13, kComboSpace = 32, kComboEnd = 35, kComboHome = 36,
                  kComboUp = 38, kComboDown = 40;

}  // namespace

ComboBox::ComboBox() {
  focusable = true;
  borderWidthToken = style_token::borderWidth;
  cornerRadiusToken = style_token::radiusSmall;
  paddingTokens[0] = style_token::spaceM;
  paddingTokens[1] = style_token::spaceS;
  Invalidate(kDirtyMeasure);
}

void ComboBox::SetItems(std::vector<std::u16string> list) {
  if (list == items) return;
  items = std::move(list);
  if (selectedIndex >= static_cast<int32_t>(items.size())) selectedIndex = -1;
  TypeAheadReset(typeAhead);
  Invalidate(kDirtyAll);
}

void ComboBox::SetSelectedIndex(int32_t index, bool notify) {
  if (index < 0 || index >= static_cast<int32_t>(items.size())) index = -1;
  if (index == selectedIndex) return;
  selectedIndex = index;
  Invalidate(kDirtyPaint);
  if (notify && onSelectionChanged) {
    const auto self = weak_from_this().lock();
    auto callback = onSelectionChanged;
    callback(selectedIndex);
  }
}

void ComboBox::SetPlaceholder(std::u16string text) {
  if (text == placeholder) return;
  placeholder = std::move(text);
  Invalidate(kDirtyPaint);
}

std::u16string ComboBox::SelectedText() const {
  return selectedIndex >= 0 ? items[static_cast<size_t>(selectedIndex)] : std::u16string();
}

void ComboBox::Choose(int32_t index) { SetSelectedIndex(index, true); }

void ComboBox::OpenList(bool byPointer) {
  if (!Usable() || !Window() || items.empty()) return;
  std::vector<MenuItem> rows;
  rows.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    MenuItem row(static_cast<int32_t>(i) + 1, items[i], {},
                 static_cast<int32_t>(i) == selectedIndex);
    row.translate = !literalItems;
    rows.push_back(std::move(row));
  }
  // The popup runs a loop of its own in which the owner may rebuild its panel and let go of the
  // box; the box must outlive the call, since it clears its open state afterwards.
  const std::shared_ptr<Element> self = shared_from_this();
  const std::weak_ptr<Element> weak = self;
  listOpen = true;
  Invalidate(kDirtyPaint);
  ShowHostContextMenu(
      {bounds.x, bounds.y + bounds.height}, std::move(rows),
      [this, weak](int32_t id) {
        if (weak.expired()) return;
        listOpen = false;
        if (id > 0) {
          const int32_t index = id - 1 < static_cast<int32_t>(items.size()) ? id - 1 : -1;
          if (index != selectedIndex) Choose(index);
        }
        Invalidate(kDirtyPaint);
      },
      !byPointer, bounds, nullptr);
  listOpen = false;
  Invalidate(kDirtyPaint);
}

bool ComboBox::OnPointerDown(PointerEvent& e) {
  if (e.button != 1 || !Usable()) return false;
  Focus();
  OpenList(true);
  return true;
}

bool ComboBox::OnPointerWheel(PointerEvent& e) {
  if (!(e.modifiers & kModCtrl) || !Usable() || items.empty() || !RectContains(bounds, e.position)) {
    wheelRemainder = 0;
    return false;
  }
  int64_t notches = 0;
  if (!WheelNotches(e, kModCtrl | kModShift, wheelRemainder, wheelModifiers, notches)) return false;
  if (notches == 0) return true;
  const int64_t last = static_cast<int64_t>(items.size()) - 1;
  const int64_t next =
      std::clamp<int64_t>(selectedIndex < 0 ? -notches : selectedIndex - notches, 0, last);
  SetSelectedIndex(static_cast<int32_t>(next), true);
  return true;
}

bool ComboBox::OnKeyDown(KeyEvent& e) {
  if (!Usable()) return false;
  const int32_t count = static_cast<int32_t>(items.size());
  switch (e.key) {
    case kComboEnter:
    case kComboSpace:
      OpenList(false);
      return true;
    case kComboHome:
      if (count > 0) Choose(0);
      return true;
    case kComboEnd:
      if (count > 0) Choose(count - 1);
      return true;
    case kComboUp:
      if (selectedIndex > 0) Choose(selectedIndex - 1);
      return true;
    case kComboDown:
      if (selectedIndex + 1 < count) Choose(selectedIndex + 1);
      return true;
    default:
      return false;
  }
}

bool ComboBox::OnChar(KeyEvent& e) {
  if (!Usable() || items.empty()) return false;
  const char16_t c = static_cast<char16_t>(e.character);
  if (c < 32 || c == 127) return false;
  if (c == u' ' && typeAhead.typed.empty()) return false;
  const int32_t found =
      TypeAheadSearch(typeAhead, c, selectedIndex, static_cast<int32_t>(items.size()),
                      [this](int32_t i) { return items[static_cast<size_t>(i)]; });
  if (found >= 0) SetSelectedIndex(found, true);
  return true;
}

void ComboBox::OnBlur() { TypeAheadReset(typeAhead); }

int32_t ComboBox::GetCursor(Point, KeyMod) { return Usable() ? 2 : 1; }

Size ComboBox::GetMinimumSize() const {
  const Style& s = CurrentStyle();
  Size size = minimumSize;
  float widest = MeasureTextCached(placeholder, s.fontSize, false, kUnbounded, kTextInterface,
                                   true, false)
                     .width;
  for (const std::u16string& item : items) {
    widest = std::max(widest, MeasureTextCached(item, s.fontSize, false, kUnbounded,
                                                kTextInterface, !literalItems, false)
                                  .width);
  }
  if (widest > 0) {
    const auto pad = Padding();
    size.width = std::max(size.width, widest + s.iconSize + pad[0] + pad[2] + 2 * BorderWidth());
  }
  return size;
}

Size ComboBox::OnMeasure(const SizeConstraints& c) {
  const Style& s = CurrentStyle();
  const float scale = UiScale();
  const auto pad = Padding();
  float width =
      preferredSize.width > 0 ? preferredSize.width : std::max(160 * scale, GetMinimumSize().width);
  width = std::min(width, c.maxWidth);
  const float line = std::max(MeasureLineHeight(s.fontSize, false, kTextInterface, false), 1.0f);
  const float height =
      std::min(std::max(s.controlHeight, 2 * BorderWidth() + pad[1] + pad[3] + line +
                                             std::max(2 * std::round(scale), 2.0f)),
               c.maxHeight);
  return {width, height};
}

void ComboBox::PaintBackground(Renderer& renderer) {
  const Style& s = CurrentStyle();
  const bool usable = Usable();
  const bool focus = ShowsFocusCue() || listOpen;
  ChromeParams frame;
  frame.bounds = bounds;
  Color fill, border;
  if (usable) {
    fill = hovered ? s.hoverFill : s.inputFill;
    border = focus ? s.focusRing : s.border;
  } else {
    fill = s.inputFillDisabled;
    border = s.borderDisabled;
  }
  frame.fill = ResolveColorToken(backgroundToken, fill);
  frame.borderColor = ResolveColorToken(borderColorToken, border);
  if (hovered) frame.state |= kChromeHovered;
  if (focus) frame.state |= kChromeFocused;
  if (listOpen) frame.state |= kChromePressed;
  if (!usable) frame.state |= kChromeDisabled;
  frame.borderWidth = BorderWidth();
  frame.cornerRadius = ResolveSizeToken(cornerRadiusToken, cornerRadius);
  frame.elevation = usable && !listOpen ? 1 : 0;
  CurrentChromePainter().Paint(renderer, kChromeField, frame);
}

void ComboBox::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  const bool usable = Usable();
  const Rect content = ContentRect();
  const Rect text{content.x, content.y, std::max(content.width - s.iconSize, 0.0f),
                  content.height};
  const bool chosen = selectedIndex >= 0;
  const Color color = !usable ? s.textDisabled : chosen ? s.text : s.textMuted;
  renderer.DrawText(chosen ? items[static_cast<size_t>(selectedIndex)] : placeholder, text, color,
                    s.fontSize, false, kAlignLeading, kAlignMiddle, true, kTextInterface, false,
                    chosen && literalItems);
  if (!usable && text.width > 0 && text.height > 0) {
    ChromeParams overlay;
    overlay.bounds = text;
    overlay.state = kChromeDisabled;
    overlay.fill = s.inputFillDisabled;
    overlay.borderColor = Color{0, 0, 0, 0};
    CurrentChromePainter().Paint(renderer, kChromeDisabledOverlay, overlay);
  }
  ChromeParams chevron;
  chevron.bounds = {content.x + content.width - s.iconSize,
                    content.y + (content.height - s.iconSize) / 2, s.iconSize, s.iconSize};
  chevron.state = usable ? 0 : kChromeDisabled;
  chevron.fill = Color{0, 0, 0, 0};
  chevron.borderColor = usable ? s.textSecondary : s.textDisabled;
  chevron.borderWidth = s.focusRingWidth;
  CurrentChromePainter().Paint(renderer, kChromeChevronDown, chevron);
}

}  // namespace crl::ui
