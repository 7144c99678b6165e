#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/core/element.h"
#include "ui/render/renderer.h"

namespace crl::ui {

// One catalogue entry of a gallery.
struct GalleryItem {
  int32_t id = -1;  // unique within the view; negative ids are never shown
  std::u16string title;           // caption, searched, spoken when accessibleName is empty
  std::u16string accessibleName;  // spoken when not empty
  std::u16string group;           // consecutive visible items of one group share a header
  std::u16string keywords;        // searched when not empty
  std::u16string detail;          // second line of the preview pane

  // Whether an already lower-cased query finds the item in its title, group or keywords.
  bool Matches(const std::u16string& query) const;
};

// Tile geometry in device-independent units.
struct GalleryMetrics {
  float tileWidth = 132;  // the least tile width; decides the column count
  float tileHeight = 74;  // the picture height without an aspect ratio
  float captionHeight = 20;
  float headerHeight = 22;
  float gap = 7;
  float emptyHeight = 96;
};

// What a tile painter is handed; valid during the call only.
struct GalleryTilePaint {
  const GalleryItem* item = nullptr;  // null when the id is no longer in the list
  Rect rect;                          // the picture area, already the clip
  bool active = false;                // the preview target
  bool selected = false;
  bool focused = false;
  bool hovered = false;
  bool still = false;  // previews are not advancing now
  bool large = false;  // the preview pane paints, not the grid
  double time = 0;     // the preview clock, seconds
};

// What an owner's drag provider builds for a tile. No drag starts without data or files.
struct GalleryDrag {
  DragPayload payload;
  DragPainter painter;
};

// Runs a tile painter inside a clip of the picture; whether it drew.
bool PaintGalleryPicture(Renderer& renderer,
                         std::function<bool(Renderer&, const GalleryTilePaint&)> painter,
                         const GalleryTilePaint& tile);

// The largest rectangle of `aspect` (width / height) centred in `r`; `r` itself for an aspect of
// 0.01 or less or an empty `r`.
Rect FitRectToAspect(const Rect& r, float aspect);

// A grid of preview tiles under optional group headers, filtered by a search text. The owner's
// painter draws each visible tile's picture (a poster or the current preview frame); the view
// paints frames, captions and placeholders, tracks hover, the keyboard cursor and the selection,
// decides which tile's preview should play, starts drags and reports activation. It is normally
// the content of a ScrollViewer, whose viewport culls its painting.
class GalleryView : public Element {
 public:
  // [0] accessible name of the view, [1] its name when nothing is visible, [2] empty-state text
  // while searching, [3] empty-state text in content state 0, [4] and [5] the texts of content
  // states 1 and 2, [6] the suffix of the selected tile's accessible name.
  using Texts = std::array<std::u16string, 7>;

  GalleryView();
  ~GalleryView() override;

  void SetItems(std::vector<GalleryItem> items);
  const std::vector<GalleryItem>& Items() const { return items_; }
  const std::vector<int32_t>& VisibleIds() const { return visibleIds_; }
  void SetEmptyState(Texts texts);
  // Not checked against the items: an unknown id highlights nothing.
  void SetSelectedId(int32_t id);
  int32_t SelectedId() const { return selectedId_; }
  int32_t CursorId() const { return cursorId_; }
  int32_t HoveredId() const { return hoveredId_; }
  void SetTilePainter(std::function<bool(Renderer&, const GalleryTilePaint&)> painter);
  // 0, 1 or 2: which empty-state text shows, and in 1 and 2 the text of unpainted tiles.
  void SetContentState(int32_t state);
  void SetPreviewSelection(bool on);
  void SetMetrics(const GalleryMetrics& metrics);
  const GalleryMetrics& Metrics() const { return metrics_; }
  void SetTileAspect(float aspect);
  float Aspect() const { return aspect_; }
  // Lower-cases the text; a change refilters and calls onResultsChanged.
  void SetSearchText(const std::u16string& text);
  const std::u16string& SearchText() const { return searchText_; }
  // The tile whose preview should play: hovered, else the keyboard cursor's, else the selected.
  int32_t PreviewTargetId() const;
  // The hovered tile, else the keyboard cursor's while keyboard-driven; -1 for none.
  int32_t PointerTargetId() const;
  const GalleryItem* FindItem(int32_t id) const;

  int32_t ColumnCount(float width) const;
  // Tile width and picture height for an available width.
  Size TileSize(float width) const;
  float ContentHeight(float width) const;

  struct Entry {
    int32_t id = -1;  // -1: a group header
    std::u16string name;
    std::u16string accessibleName;
    Rect rect;  // the whole tile with its caption, or the header band
    bool header = false;
    bool truncated = false;  // the caption did not fit at the last paint
  };
  // The layout for the current bounds (made when needed).
  const std::vector<Entry>& Entries() const;
  // The tile entry under a point; headers are never hit.
  int32_t EntryAt(Point point) const;
  // The id above or below in the grid: the closest centre in the next row, else the first or
  // last visible id.
  int32_t VerticalNeighbour(int32_t id, bool down) const;
  void ScrollToSelection();
  // Forgets the hover and the keyboard cue and reports -1 when something else was reported.
  void ClearHover();

  uint64_t AccessibleItemCount() const override;
  std::u16string AccessibleItemName(uint64_t index) const override;
  Rect AccessibleItemRect(uint64_t index) const override;
  bool IsAccessibleItemSelected(uint64_t index) const override;
  // Tiles read as buttons.
  uint8_t AccessibleItemKind(uint64_t index) const override;
  void InvokeAccessibleItem(uint64_t index) override;
  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnDoubleClick(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  void OnFocus() override;
  void OnBlur() override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  std::u16string_view GetTooltipText(Point point) const override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void(int32_t)> onActivate;
  // The pointer target changed (-1 for none).
  std::function<void(int32_t)> onHoverChanged;
  std::function<void()> onResultsChanged;
  std::function<GalleryDrag(int32_t)> dragProvider;
  std::function<std::u16string()> placeholderText;
  // Set by the surface while previews play on every tile.
  int32_t animateAll = 0;
  // The preview clock and whether it stands, written by the surface.
  double time = 0;
  bool still = false;
  bool selectionFollowsCursor = true;
  bool previewSelection = true;
  bool clickActivates = false;

 private:
  void Refilter();
  void ForceLayout();
  void LayOut() const;
  bool IsVisibleId(int32_t id) const;
  int32_t IndexOfId(int32_t id) const;
  void Report(int32_t target);
  void MoveCursorTo(int32_t id);
  bool PressTile(const PointerEvent& e, bool doubleClick);
  void PaintEmptyState(Renderer& renderer);
  void PaintTile(Renderer& renderer, Entry& entry, float pictureHeight, int32_t target);

  std::vector<GalleryItem> items_;
  std::vector<int32_t> visibleIds_;
  mutable std::vector<Entry> entries_;
  GalleryMetrics metrics_;
  float aspect_ = 0;
  Texts texts_{u"", u"", u"", u"", u"", u"", u", selected"};
  int32_t contentState_ = 0;
  std::function<bool(Renderer&, const GalleryTilePaint&)> tilePainter_;
  std::u16string searchText_;
  mutable std::array<float, 4> layoutKey_{-1, -1, -1, -1};
  int32_t hoveredEntry_ = -1;
  int32_t hoveredId_ = -1;
  int32_t selectedId_ = -1;
  int32_t cursorId_ = -1;
  int32_t dragEntry_ = -1;
  int32_t clickEntry_ = -1;
  int32_t reportedTarget_ = -1;
  Point pressPoint_;
  bool keyboardCue_ = false;
  mutable std::u16string tooltip_;
};

}  // namespace crl::ui
