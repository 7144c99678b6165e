#include "ui/settings/appearance_pickers.h"

#include <algorithm>
#include <cmath>

#include "platform/language/translate.h"
#include "ui/core/virtual_keys.h"
#include "ui/render/chrome_painter.h"
#include "ui/render/renderer.h"
#include "ui/theme/decorations.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/window/window.h"

namespace crl::ui {
namespace {

constexpr std::string_view kPickerNone = "none";

float ClampToConstraint(float v, float lo, float hi) { return std::max(lo, std::min(v, std::max(lo, hi))); }

// The focus ring of a picker's chosen tile or swatch, grown by `grow` on every side.
void PaintPickerFocusRing(Renderer& renderer, const Rect& r, float grow, float radius) {
  const Style& st = CurrentStyle();
  ChromeSurface ring;
  ring.bounds = {r.x - grow, r.y - grow, r.width + 2 * grow, r.height + 2 * grow};
  ring.state = kChromeFocused;
  ring.borderColor = st.accent;
  ring.borderWidth = st.focusRingWidth;
  ring.cornerRadius = radius;
  CurrentChromePainter().PaintSurface(renderer, kChromeFocusBorder, ring);
}

}  // namespace

std::string LiveDecorationId() {
  const std::string active = ActiveDecorationId();
  return active.empty() ? std::string(kPickerNone) : active;
}

void RefreshWindowsAfterAppearanceChange() {
  for (Window* w : ThreadWindows()) {
    if (!IsThreadWindow(w)) continue;
    if (auto root = w->RootElement()) root->Invalidate(kDirtyAll);
    w->RequestRepaint(nullptr);
  }
}

std::span<const DecorationInfo> CurrentWallpaperFamily() {
  const std::string theme = CurrentThemeId();
  std::string_view own = DefaultDecorationForTheme(theme);
  if (own == "prism-spectrum") own = "prism";
  std::string family;
  if (const DecorationInfo* row = own == kPickerNone ? nullptr : FindDecoration(own)) {
    family = std::string(row->themeId);
  } else {
    family = theme;
  }
  const std::span<const DecorationInfo> all = DecorationRegistry();
  if (family.empty()) return {};
  size_t first = all.size();
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].themeId == family) {
      first = i;
      break;
    }
  }
  size_t count = 0;
  while (first + count < all.size() && all[first + count].themeId == family) ++count;
  return first < all.size() ? all.subspan(first, count) : std::span<const DecorationInfo>();
}

// --- Shared cells -----------------------------------------------------------------------------

int32_t PickerCells::CellAt(Point p) const {
  for (size_t i = 0; i < cellRects.size(); ++i) {
    const Rect& r = cellRects[i];
    if (p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

bool PickerCells::OnPointerLeave(PointerEvent&) {
  if (hoveredCell < 0) return false;
  hoveredCell = -1;
  Invalidate(kDirtyPaint);
  return true;
}

bool PickerCells::OnPointerMove(PointerEvent& e) {
  const int32_t cell = CellAt(e.position);
  if (cell != hoveredCell) {
    hoveredCell = cell;
    Invalidate(kDirtyPaint);
  }
  return cell >= 0;
}

bool PickerCells::OnPointerDown(PointerEvent& e) {
  const int32_t cell = CellAt(e.position);
  if (cell < 0) return false;
  Focus();
  Select(cell);
  return true;
}

// --- Wallpaper picker ------------------------------------------------------------------------

WallpaperPicker::WallpaperPicker(std::u16string id, std::string value,
                                 std::function<void(const std::string&)> change)
    : selectedId(CanonicalDecorationId(value)),
      seenThemeId(CurrentThemeId()),
      seenDecorationId(LiveDecorationId()),
      onChange(std::move(change)) {
  SetAutomationId(std::move(id));
  focusable = true;
  SetAccessibleName(u"Wallpaper");
  SetTooltip(u"Choose the background shown between panels.");
}

WallpaperPicker::~WallpaperPicker() = default;

std::vector<std::string> WallpaperPicker::TileIds() const {
  std::vector<std::string> ids{std::string(kPickerNone)};
  for (const DecorationInfo& d : CurrentWallpaperFamily()) ids.emplace_back(d.id);
  return ids;
}

int32_t WallpaperPicker::CurrentIndex() const {
  const std::vector<std::string> ids = TileIds();
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] == selectedId) return static_cast<int32_t>(i);
  }
  return 0;
}

void WallpaperPicker::Select(int32_t index) {
  const std::vector<std::string> ids = TileIds();
  if (index < 0 || index >= static_cast<int32_t>(ids.size())) return;
  const std::string& id = ids[static_cast<size_t>(index)];
  if (id == selectedId) return;
  selectedId = id;
  SetDecoration(selectedId);
  ApplyDecorationLayoutDefaults(selectedId);
  RefreshWindowsAfterAppearanceChange();
  const std::shared_ptr<Element> keep = shared_from_this();
  if (auto callback = onChange) callback(selectedId);
  Invalidate(kDirtyPaint);
}

bool WallpaperPicker::OnKeyDown(KeyEvent& e) {
  if (!measured) return false;
  const int32_t total = static_cast<int32_t>(TileIds().size());
  const int32_t n = total - 1;
  const int32_t c = std::max(CurrentIndex(), 0);
  const int32_t cols = std::min(std::max(total, 1), std::max(columns, 1));
  switch (e.key) {
    case vk::kLeft: Select((c + n) % total); return true;
    case vk::kRight: Select((c + 1) % total); return true;
    case vk::kUp: Select((total - (cols % total) + c) % total); return true;
    case vk::kDown: Select((c + cols) % total); return true;
    case vk::kHome: Select(0); return true;
    case vk::kEnd: Select(n); return true;
    default: return false;
  }
}

Size WallpaperPicker::OnMeasure(const SizeConstraints& c) {
  measured = true;
  focusable = true;
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const std::string theme = CurrentThemeId();
  const std::string live = LiveDecorationId();
  const bool changed = theme != seenThemeId || live != seenDecorationId;
  seenThemeId = theme;
  seenDecorationId = live;
  const std::vector<std::string> ids = TileIds();
  const bool known = std::find(ids.begin(), ids.end(), selectedId) != ids.end();
  if (changed || !known) {
    selectedId = std::find(ids.begin(), ids.end(), live) != ids.end()
                     ? live
                     : std::string(DefaultDecorationForTheme(theme));
  }
  if (accentChild) accentChild->Measure({c.maxWidth, c.maxWidth, 24 * s, 24 * s});
  const int32_t tiles = static_cast<int32_t>(ids.size());
  const float jFloat = std::floor((c.maxWidth + st.spaceS) / (48 * s + st.spaceS));
  const int32_t j = std::isfinite(jFloat) ? static_cast<int32_t>(std::min(jFloat, 1e6f)) : 1;
  columns = tiles < j ? tiles : (j >= 1 ? j : 1);
  const int32_t rows = (tiles + columns - 1) / columns;
  const float block = static_cast<float>(rows) * (st.smallFontSize + 52 * s + st.spaceXS) +
                      static_cast<float>(std::max(rows - 1, 0)) * st.spaceS;
  const float height = accentChild
                           ? st.controlHeight + st.spaceS + block + st.spaceL + 24 * s
                           : st.smallFontSize + st.controlHeight + st.spaceXS + st.spaceS + block +
                                 2 * st.spaceM;
  return {std::max(c.minWidth, c.maxWidth), ClampToConstraint(height, c.minHeight, c.maxHeight)};
}

void WallpaperPicker::OnArrange(const Rect& r) {
  cellRects.clear();
  headerRect = {};
  secondRect = {};
  if (!measured || r.width <= 1) return;
  const Style& st = CurrentStyle();
  const float s = UiScale();
  headerRect = {r.x, r.y, r.width, st.controlHeight};
  float top = r.y + st.controlHeight + st.spaceS;
  if (!accentChild) {
    secondRect = {r.x, r.y + st.controlHeight, r.width, st.spaceXS + st.smallFontSize};
    top = r.y + st.controlHeight + st.spaceXS + st.smallFontSize + st.spaceS;
  }
  captionHeight = st.spaceXS + st.smallFontSize;
  const int32_t tiles = static_cast<int32_t>(TileIds().size());
  const int32_t cols = std::min(std::max(tiles, 1), std::max(columns, 1));
  const float tileWidth = (r.width - static_cast<float>(cols - 1) * st.spaceS) / static_cast<float>(cols);
  const float tileHeight = 52 * s;
  for (int32_t i = 0; i < tiles; ++i) {
    const float col = static_cast<float>(i % cols), row = static_cast<float>(i / cols);
    cellRects.push_back({r.x + col * (tileWidth + st.spaceS),
                         top + row * (tileHeight + captionHeight + st.spaceS), tileWidth, tileHeight});
  }
  if (accentChild) {
    const int32_t rows = (tiles + cols - 1) / cols;
    secondRect = {r.x,
                  top + static_cast<float>(rows) * (tileHeight + captionHeight) +
                      static_cast<float>(std::max(rows - 1, 0)) * st.spaceS + st.spaceL,
                  r.width, 24 * s};
    accentChild->Arrange(secondRect);
  }
}

void WallpaperPicker::OnPaint(Renderer& renderer) {
  if (!measured) return;
  const Style& st = CurrentStyle();
  renderer.DrawText(u"Wallpaper", headerRect, st.text, st.fontSize, true, 0, 1, true,
                    kTextInterface, false, false);
  if (!accentChild) {
    renderer.DrawText(u"Choose the background shown between panels.", secondRect, st.textSecondary,
                      st.smallFontSize, false, 0, 0, true, kTextInterface, false, false);
  }
  const std::span<const DecorationInfo> family = CurrentWallpaperFamily();
  const int32_t current = CurrentIndex();
  for (size_t i = 0; i < cellRects.size() && i <= family.size(); ++i) {
    const Rect& tile = cellRects[i];
    renderer.PushClip(tile);
    if (i == 0) {
      renderer.FillRect(tile, st.background);
    } else {
      renderer.DrawDecoration(tile, family[i - 1].id, 0);
    }
    renderer.PopClip();
    const bool selected = static_cast<int32_t>(i) == current;
    if (selected) {
      renderer.DrawRoundedRect(tile, st.radiusSmall, st.focusRing, std::max(2.0f, 2 * st.borderWidth));
    } else if (static_cast<int32_t>(i) == hoveredCell) {
      renderer.DrawRoundedRect(tile, st.radiusSmall, st.accent, st.borderWidth);
    } else {
      renderer.DrawRoundedRect(tile, st.radiusSmall, st.border, st.borderWidth);
    }
    const std::u16string name = i == 0 ? std::u16string(u"None") : std::u16string(family[i - 1].displayName);
    renderer.DrawText(name, {tile.x, tile.y + tile.height + st.spaceXS, tile.width, captionHeight},
                      selected ? st.text : st.textSecondary, st.smallFontSize, selected, 1, 1, true,
                      kTextInterface, false, false);
  }
  if (ShowsFocusCue() && current >= 0 && current < static_cast<int32_t>(cellRects.size())) {
    PaintPickerFocusRing(renderer, cellRects[static_cast<size_t>(current)], st.focusRingWidth / 2,
                         st.radiusSmall);
  }
}

// --- Accent picker ---------------------------------------------------------------------------

AccentColorPicker::AccentColorPicker(std::u16string id, std::string value,
                                     std::function<void(const std::string&)> change)
    : accentId(std::move(value)), onChange(std::move(change)) {
  SetAutomationId(std::move(id));
  focusable = true;
  SyncWithTheme();
}

AccentColorPicker::~AccentColorPicker() = default;

void AccentColorPicker::SyncWithTheme() {
  const std::string current = CurrentThemeId();
  if (themeId != current) {
    themeId = current;
    accentId = CurrentAccentId();
  }
  if (!ThemeOffersAccent(themeId, accentId)) accentId = "preset";
  RefreshAccessibleName();
}

void AccentColorPicker::RefreshAccessibleName() {
  std::u16string name = u"Theme Preset";
  for (const AccentChoice& a : ThemeAccents(themeId)) {
    if (a.id == accentId) name = std::u16string(a.displayName);
  }
  SetAccessibleName(platform::Translate(u"Accent Color") + u", " + platform::Translate(name));
  accessibleNameLiteral = true;
  SetTooltip(platform::Translate(u"Accent Color") + u": " + platform::Translate(name));
}

int32_t AccentColorPicker::CurrentIndex() const {
  const auto accents = ThemeAccents(themeId);
  for (size_t i = 0; i < accents.size(); ++i) {
    if (accents[i].id == accentId) return static_cast<int32_t>(i);
  }
  return 0;
}

void AccentColorPicker::Select(int32_t index) {
  if (index < 0 || index > 3) return;
  const std::string id(ThemeAccents(themeId)[static_cast<size_t>(index)].id);
  if (id == accentId) return;
  accentId = id;
  if (SetAccent(accentId)) RefreshWindowsAfterAppearanceChange();
  RefreshAccessibleName();
  const std::shared_ptr<Element> keep = shared_from_this();
  Announce(accessibleName);
  if (auto callback = onChange) callback(accentId);
  Invalidate(kDirtyAll);
}

bool AccentColorPicker::OnKeyDown(KeyEvent& e) {
  const int32_t c = CurrentIndex();
  switch (e.key) {
    case vk::kLeft:
    case vk::kUp: Select((c + 3) % 4); return true;
    case vk::kRight:
    case vk::kDown: Select((c + 1) % 4); return true;
    case vk::kHome: Select(0); return true;
    case vk::kEnd: Select(3); return true;
    default: return false;
  }
}

Size AccentColorPicker::OnMeasure(const SizeConstraints& c) {
  SyncWithTheme();
  const Style& st = CurrentStyle();
  const float height = std::max(24 * UiScale(), st.controlHeight) + 2 * st.spaceXS;
  return {std::max(c.minWidth, c.maxWidth), ClampToConstraint(height, c.minHeight, c.maxHeight)};
}

void AccentColorPicker::OnArrange(const Rect& r) {
  const Style& st = CurrentStyle();
  const float size = 24 * UiScale();
  const float start = std::max(r.x + r.width - (3 * st.spaceM + 4 * size), r.x);
  cellRects.clear();
  for (int32_t i = 0; i < 4; ++i) {
    cellRects.push_back({start + static_cast<float>(i) * (size + st.spaceM),
                           r.y + (r.height - size) / 2, size, size});
  }
  labelRect = {r.x, r.y, std::max(start - r.x - st.spaceM, 0.0f), r.height};
}

void AccentColorPicker::OnPaint(Renderer& renderer) {
  const Style& st = CurrentStyle();
  renderer.DrawText(platform::Translate(u"Accent Color"), labelRect, st.text, st.fontSize, true, 0, 1,
                    true, kTextInterface, false, false);
  const auto accents = ThemeAccents(CurrentThemeId());
  for (size_t i = 0; i < cellRects.size() && i < accents.size(); ++i) {
    const Rect& r = cellRects[i];
    renderer.FillRoundedRect(r, st.radiusSmall, accents[i].color);
    if (accents[i].id == accentId) {
      renderer.DrawRoundedRect(r, st.radiusSmall, st.text, std::max(2.0f, 2 * st.borderWidth));
    } else if (static_cast<int32_t>(i) == hoveredCell) {
      renderer.DrawRoundedRect(r, st.radiusSmall, st.accent, st.borderWidth);
    } else {
      renderer.DrawRoundedRect(r, st.radiusSmall, st.border, st.borderWidth);
    }
  }
  const int32_t current = CurrentIndex();
  if (ShowsFocusCue() && current < static_cast<int32_t>(cellRects.size())) {
    PaintPickerFocusRing(renderer, cellRects[static_cast<size_t>(current)], 1.5f * st.focusRingWidth,
                         st.radiusSmall);
  }
}

}  // namespace crl::ui
