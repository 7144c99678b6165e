// The gallery's items, filtering, layout and painting.

#include "ui/views/gallery/gallery_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/core/scroll_viewer.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/common/search_text.h"

namespace crl::ui {
namespace {

constexpr float kMinimumPaintWidth = 60;
constexpr float kUnboundedMeasure = 1000000;

// A four-pointed sparkle.
constexpr std::string_view kGallerySparkleIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"white\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<path d=\"M12 3 L14 10 L21 12 L14 14 L12 21 L10 14 L3 12 L10 10 Z\"/></svg>";

}  // namespace

bool GalleryItem::Matches(const std::u16string& query) const {
  if (query.empty()) return true;
  if (ToLowerCopy(title).find(query) != std::u16string::npos) return true;
  if (ToLowerCopy(group).find(query) != std::u16string::npos) return true;
  return !keywords.empty() && ToLowerCopy(keywords).find(query) != std::u16string::npos;
}

bool PaintGalleryPicture(Renderer& r, std::function<bool(Renderer&, const GalleryTilePaint&)> painter,
                         const GalleryTilePaint& tile) {
  r.PushClip(tile.rect);
  // A copy: the painter may replace itself.
  const bool drew = painter(r, tile);
  r.PopClip();
  return drew;
}

Rect FitRectToAspect(const Rect& r, float aspect) {
  if (!(aspect > 0.01f) || !(r.width > 0) || !(r.height > 0)) return r;
  if (r.width >= r.height * aspect) {
    return {r.x + (r.width - r.height * aspect) / 2, r.y, r.height * aspect, r.height};
  }
  return {r.x, r.y + (r.height - r.width / aspect) / 2, r.width, r.width / aspect};
}

GalleryView::GalleryView() {
  automationId = u"GalleryView";
  focusable = true;
}

GalleryView::~GalleryView() = default;

void GalleryView::ForceLayout() {
  entries_.clear();
  layoutKey_[0] = -1;
}

void GalleryView::Refilter() {
  visibleIds_.clear();
  for (const GalleryItem& item : items_) {
    if (item.Matches(searchText_)) visibleIds_.push_back(item.id);
  }
  const int32_t first = visibleIds_.empty() ? -1 : visibleIds_.front();
  if (selectionFollowsCursor && !IsVisibleId(selectedId_)) selectedId_ = first;
  if (!IsVisibleId(cursorId_)) {
    cursorId_ = visibleIds_.empty() ? -1 : selectionFollowsCursor ? selectedId_ : first;
  }
  accessibleName = visibleIds_.empty() && !texts_[1].empty() ? texts_[1] : texts_[0];
  ForceLayout();
}

void GalleryView::SetItems(std::vector<GalleryItem> items) {
  items_ = std::move(items);
  Refilter();
  Invalidate(kDirtyAll);
  if (onResultsChanged) {
    auto callback = onResultsChanged;
    callback();
  }
}

void GalleryView::SetEmptyState(Texts texts) {
  texts_ = std::move(texts);
  Refilter();
  Invalidate(kDirtyPaint);
}

void GalleryView::SetSelectedId(int32_t id) {
  if (id == selectedId_) return;
  selectedId_ = id;
  Invalidate(kDirtyPaint);
}

void GalleryView::SetTilePainter(std::function<bool(Renderer&, const GalleryTilePaint&)> painter) {
  tilePainter_ = std::move(painter);
  Invalidate(kDirtyPaint);
}

void GalleryView::SetContentState(int32_t state) {
  if (state == contentState_) return;
  contentState_ = state;
  Invalidate(kDirtyPaint);
}

void GalleryView::SetPreviewSelection(bool on) {
  previewSelection = on;
  Invalidate(kDirtyPaint);
}

void GalleryView::SetMetrics(const GalleryMetrics& metrics) {
  metrics_ = metrics;
  ForceLayout();
  Invalidate(kDirtyAll);
}

void GalleryView::SetTileAspect(float aspect) {
  if (aspect == aspect_) return;
  aspect_ = aspect;
  ForceLayout();
  Invalidate(kDirtyAll);
}

void GalleryView::SetSearchText(const std::u16string& text) {
  std::u16string lowered = ToLowerCopy(text);
  if (lowered == searchText_) return;
  searchText_ = std::move(lowered);
  Refilter();
  Invalidate(kDirtyAll);
  if (onResultsChanged) {
    auto callback = onResultsChanged;
    callback();
  }
}

int32_t GalleryView::PreviewTargetId() const {
  if (hoveredId_ >= 0) return hoveredId_;
  if (HasFocus() && keyboardCue_ && cursorId_ >= 0) return cursorId_;
  return previewSelection ? selectedId_ : -1;
}

int32_t GalleryView::PointerTargetId() const {
  if (hoveredId_ >= 0) return hoveredId_;
  return HasFocus() && keyboardCue_ ? cursorId_ : -1;
}

const GalleryItem* GalleryView::FindItem(int32_t id) const {
  if (id < 0) return nullptr;
  const auto it = std::find_if(items_.begin(), items_.end(),
                               [id](const GalleryItem& item) { return item.id == id; });
  return it == items_.end() ? nullptr : &*it;
}

bool GalleryView::IsVisibleId(int32_t id) const {
  return std::find(visibleIds_.begin(), visibleIds_.end(), id) != visibleIds_.end();
}

int32_t GalleryView::IndexOfId(int32_t id) const {
  const auto it = std::find(visibleIds_.begin(), visibleIds_.end(), id);
  return it == visibleIds_.end() ? -1 : static_cast<int32_t>(it - visibleIds_.begin());
}

int32_t GalleryView::ColumnCount(float width) const {
  const float s = UiScale();
  const float g = metrics_.gap * s;
  const auto n = static_cast<int32_t>((width - g) / (std::max(metrics_.tileWidth * s, 1.0f) + g));
  return std::max(n, 1);
}

Size GalleryView::TileSize(float width) const {
  const float s = UiScale();
  const float g = metrics_.gap * s;
  const float w = (width - g) / static_cast<float>(ColumnCount(width)) - g;
  return {w, aspect_ > 0.01f ? w / aspect_ : metrics_.tileHeight * s};
}

namespace {

// The one walk of layout and measuring: headers where the group changes, tiles in rows of
// `columns`; a group change closes a partly filled row. Answers the height used.
float WalkGallery(const GalleryView& view, const std::vector<int32_t>& ids, float left, float top,
                  float width, std::vector<GalleryView::Entry>* out) {
  const float s = UiScale();
  const GalleryMetrics& m = view.Metrics();
  const float g = m.gap * s;
  const Size tile = view.TileSize(width);
  const float tileHeight = tile.height + m.captionHeight * s;
  const float header = m.headerHeight * s;
  const int32_t columns = view.ColumnCount(width);
  float y = top + g;
  int32_t column = 0;
  bool grouped = false;
  std::u16string group;
  for (const int32_t id : ids) {
    const GalleryItem* item = id >= 0 ? view.FindItem(id) : nullptr;
    if (!item) continue;
    if (!grouped || item->group != group) {
      grouped = true;
      group = item->group;
      if (column > 0) {
        y += tileHeight + g;
        column = 0;
      }
      if (!group.empty()) {
        if (out) out->push_back({-1, group, {}, {left + g, y, width - 2 * g, header}, true, false});
        y += header;
      }
    }
    int32_t c = column;
    if (column == columns) {
      y += tileHeight + g;
      c = 0;
      column = 1;
    } else {
      ++column;
    }
    if (out) {
      out->push_back({id, item->title, item->accessibleName,
                      {left + g + static_cast<float>(c) * (tile.width + g), y, tile.width, tileHeight},
                      false, false});
    }
  }
  if (column > 0) y += tileHeight + g;
  return y - top;
}

}  // namespace

float GalleryView::ContentHeight(float width) const {
  if (visibleIds_.empty()) return metrics_.emptyHeight * UiScale();
  return WalkGallery(*this, visibleIds_, 0, 0, width, nullptr);
}

void GalleryView::LayOut() const {
  const std::array<float, 4> key{bounds.width, bounds.x, bounds.y, UiScale()};
  if (!entries_.empty() && key == layoutKey_) return;
  entries_.clear();
  layoutKey_ = key;
  if (visibleIds_.empty()) return;
  WalkGallery(*this, visibleIds_, bounds.x, bounds.y, bounds.width, &entries_);
}

const std::vector<GalleryView::Entry>& GalleryView::Entries() const {
  LayOut();
  return entries_;
}

Size GalleryView::OnMeasure(const SizeConstraints& c) {
  const float width = c.maxWidth < kUnbounded ? c.maxWidth : 2 * metrics_.tileWidth * UiScale();
  return {width, ContentHeight(width)};
}

void GalleryView::OnPaint(Renderer& r) {
  const float s = UiScale();
  if (bounds.width < kMinimumPaintWidth * s || !(bounds.height > 0)) return;
  LayOut();
  if (visibleIds_.empty()) {
    PaintEmptyState(r);
    return;
  }
  const Style& st = CurrentStyle();
  const Element* parent = Parent();
  const Rect band = parent && dynamic_cast<const ScrollViewer*>(parent)
                        ? ScrollViewer::ViewportRect(*parent)
                        : bounds;
  const float pictureHeight = TileSize(bounds.width).height;
  const int32_t target = PreviewTargetId();
  for (Entry& entry : entries_) {
    if (entry.rect.y + entry.rect.height <= band.y || entry.rect.y >= band.y + band.height) continue;
    if (entry.header) {
      r.DrawText(entry.name,
                 {entry.rect.x + st.spaceS, entry.rect.y, std::max(entry.rect.width - 2 * st.spaceS, 0.0f),
                  entry.rect.height},
                 st.textSecondary, st.smallFontSize, true, kAlignLeading, kAlignMiddle, true,
                 kTextInterface, false, false);
      continue;
    }
    PaintTile(r, entry, pictureHeight, target);
  }
}

void GalleryView::PaintTile(Renderer& r, Entry& entry, float pictureHeight, int32_t target) {
  const Style& st = CurrentStyle();
  const Rect tile = entry.rect;
  const Rect picture{tile.x, tile.y, tile.width, pictureHeight};
  const bool selected = entry.id == selectedId_;
  const bool focused = ShowsFocusCue() && cursorId_ == entry.id;
  const bool hovered = hoveredEntry_ >= 0 && static_cast<size_t>(hoveredEntry_) < entries_.size() &&
                       &entries_[static_cast<size_t>(hoveredEntry_)] == &entry;
  r.FillRoundedRect(picture, st.radiusSmall, st.mediaBackground);
  bool drew = false;
  if (tilePainter_) {
    GalleryTilePaint paint;
    paint.item = FindItem(entry.id);
    paint.rect = picture;
    paint.active = entry.id == target;
    paint.selected = selected;
    paint.focused = focused;
    paint.hovered = hovered;
    paint.still = still;
    paint.time = time;
    drew = PaintGalleryPicture(r, tilePainter_, paint);
  }
  if (!drew) {
    const std::u16string text = contentState_ == 1   ? texts_[4]
                                : contentState_ == 2 ? texts_[5]
                                : placeholderText    ? placeholderText()
                                                     : std::u16string();
    if (!text.empty()) {
      r.DrawText(text,
                 {picture.x + st.spaceS, picture.y, std::max(picture.width - 2 * st.spaceS, 0.0f),
                  picture.height},
                 st.textTertiary, st.smallFontSize, false, kAlignCentre, kAlignMiddle, true,
                 kTextInterface, false, false);
    }
  }
  // The renderer has no emphasis of outlines: idle tiles get a hairline, the others a ring.
  if (!hovered && !selected && !focused) {
    r.DrawRoundedRect(picture, st.radiusSmall, st.border, st.borderWidth);
  } else {
    r.DrawRoundedRect(picture, st.radiusSmall, st.accent, st.focusRingWidth);
  }
  const float caption = tile.height - pictureHeight;
  r.DrawText(entry.name, {tile.x, tile.y + pictureHeight, tile.width, caption},
             selected || hovered ? st.text : st.textSecondary, st.smallFontSize, selected,
             kAlignCentre, kAlignMiddle, true, kTextInterface, false, false);
  const float measured =
      r.MeasureText(entry.name, st.smallFontSize, false, kUnboundedMeasure, kTextInterface, false, false)
          .width;
  entry.truncated = measured > tile.width - st.spaceXS;
}

void GalleryView::PaintEmptyState(Renderer& r) {
  const Style& st = CurrentStyle();
  const bool searching = !searchText_.empty();
  const std::u16string& text = searching              ? texts_[2]
                               : contentState_ == 1   ? texts_[4]
                               : contentState_ == 2   ? texts_[5]
                                                      : texts_[3];
  const float icon = st.iconSizeLarge;
  r.DrawIcon(searching ? kSearchIconSvg : kGallerySparkleIcon,
             {bounds.x + (bounds.width - icon) / 2, bounds.y + st.spaceXL, icon, icon}, st.textTertiary);
  r.DrawText(text,
             {bounds.x + st.spaceL, bounds.y + st.spaceXL + icon + st.spaceM,
              std::max(bounds.width - 2 * st.spaceL, 0.0f), st.rowHeight},
             st.textSecondary, st.smallFontSize, false, kAlignCentre, kAlignMiddle, true,
             kTextInterface, false, false);
}

}  // namespace crl::ui
