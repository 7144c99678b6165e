#include "ui/font_picker/font_picker.h"

#include <algorithm>
#include <cmath>

#include "platform/language/translate.h"
#include "platform/text/char_class.h"
#include "ui/controls/basic/control_style.h"
#include "ui/core/virtual_keys.h"
#include "ui/render/cursor_kind.h"
#include "ui/render/renderer.h"
#include "ui/text/font_registry.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int32_t kVisibleRows = 12;

std::u16string LowerFontText(std::u16string_view text) {
  std::u16string lowered(text);
  for (char16_t& unit : lowered) unit = platform::LowerCaseUnit(unit);
  return lowered;
}

bool ContainsFamily(const std::vector<std::u16string>& list, const std::u16string& family) {
  return std::find(list.begin(), list.end(), family) != list.end();
}

uint32_t PackedColour(const Color& c) {
  const auto byte = [](float v) {
    return static_cast<uint32_t>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255));
  };
  return (byte(c.a) << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

}  // namespace

bool FontMatchesFilter(std::u16string_view family, std::u16string_view loweredFilter) {
  if (loweredFilter.empty()) return true;
  if (family.size() < loweredFilter.size()) return false;
  return LowerFontText(family).find(loweredFilter) != std::u16string::npos;
}

FontPicker::FontPicker() : previews(std::make_unique<FontPreviewCache>()) {
  focusable = true;
  SetAccessibleName(u"Font Family");
  RefreshFonts();
}

FontPicker::~FontPicker() = default;

float FontPicker::Unit() const { return 26 * UiScale(); }

bool FontPicker::HasProjectBand() const { return !projectHeading.empty() && projectCount > 0; }

bool FontPicker::HasSystemBand() const { return HasProjectBand() && projectCount < rows.size(); }

void FontPicker::RefreshFonts() {
  systemFonts = SystemFontFamilies();
  fontGeneration = SystemFontGeneration();
  RebuildRows();
}

void FontPicker::SetSelectedFont(std::u16string family) {
  if (family == selectedFont) return;
  selectedFont = std::move(family);
  RebuildRows();
  Repaint();
}

void FontPicker::SetProjectFonts(std::vector<std::u16string> families, std::u16string heading) {
  if (families == projectFonts && heading == projectHeading) return;
  projectFonts = std::move(families);
  projectHeading = std::move(heading);
  RebuildRows();
  Repaint();
}

bool FontPicker::PollPreviews(Renderer& renderer) {
  bool changed = false;
  if (SystemFontGeneration() != fontGeneration) {
    RefreshFonts();
    changed = true;
  }
  if (previews->Pump(renderer)) changed = true;
  if (changed) Repaint();
  return changed;
}

void FontPicker::RebuildRows() {
  const std::u16string lowered = LowerFontText(filter);
  rows.clear();
  projectCount = 0;
  selectedMissing = !selectedFont.empty() && !ContainsFamily(systemFonts, selectedFont) &&
                    !ContainsFamily(projectFonts, selectedFont);
  if (selectedMissing && FontMatchesFilter(selectedFont, lowered)) {
    rows.push_back(selectedFont);
    ++projectCount;
  }
  for (const std::u16string& family : projectFonts) {
    if (family.empty() || (selectedMissing && family == selectedFont)) continue;
    if (!FontMatchesFilter(family, lowered) || ContainsFamily(rows, family)) continue;
    rows.push_back(family);
    ++projectCount;
  }
  for (const std::u16string& family : systemFonts) {
    if (ContainsFamily(projectFonts, family) || !FontMatchesFilter(family, lowered)) continue;
    rows.push_back(family);
  }
  const auto chosen = std::find(rows.begin(), rows.end(), selectedFont);
  highlighted = chosen != rows.end() ? static_cast<int32_t>(chosen - rows.begin()) : (rows.empty() ? -1 : 0);
  ScrollHighlightedIntoView();
}

float FontPicker::HeadingOffsetBefore(int32_t row) const {
  float offset = 0;
  if (HasProjectBand()) offset += Unit();
  if (HasSystemBand() && row >= static_cast<int32_t>(projectCount)) offset += Unit();
  return offset;
}

float FontPicker::ContentHeight() const {
  const auto count = static_cast<int32_t>(rows.size());
  return HeadingOffsetBefore(count) + Unit() * static_cast<float>(count);
}

void FontPicker::ScrollHighlightedIntoView() {
  if (highlighted < 0) return;
  const float unit = Unit();
  const float y = HeadingOffsetBefore(highlighted) + unit * static_cast<float>(highlighted);
  const float view = kVisibleRows * unit;
  if (y < scrollOffset) {
    scrollOffset = y;
  } else if (y + unit > scrollOffset + view) {
    scrollOffset = y + unit - view;
  }
  scrollOffset = std::clamp(scrollOffset, 0.0f, std::max(ContentHeight() - view, 0.0f));
}

int32_t FontPicker::RowAtPoint(Point point) const {
  const float unit = Unit();
  const Rect content = ContentRect();
  const float listTop = content.y + unit;
  if (point.y < listTop) return -1;
  float d = point.y - listTop + scrollOffset;
  if (d < 0) return -1;
  if (HasProjectBand()) {
    if (d < unit) return -1;
    d -= unit;
  }
  const float projectHeight = static_cast<float>(projectCount) * unit;
  if (d < projectHeight) {
    const auto row = static_cast<int32_t>(d / unit);
    return row >= 0 && row < static_cast<int32_t>(projectCount) ? row : -1;
  }
  d -= projectHeight;
  if (HasSystemBand()) {
    if (d < unit) return -1;
    d -= unit;
  }
  const auto row = static_cast<int32_t>(d / unit) + static_cast<int32_t>(projectCount);
  return row < static_cast<int32_t>(rows.size()) ? row : -1;
}

void FontPicker::MoveHighlight(int32_t delta) {
  if (rows.empty()) return;
  const int64_t moved = static_cast<int64_t>(highlighted) + delta;
  highlighted = static_cast<int32_t>(std::clamp<int64_t>(moved, 0, static_cast<int64_t>(rows.size()) - 1));
  ScrollHighlightedIntoView();
  const std::shared_ptr<Element> keep = shared_from_this();
  if (onPreview) {
    auto callback = onPreview;
    callback(rows[static_cast<size_t>(highlighted)]);
  }
  Repaint();
}

void FontPicker::CommitHighlighted() {
  if (highlighted < 0 || highlighted >= static_cast<int32_t>(rows.size())) return;
  selectedFont = rows[static_cast<size_t>(highlighted)];
  const std::shared_ptr<Element> keep = shared_from_this();
  if (onChange) {
    auto callback = onChange;
    callback(selectedFont);
  }
}

bool FontPicker::OnChar(KeyEvent& e) {
  if (e.character < 32) return false;
  filter.push_back(static_cast<char16_t>(e.character));
  RebuildRows();
  Repaint();
  return true;
}

bool FontPicker::OnKeyDown(KeyEvent& e) {
  const auto count = static_cast<int32_t>(rows.size());
  switch (e.key) {
    case vk::kBackspace:
      if (!filter.empty()) {
        filter.pop_back();
        RebuildRows();
        Repaint();
      }
      return true;
    case vk::kReturn: CommitHighlighted(); return true;
    case vk::kEscape:
      if (onCancel) {
        const std::shared_ptr<Element> keep = shared_from_this();
        auto callback = onCancel;
        callback();
      }
      return true;
    case vk::kPageUp: MoveHighlight(-kVisibleRows); return true;
    case vk::kPageDown: MoveHighlight(kVisibleRows); return true;
    case vk::kHome: MoveHighlight(-count); return true;
    case vk::kEnd: MoveHighlight(count); return true;
    case vk::kUp: MoveHighlight(-1); return true;
    case vk::kDown: MoveHighlight(1); return true;
    default: return false;
  }
}

bool FontPicker::OnPointerDown(PointerEvent& e) {
  if (e.button != 1) return false;
  Focus();
  const int32_t row = RowAtPoint(e.position);
  if (row >= 0) {
    highlighted = row;
    CommitHighlighted();
  }
  return true;
}

bool FontPicker::OnPointerMove(PointerEvent& e) {
  const int32_t row = RowAtPoint(e.position);
  if (row < 0 || row == highlighted) return false;
  highlighted = row;
  const std::shared_ptr<Element> keep = shared_from_this();
  if (onPreview) {
    auto callback = onPreview;
    callback(rows[static_cast<size_t>(row)]);
  }
  Repaint();
  return true;
}

bool FontPicker::OnPointerWheel(PointerEvent& e) {
  const float unit = Unit();
  const float maximum = std::max(ContentHeight() - kVisibleRows * unit, 0.0f);
  const float step = e.precise ? e.pixelDelta[0] : e.wheelDelta[0] * 3 * unit;
  if (step == 0 || !std::isfinite(step)) return false;
  const float next = std::clamp(scrollOffset - step, 0.0f, maximum);
  if (next == scrollOffset) return false;
  scrollOffset = next;
  Repaint();
  return true;
}

int32_t FontPicker::GetCursor(Point point, KeyMod) {
  return RowAtPoint(point) >= 0 ? kCursorHand : kCursorArrow;
}

Size FontPicker::OnMeasure(const SizeConstraints& c) {
  const float s = UiScale();
  const auto pad = Padding();
  return {std::min(280 * s, c.maxWidth),
          std::min(pad[1] + pad[3] + kVisibleRows * 26 * s + 26 * s, c.maxHeight)};
}

void FontPicker::OnPaint(Renderer& renderer) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const float unit = Unit();
  const Rect c = ContentRect();
  // New fonts or finished samples ask for another paint.
  PollPreviews(renderer);

  const Rect filterRect{c.x + 6 * s, c.y, c.width - 12 * s, unit};
  if (filter.empty()) {
    renderer.DrawText(platform::Translate(u"Type to filter fonts"), filterRect, st.textMuted, st.fontSize,
                      false, 0, 1, true, kTextInterface, false, true);
  } else {
    renderer.DrawText(filter, filterRect, st.text, st.fontSize, false, 0, 1, true, kTextInterface, false,
                      true);
  }
  renderer.DrawLine({c.x, c.y + unit}, {c.x + c.width, c.y + unit}, st.separator, 1);
  if (rows.empty()) {
    renderer.DrawText(platform::Translate(u"No font matches that filter"),
                      {c.x, c.y + unit, c.width, 2 * unit}, st.textMuted, st.smallFontSize, false, 1,
                      1, true, kTextInterface, false, true);
    return;
  }
  const Rect clip{c.x, c.y + unit, c.width, c.y + c.height - c.y - unit};
  renderer.PushClip(clip);
  const Color highlightedText = PickContrastingColor(st.selectionFill, st.text, st.textOnAccent);
  const std::u16string missing = platform::Translate(u"missing");
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto index = static_cast<int32_t>(i);
    const Rect r{c.x, c.y + unit + HeadingOffsetBefore(index) + unit * static_cast<float>(i) - scrollOffset,
                 c.width, unit};
    if (r.y + r.height < clip.y || r.y > clip.y + clip.height) continue;
    Color textColour = st.text;
    if (index == highlighted) {
      renderer.FillRect(r, st.selectionFill);
      textColour = highlightedText;
    }
    const Rect textRect{r.x + 6 * s, r.y, r.width - 12 * s, r.height};
    const uint32_t image = previews->Sample(rows[i], unit - 6, PackedColour(textColour));
    if (image != 0) {
      const Size size = renderer.ImageSize(image);
      const float width = std::min(size.width, textRect.width);
      renderer.DrawRegisteredImage(image, {textRect.x, r.y + (r.height - size.height) / 2, width, size.height},
                                   Rect{0, 0, width, size.height}, 1, kSampleLinear);
    } else {
      renderer.DrawText(rows[i], textRect, textColour, st.fontSize, false, 0, 1, true, kTextInterface,
                        false, true);
    }
    const bool tagged = (rows[i] == selectedFont && selectedMissing) ||
                        (i < projectCount && !IsFontFamilyAvailable(rows[i]) &&
                         !IsRegisteredFontFamily(rows[i]));
    if (tagged) {
      renderer.DrawText(missing, textRect, st.error, st.smallFontSize, false, 2, 1, true, kTextInterface,
                        false, true);
    }
  }
  if (HasProjectBand()) {
    const Rect band{c.x + 6 * s, c.y + unit - scrollOffset, c.width - 12 * s, unit};
    if (band.y + band.height >= clip.y && band.y <= clip.y + clip.height) {
      renderer.DrawText(projectHeading, band, st.textMuted, st.smallFontSize, false, 0, 1, true,
                        kTextInterface, false, false);
    }
  }
  if (HasSystemBand()) {
    const auto first = static_cast<int32_t>(projectCount);
    const Rect band{c.x + 6 * s,
                    c.y + unit + HeadingOffsetBefore(first) + unit * static_cast<float>(first) - unit - scrollOffset,
                    c.width - 12 * s, unit};
    if (band.y + band.height >= clip.y && band.y <= clip.y + clip.height) {
      renderer.DrawText(platform::Translate(u"System"), band, st.textMuted, st.smallFontSize, false, 0, 1,
                        true, kTextInterface, false, true);
    }
  }
  renderer.PopClip();
}

}  // namespace crl::ui
