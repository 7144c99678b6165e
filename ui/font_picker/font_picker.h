#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/element.h"
#include "ui/font_picker/font_preview_cache.h"

namespace crl::ui {

// Whether a family name contains the filter (already lower-cased), ignoring case code unit by
// code unit; an empty filter matches everything.
bool FontMatchesFilter(std::u16string_view family, std::u16string_view loweredFilter);

// A keyboard-driven list of font families under a type-to-filter line, each drawn in its own
// face once its sample is ready. The owner's families come first under a heading, then the
// installed ones under "System"; a chosen or owner family this machine lacks is tagged
// "missing". The picker applies nothing: it reports the highlighted family, the picked one and
// a cancel.
class FontPicker : public Element {
 public:
  FontPicker();
  ~FontPicker() override;

  void RefreshFonts();
  void SetSelectedFont(std::u16string family);
  void SetProjectFonts(std::vector<std::u16string> families, std::u16string heading);
  bool PollPreviews(Renderer& renderer);

  float HeadingOffsetBefore(int32_t row) const;
  float ContentHeight() const;
  int32_t RowAtPoint(Point point) const;
  void MoveHighlight(int32_t delta);
  void CommitHighlighted();

  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerWheel(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  bool OnChar(KeyEvent& e) override;
  bool AcceptsTextInput() const override { return true; }
  int32_t GetCursor(Point point, KeyMod mods) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void(const std::u16string&)> onPreview;
  std::function<void(const std::u16string&)> onChange;
  std::function<void()> onCancel;
  std::vector<std::u16string> systemFonts;
  std::vector<std::u16string> projectFonts;
  std::u16string projectHeading;
  std::vector<std::u16string> rows;
  std::u16string selectedFont;
  std::u16string filter;
  int32_t highlighted = -1;
  float scrollOffset = 0;
  uint64_t fontGeneration = 0;
  bool selectedMissing = false;
  size_t projectCount = 0;
  std::unique_ptr<FontPreviewCache> previews;

 private:
  float Unit() const;
  bool HasProjectBand() const;
  bool HasSystemBand() const;
  void RebuildRows();
  void ScrollHighlightedIntoView();
  void Repaint() { Invalidate(kDirtyPaint); }
};

}  // namespace crl::ui
