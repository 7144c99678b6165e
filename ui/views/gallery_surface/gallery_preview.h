#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/core/element.h"
#include "ui/views/gallery/gallery_view.h"

namespace crl::ui {

// The large picture of the tile being looked at, with its title and detail, drawn by the host's
// painter at the surface's preview clock. A double click activates the item; a drag takes it out.
class GalleryPreview : public Element {
 public:
  GalleryPreview();
  ~GalleryPreview() override;

  // A copy of the item; null shows none. Repaints only when the id or the presence changed.
  void SetItem(const GalleryItem* item);
  bool HasItem() const { return hasItem_; }
  int32_t ShownId() const { return shownId_; }
  const GalleryItem& Item() const { return item_; }
  void SetClock(double time, bool still);
  double Time() const { return time_; }
  bool Still() const { return still_; }
  // 1 stacks title and detail under the picture; other kinds put them on one line.
  void SetLayoutKind(int32_t kind);
  void SetAspect(float aspect);
  float Aspect() const { return aspect_; }
  // The icon text is not copied: callers pass texts that live for the program.
  void SetIcon(const char* svg);
  void SetMessageProvider(std::function<std::u16string()> provider);
  void SetPainter(std::function<bool(Renderer&, const GalleryTilePaint&)> painter);

  // Where the picture, the title and the detail go for the current bounds.
  Rect PictureRect() const;
  Rect TitleRect() const;
  Rect DetailRect() const;

  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnDoubleClick(PointerEvent& e) override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  std::u16string_view GetTooltipText(Point point) const override;
  void OnPaint(Renderer& renderer) override;

  std::function<void(int32_t)> onActivate;
  std::function<GalleryDrag(int32_t)> dragProvider;

 private:
  bool Press(const PointerEvent& e, bool activates);

  GalleryItem item_;
  int32_t shownId_ = -1;
  bool hasItem_ = false;
  bool pressed_ = false;
  bool clickPending_ = false;
  Point pressPoint_;
  std::function<bool(Renderer&, const GalleryTilePaint&)> painter_;
  float aspect_ = 0;
  std::function<std::u16string()> messageProvider_;
  const char* icon_ = nullptr;
  double time_ = 0;
  bool still_ = false;
  int32_t layoutKind_ = 0;
};

}  // namespace crl::ui
