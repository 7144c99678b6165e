#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/element.h"
#include "ui/geometry/geometry.h"

namespace crl::ui {

// The painted menu bar of a top-level window: one row of menu titles between the painted caption
// and the content. It shows the translated titles, tracks hover and press on them, takes the
// keyboard focus when Alt is pressed and released alone or F10 is pressed, opens a menu by its
// mnemonic, and runs the open menu through the window's tracked menu session, which moves the
// open title itself while the pointer or Left and Right walk between menus. The chosen command
// runs after every menu window has closed.
class MenuBar : public Element {
 public:
  struct Title {
    std::u16string text;  // translated, marks taken out
    Rect rect;            // window units, from the last arrangement
  };

  MenuBar();
  ~MenuBar() override;

  // The callback always replaces the old one; menus equal to the installed ones change nothing
  // else. An open menu beyond a shorter list closes.
  void SetMenus(std::vector<MenuSpec> menus, std::function<void(int32_t)> onCommand);
  const std::vector<MenuSpec>& Menus() const { return menus_; }

  // Runs menu `index` modally (a menu opened by keyboard starts with its first row lit); false
  // only for an index outside the menus.
  bool Open(int32_t index, bool byPointer);
  // Ends the open or pressed state and gives the remembered focus back.
  void Close();
  // Remembers the focused element (when nothing is remembered yet) and takes the focus.
  void FocusBar();
  // Alt+character: the marked mnemonic of a translated title, else its first letter or digit.
  bool OpenByMnemonic(char16_t character);

  int32_t TitleAt(Point point) const;
  void SetHotIndex(int32_t index);
  void SetOpenIndex(int32_t index);
  // An index within the menus and the titles whose menu has rows.
  bool IsValidBarMenu(int32_t index) const;
  const std::vector<Title>& Titles() const { return titles_; }
  int32_t OpenIndex() const { return openIndex_; }
  int32_t HotIndex() const { return hotIndex_; }
  int32_t PressedIndex() const { return pressedIndex_; }
  bool PressToggle() const { return pressToggle_; }
  bool FocusRemembered() const { return focusSaved_; }

  uint64_t AccessibleItemCount() const override { return titles_.size(); }
  std::u16string AccessibleItemName(uint64_t index) const override;
  bool IsAccessibleItemNameLiteral(uint64_t) const override { return true; }
  Rect AccessibleItemRect(uint64_t index) const override;
  bool IsAccessibleItemSelected(uint64_t index) const override;
  void InvokeAccessibleItem(uint64_t index) override;
  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnKeyDown(KeyEvent& e) override;
  void OnBlur() override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

 private:
  void RebuildTitles();
  void RebuildTitlesIfStale();
  // The reset that follows a session and Close: nothing open or pressed, focus given back.
  void EndOpenState();

  std::vector<MenuSpec> menus_;
  std::vector<Title> titles_;
  std::function<void(int32_t)> onCommand_;
  int32_t openIndex_ = -1;
  int32_t hotIndex_ = -1;
  bool pressToggle_ = false;
  int32_t pressedIndex_ = -1;
  // Held weakly: the session ticks every window and may rebuild the element that had the focus.
  std::weak_ptr<Element> savedFocus_;
  bool savedFocusWasNone_ = false;
  bool focusSaved_ = false;
  uint64_t titlesRevision_ = 0;
};

}  // namespace crl::ui
