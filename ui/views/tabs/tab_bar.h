#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/core/element.h"

namespace crl::ui {

// One row of equally wide text tabs, exactly one of them selected. It owns no pages: the owner
// shows what belongs to the selected index when onSelectionChanged fires. Titles are fixed at
// construction and translated when drawn.
class TabBar : public Element {
 public:
  explicit TabBar(std::vector<std::u16string> titles);
  ~TabBar() override;

  // Ignored outside the tabs or for the selected one; otherwise notifies like a click.
  void SetSelectedIndex(int32_t index);
  int32_t SelectedIndex() const { return selected_; }
  int32_t HoverIndex() const { return hover_; }
  size_t TabCount() const { return titles_.size(); }
  // The tab under a window x, -1 for none; a point left of the content still counts as the
  // first tab's (the index is truncated towards zero).
  int32_t TabAtX(float x) const;
  Rect TabRect(int32_t index) const;

  // Tabs as accessibility items; the accessibility layer translates the names.
  std::u16string TabAccessibleName(int32_t index) const;
  bool IsTabSelected(int32_t index) const { return index == selected_; }
  void SelectTab(int32_t index) { SetSelectedIndex(index); }

  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void(int32_t)> onSelectionChanged;

 private:
  float TabWidth() const;

  std::vector<std::u16string> titles_;
  int32_t selected_ = 0;
  int32_t hover_ = -1;
};

}  // namespace crl::ui
