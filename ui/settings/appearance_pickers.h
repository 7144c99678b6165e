#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ui/core/element.h"
#include "ui/decorations/decoration_catalog.h"
#include "ui/theme/theme_presets.h"

namespace crl::ui {

// The wallpapers of the current theme's family: a run of consecutive catalogue entries. The family
// is that of the theme's own decoration, or the theme id itself when it has none.
std::span<const DecorationInfo> CurrentWallpaperFamily();

// What the two pickers share: cells (tiles or swatches) laid out by the picker, the one under the
// pointer, and a press that focuses the picker and chooses the cell.
class PickerCells : public Element {
 public:
  // The first cell holding the point (left and top edges inside, right and bottom outside), -1.
  int32_t CellAt(Point point) const;
  virtual void Select(int32_t index) = 0;

  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;

  std::vector<Rect> cellRects;
  int32_t hoveredCell = -1;
};

// "None" and the wallpapers of the current family as preview tiles; a choice applies the wallpaper
// to every window at once. Follows the live theme at every measure.
class WallpaperPicker : public PickerCells {
 public:
  WallpaperPicker(std::u16string id, std::string value,
                  std::function<void(const std::string&)> onChange);
  ~WallpaperPicker() override;

  int32_t TileAt(Point point) const { return CellAt(point); }
  int32_t CurrentIndex() const;
  void Select(int32_t index) override;
  // Tile ids in order: "none", then the family's wallpapers.
  std::vector<std::string> TileIds() const;

  bool OnKeyDown(KeyEvent& e) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& r) override;
  void OnPaint(Renderer& renderer) override;

  std::string selectedId;
  std::string seenThemeId;
  std::string seenDecorationId;
  std::function<void(const std::string&)> onChange;
  int32_t columns = 1;
  Rect headerRect;
  Rect secondRect;
  float captionHeight = 0;
  bool measured = false;
  std::shared_ptr<Element> accentChild;
};

// The theme's own accent and its three alternatives as swatches; a choice applies the accent to
// every window at once. Shows the live accent choice, not the value it was built with.
class AccentColorPicker : public PickerCells {
 public:
  AccentColorPicker(std::u16string id, std::string value,
                    std::function<void(const std::string&)> onChange);
  ~AccentColorPicker() override;

  int32_t SwatchAt(Point point) const { return CellAt(point); }
  int32_t CurrentIndex() const;
  void Select(int32_t index) override;
  void SyncWithTheme();
  void RefreshAccessibleName();

  bool OnKeyDown(KeyEvent& e) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& r) override;
  void OnPaint(Renderer& renderer) override;

  std::string themeId;
  std::string accentId;
  std::function<void(const std::string&)> onChange;
  Rect labelRect;
};

// The live decoration as the pickers see it: the one shown, or "none".
std::string LiveDecorationId();
// Marks every top-level window of the UI thread for a full layout and repaints it.
void RefreshWindowsAfterAppearanceChange();

}  // namespace crl::ui
