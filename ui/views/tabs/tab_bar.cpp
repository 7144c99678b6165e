#include "ui/views/tabs/tab_bar.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/colors/color.h"
#include "platform/language/translate.h"
#include "ui/core/virtual_keys.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/common/focus_ring.h"
#include "ui/views/common/view_text.h"
#include "ui/views/common/view_size.h"

namespace crl::ui {
namespace {

// Every title keeps this much room inside its tab.
constexpr float kTitleSpare = 8;
constexpr float kUnboundedWidth = 200;
constexpr float kDefaultHeight = 30;
constexpr float kUnderlineInset = 6;
constexpr float kNoLimit = 1e8f;

}  // namespace

TabBar::TabBar(std::vector<std::u16string> titles) : titles_(std::move(titles)) {
  focusable = true;
}

TabBar::~TabBar() = default;

float TabBar::TabWidth() const {
  const float width = ContentRect().width;
  return titles_.size() < 2 ? width : width / static_cast<float>(titles_.size());
}

int32_t TabBar::TabAtX(float x) const {
  if (titles_.empty()) return -1;
  const double at = std::trunc((x - ContentRect().x) / std::max(TabWidth(), 1.0f));
  return at >= 0 && at < static_cast<double>(titles_.size()) ? static_cast<int32_t>(at) : -1;
}

Rect TabBar::TabRect(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= titles_.size()) return {};
  const Rect c = ContentRect();
  const float w = TabWidth();
  return {c.x + static_cast<float>(index) * w, c.y, w, c.height};
}

std::u16string TabBar::TabAccessibleName(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < titles_.size() ? titles_[static_cast<size_t>(index)]
                                                                   : std::u16string();
}

void TabBar::SetSelectedIndex(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= titles_.size() || index == selected_) return;
  selected_ = index;
  Invalidate(kDirtyPaint);
  if (onSelectionChanged) {
    const std::shared_ptr<Element> keepAlive = weak_from_this().lock();
    auto callback = onSelectionChanged;
    callback(index);
  }
}

bool TabBar::OnPointerMove(PointerEvent& e) {
  const int32_t tab = TabAtX(e.position.x);
  if (tab != hover_) {
    hover_ = tab;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool TabBar::OnPointerLeave(PointerEvent&) {
  if (hover_ != -1) {
    hover_ = -1;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool TabBar::OnPointerDown(PointerEvent& e) {
  if (e.button != 1 || !IsEnabledInTree()) return false;
  SetSelectedIndex(TabAtX(e.position.x));
  return true;
}

bool TabBar::OnKeyDown(KeyEvent& e) {
  if (!IsEnabledInTree() || titles_.empty()) return false;
  const auto n = static_cast<int32_t>(titles_.size());
  if (e.key == vk::kLeft) {
    SetSelectedIndex((selected_ + n - 1) % n);
    return true;
  }
  if (e.key == vk::kRight) {
    SetSelectedIndex((selected_ + 1) % n);
    return true;
  }
  return false;
}

Size TabBar::OnMeasure(const SizeConstraints& c) {
  const float width = c.maxWidth < kNoLimit ? c.maxWidth : kUnboundedWidth;
  const float height = preferredSize.height > 0 ? preferredSize.height : kDefaultHeight * UiScale();
  return FitToConstraints({width, height}, c);
}

void TabBar::OnPaint(Renderer& r) {
  const Style& st = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  const Rect c = ContentRect();
  const bool active = IsEnabledInTree();
  const float tabWidth = TabWidth();
  // One size for every title, shrunk so that the widest fits with room to spare.
  float size = st.smallFontSize;
  float widest = 0;
  for (const std::u16string& title : titles_) {
    widest = std::max(widest, MeasureViewText(*this, title, size, true, false).width);
  }
  if (widest > 0 && widest > tabWidth - kTitleSpare) size = (tabWidth - kTitleSpare) / widest * size;
  ChromeSurface line;
  line.bounds = {c.x, c.y + c.height - 1, c.width, 0};
  line.edge = 1;
  line.borderColor = st.separator;
  line.borderWidth = 1;
  painter.PaintSurface(r, kChromeBar, line);
  for (size_t i = 0; i < titles_.size(); ++i) {
    const auto index = static_cast<int32_t>(i);
    const Rect tab = TabRect(index);
    const bool selected = index == selected_;
    const bool hovered = active && !selected && index == hover_;
    ChromeSurface face;
    face.bounds = tab;
    face.edge = 4;  // the indicator at the bottom edge
    face.state = static_cast<uint16_t>((selected ? kChromeSelected : 0) | (active ? 0 : kChromeDisabled) |
                                       (hovered ? kChromeHovered : 0));
    if (hovered) face.fill = WithAlpha(st.hoverFill, 0.5f);
    painter.PaintSurface(r, kChromeTab, face);
    if (selected) {
      const float inset = kUnderlineInset * UiScale();
      const float thick = 2 * st.borderWidth;
      r.FillRect({tab.x + inset, tab.y + tab.height - thick, std::max(tab.width - 2 * inset, 0.0f), thick},
                 active ? st.accent : st.textMuted);
    }
    const Color ink = !active ? st.textDisabled : selected ? st.text : st.textMuted;
    r.DrawText(titles_[i], tab, ink, size, selected, kAlignCentre, kAlignMiddle, false, kTextInterface,
               false, false);
  }
  if (active && ShowsFocusCue()) PaintFocusRing(r, c);
}

}  // namespace crl::ui
