#include "ui/views/gallery_surface/gallery_preview.h"

#include <algorithm>
#include <utility>

#include "ui/core/drag_session.h"
#include "ui/render/cursor_kind.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr float kPreviewHeight = 214;
constexpr float kPreviewDragSlop = 4;
constexpr float kTitleShare = 0.58f;

bool PreviewRectHolds(const Rect& r, Point p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// The bounds less the gap on every side.
Rect PreviewInner(const Rect& b) {
  const float g = CurrentStyle().spaceM;
  return {b.x + g, b.y + g, b.width - 2 * g, b.height - 2 * g};
}

}  // namespace

GalleryPreview::GalleryPreview() {
  automationId = u"GalleryPreview";
  SetPreferredSize({0, kPreviewHeight * UiScale()});
}

GalleryPreview::~GalleryPreview() = default;

void GalleryPreview::SetItem(const GalleryItem* item) {
  const int32_t id = item ? item->id : -1;
  if (id == shownId_ && (item != nullptr) == hasItem_) return;
  shownId_ = id;
  hasItem_ = item != nullptr;
  item_ = item ? *item : GalleryItem{};
  if (!item) item_.id = 0;
  Invalidate(kDirtyPaint);
}

void GalleryPreview::SetClock(double time, bool still) {
  time_ = time;
  still_ = still;
}

void GalleryPreview::SetLayoutKind(int32_t kind) {
  if (kind == layoutKind_) return;
  layoutKind_ = kind;
  Invalidate(kDirtyPaint);
}

void GalleryPreview::SetAspect(float aspect) {
  if (aspect == aspect_) return;
  aspect_ = aspect;
  Invalidate(kDirtyPaint);
}

void GalleryPreview::SetIcon(const char* svg) {
  icon_ = svg;
  Invalidate(kDirtyPaint);
}

void GalleryPreview::SetMessageProvider(std::function<std::u16string()> provider) {
  messageProvider_ = std::move(provider);
}

void GalleryPreview::SetPainter(std::function<bool(Renderer&, const GalleryTilePaint&)> painter) {
  painter_ = std::move(painter);
  Invalidate(kDirtyPaint);
}

Rect GalleryPreview::PictureRect() const {
  const Style& st = CurrentStyle();
  const Rect in = PreviewInner(bounds);
  const float row = st.rowHeight;
  const float height = std::max(in.height - (layoutKind_ == 1 ? 2 * row : row) - st.spaceS, 2 * row);
  if (aspect_ > 0.01f && in.width > 0 && height > 0) {
    if (in.width >= height * aspect_) {
      return {in.x + (in.width - height * aspect_) / 2, in.y, height * aspect_, height};
    }
    return {in.x, in.y + (height - in.width / aspect_) / 2, in.width, in.width / aspect_};
  }
  return {in.x, in.y, in.width, height};
}

Rect GalleryPreview::TitleRect() const {
  const Rect in = PreviewInner(bounds);
  const float row = CurrentStyle().rowHeight;
  if (layoutKind_ == 1) return {in.x, in.y + in.height - 2 * row, in.width, row};
  return {in.x, in.y + in.height - row, kTitleShare * in.width, row};
}

Rect GalleryPreview::DetailRect() const {
  const Rect in = PreviewInner(bounds);
  const float row = CurrentStyle().rowHeight;
  if (layoutKind_ == 1) return {in.x, in.y + in.height - row, in.width, row};
  return {in.x + kTitleShare * in.width, in.y + in.height - row, (1 - kTitleShare) * in.width, row};
}

void GalleryPreview::OnPaint(Renderer& r) {
  const Style& st = CurrentStyle();
  const float g = st.spaceM;
  if (!(bounds.width - 2 * g > 0) || !(bounds.height - 2 * g > 0)) return;
  const Rect picture = PictureRect();
  r.FillRoundedRect(picture, st.radiusMedium, st.mediaBackground);
  bool drew = false;
  if (painter_ && hasItem_) {
    GalleryTilePaint paint;
    paint.item = &item_;
    paint.rect = picture;
    paint.active = paint.selected = true;
    paint.still = still_;
    paint.large = true;
    paint.time = time_;
    drew = PaintGalleryPicture(r, painter_, paint);
  }
  if (!drew) {
    const float icon = st.iconSizeLarge;
    if (icon_) {
      r.DrawIcon(icon_,
                 {picture.x + (picture.width - icon) / 2, picture.y + picture.height / 2 - st.spaceS - icon,
                  icon, icon},
                 st.textTertiary);
    }
    const std::u16string message = messageProvider_ ? messageProvider_() : std::u16string();
    if (!message.empty()) {
      r.DrawText(message, {picture.x, picture.y + picture.height / 2 + g, picture.width, st.rowHeight},
                 st.textTertiary, st.smallFontSize, false, kAlignCentre, kAlignMiddle, true,
                 kTextInterface, false, false);
    }
  }
  r.DrawRoundedRect(picture, st.radiusMedium, st.border, st.borderWidth);
  if (!hasItem_) return;
  r.DrawText(item_.title, TitleRect(), st.text, st.fontSize, true, kAlignLeading, kAlignMiddle, true,
             kTextInterface, false, false);
  if (!item_.detail.empty()) {
    r.DrawText(item_.detail, DetailRect(), st.textSecondary, st.smallFontSize, false,
               layoutKind_ == 1 ? kAlignLeading : kAlignTrailing, kAlignMiddle, true, kTextInterface,
               false, false);
  }
}

bool GalleryPreview::Press(const PointerEvent& e, bool activates) {
  if (!hasItem_) return false;
  pressed_ = true;
  clickPending_ = activates;
  pressPoint_ = e.position;
  return true;
}

bool GalleryPreview::OnPointerDown(PointerEvent& e) { return Press(e, false); }

// The release of the second click activates; a single click never does.
bool GalleryPreview::OnDoubleClick(PointerEvent& e) { return Press(e, true); }

bool GalleryPreview::OnPointerMove(PointerEvent& e) {
  if (!pressed_ || !MovedBeyond(e.position, pressPoint_, kPreviewDragSlop * UiScale())) return false;
  pressed_ = clickPending_ = false;
  if (!dragProvider || !hasItem_) return false;
  auto provider = dragProvider;
  GalleryDrag drag = provider(shownId_);
  if (drag.payload.Empty()) return false;
  BeginDrag(std::move(drag.payload), std::move(drag.painter));
  return true;
}

bool GalleryPreview::OnPointerUp(PointerEvent&) {
  const bool activate = clickPending_;
  pressed_ = clickPending_ = false;
  if (!activate || !hasItem_ || !onActivate) return false;
  auto callback = onActivate;
  callback(shownId_);
  return true;
}

bool GalleryPreview::OnPointerCaptureLost() {
  pressed_ = clickPending_ = false;
  return false;
}

int32_t GalleryPreview::GetCursor(Point, KeyMod) { return hasItem_ ? kCursorHand : kCursorArrow; }

std::u16string_view GalleryPreview::GetTooltipText(Point point) const {
  if (!hasItem_ || item_.detail.empty() || !PreviewRectHolds(DetailRect(), point)) return {};
  return item_.detail;
}

}  // namespace crl::ui
