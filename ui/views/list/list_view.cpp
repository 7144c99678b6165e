#include "ui/views/list/list_view.h"

#include <algorithm>
#include <cmath>

#include "ui/core/drag_session.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

// The above-the-fold size of a list measured without limits.
constexpr float kUnboundedWidth = 400;
constexpr float kUnboundedHeight = 300;
// Constraints at or beyond this are "no limit".
constexpr float kNoLimit = 1e8f;

std::vector<ListView::Column> DefaultColumns() {
  auto column = [](std::u16string key, std::u16string title, float width, float minWidth, bool flex,
                   bool elideStart) {
    ListView::Column c;
    c.key = std::move(key);
    c.title = std::move(title);
    c.width = width;
    c.minWidth = minWidth;
    c.flex = flex;
    c.elideStart = elideStart;
    return c;
  };
  return {column(u"name", u"Name", 280, 80, true, false),
          column(u"duration", u"Time", 64, 48, false, false),
          column(u"format", u"Format", 110, 48, false, false),
          column(u"sampleRate", u"SR", 72, 48, false, false),
          column(u"path", u"Path", 200, 60, true, true)};
}

}  // namespace

ListView::ListView() : columns_(DefaultColumns()) {
  backgroundToken = style_token::chromeSurface;
  focusable = true;
  clipChildren = true;
  Invalidate(kDirtyPaint);
  scrollArea_.Attach(this, 1);
  scrollArea_.onScroll = [this](float value) {
    // The bar's value is taken as it is: the bar keeps it within its own range.
    StopSmoothScroll();
    scrollOffset_ = value;
    Invalidate(kDirtyPaint);
  };
}

ListView::~ListView() = default;

float ListView::RowHeight() const {
  return rowHeight > 0 ? rowHeight * UiScale() : CurrentStyle().controlHeight;
}

float ListView::HeaderHeight() const { return headerHeight * UiScale(); }

Rect ListView::ListArea() const {
  const Rect c = ContentRect();
  const float header = HeaderHeight();
  return {c.x, c.y + header, c.width, std::max(c.height - header, 0.0f)};
}

Rect ListView::RowRect(int32_t row) const {
  const Rect c = ContentRect();
  const float h = RowHeight();
  return {c.x, c.y + HeaderHeight() + static_cast<float>(row) * h - scrollOffset_, c.width, h};
}

int32_t ListView::RowAtY(float y) const {
  const Rect c = ContentRect();
  const float top = c.y + HeaderHeight();
  const float h = RowHeight();
  // The bottom edge itself still belongs to the last row in view.
  if (y < top || y > c.y + c.height || !(h > 0)) return -1;
  const double row = std::floor((y - top + scrollOffset_) / h);
  return row >= 0 && row < static_cast<double>(rowCount_) ? static_cast<int32_t>(row) : -1;
}

bool ListView::IsOverScrollBar(Point point) const { return scrollArea_.IsOverBar(point); }

int32_t ListView::RowAtPoint(Point point) const {
  if (!RectContains(ContentRect(), point) || IsOverScrollBar(point)) return -1;
  return RowAtY(point.y);
}

Rect ListView::ListViewport() const { return scrollArea_.ContentRect(ListArea()); }

int32_t ListView::InsertionIndexAt(float y) const {
  const float h = RowHeight();
  if (!(h > 0) || rowCount_ == 0) return 0;
  const double index = std::floor((y - ListViewport().y + scrollOffset_) / h + 0.5);
  return static_cast<int32_t>(std::clamp(index, 0.0, static_cast<double>(rowCount_)));
}

std::pair<int32_t, int32_t> ListView::VisibleRowRange() const {
  const float h = RowHeight();
  const float viewHeight = ListViewport().height;
  if (!(h > 0) || rowCount_ == 0 || !(viewHeight > 0)) return {0, 0};
  const float offset = std::max(scrollOffset_, 0.0f);
  const auto first = static_cast<int64_t>(offset / h);
  if (first >= static_cast<int64_t>(rowCount_)) return {0, 0};
  const auto end = std::min(static_cast<int64_t>(std::ceil((offset + viewHeight) / h)),
                            static_cast<int64_t>(rowCount_));
  return {static_cast<int32_t>(first), static_cast<int32_t>(std::max(end, first))};
}

void ListView::SetRowCount(size_t count) {
  if (count != rowCount_) rowFlashes.clear();
  rowCount_ = count;
  const auto n = static_cast<int64_t>(count);
  if (currentRow_ >= n) currentRow_ = static_cast<int32_t>(n - 1);
  if (selection_.size() > count) {
    const auto dropped = static_cast<size_t>(
        std::count(selection_.begin() + static_cast<std::ptrdiff_t>(count), selection_.end(), true));
    selectedCount_ -= std::min(dropped, selectedCount_);
  }
  selection_.resize(count, false);
  // The current row stays selected when the rows under it went.
  if (currentRow_ >= 0 && selectedCount_ == 0) {
    selection_[static_cast<size_t>(currentRow_)] = true;
    selectedCount_ = 1;
  }
  if (count > 0) {
    if (anchorRow_ >= n) anchorRow_ = currentRow_;
    if (hoverRow_ >= n) hoverRow_ = -1;
  } else {
    anchorRow_ = hoverRow_ = -1;
  }
  ClampScrollOffset();
  Invalidate(kDirtyAll);
}

void ListView::SetEmptyText(std::u16string text) {
  if (text == emptyText_) return;
  emptyText_ = std::move(text);
  Invalidate(kDirtyPaint);
}

void ListView::StopSmoothScroll() {
  smoothScroll_.Snap(scrollOffset_);
  StopAnimating();
}

void ListView::SetScrollOffset(float offset) {
  StopSmoothScroll();
  scrollOffset_ = offset;
  ClampScrollOffset();
  Invalidate(kDirtyPaint);
}

void ListView::ClampScrollOffset() {
  const Rect c = ContentRect();
  const float maximum =
      std::max(static_cast<float>(rowCount_) * RowHeight() + HeaderHeight() - c.height, 0.0f);
  scrollOffset_ = std::clamp(scrollOffset_, 0.0f, maximum);
  scrollArea_.SetValue(scrollOffset_, false);
}

void ListView::ScrollRowIntoView(int32_t row, int32_t marginRows) {
  const float h = RowHeight();
  const float view = std::max(ContentRect().height - HeaderHeight(), h);
  // A keyboard margin never takes more than half of the spare height.
  const float margin =
      std::min(std::max((view - h) / 2, 0.0f), static_cast<float>(marginRows) * h);
  StopSmoothScroll();
  const float top = static_cast<float>(row) * h;
  if (scrollOffset_ + margin > top) {
    scrollOffset_ = top - margin;
  } else if (scrollOffset_ + view - margin < top + h) {
    scrollOffset_ = top + h + margin - view;
  }
  ClampScrollOffset();
  Invalidate(kDirtyPaint);
}

bool ListView::Advance(double seconds) {
  bool flashing = false;
  for (RowFlash& flash : rowFlashes) flashing = flash.value.Advance(seconds) || flashing;
  if (!flashing) rowFlashes.clear();
  const bool wasScrolling = smoothScroll_.running;
  const bool scrolling = smoothScroll_.Advance(seconds);
  if (wasScrolling) {
    scrollOffset_ = smoothScroll_.current;
    ClampScrollOffset();
  }
  Invalidate(kDirtyPaint);
  if (rubberBand_.visible) {
    // Holding the band near the list's top or bottom edge scrolls further rows under it.
    const float step = AutoScrollDelta(ListArea(), rubberBand_.current, seconds, 2).y;
    if (step != 0) {
      const float before = scrollOffset_;
      SetScrollOffset(scrollOffset_ + step);
      if (scrollOffset_ != before) UpdateRubberBand();
      Invalidate(kDirtyPaint);
    }
  }
  return flashing || scrolling || rubberBand_.visible || animationFrameWanted_;
}

Size ListView::OnMeasure(const SizeConstraints& c) {
  const float s = UiScale();
  return {c.maxWidth < kNoLimit ? c.maxWidth : kUnboundedWidth * s,
          c.maxHeight < kNoLimit ? c.maxHeight : kUnboundedHeight * s};
}

void ListView::OnArrange(const Rect&) {
  const Rect area = ListArea();
  const float h = RowHeight();
  scrollArea_.SetRange(static_cast<float>(rowCount_) * h, area.height);
  scrollArea_.SetStep(h);
  scrollArea_.Arrange(area);
  ClampScrollOffset();
}

}  // namespace crl::ui
