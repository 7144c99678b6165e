#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/element.h"
#include "ui/geometry/geometry.h"

namespace crl::ui {

// How one menu of a menu bar ended: closed without a choice, a command chosen (handed to the menu
// bar with `MenuBar::ChooseCommand`), or the neighbouring menu asked for by Left or Right.
inline constexpr int32_t kMenuSessionClosed = 0;
inline constexpr int32_t kMenuSessionChosen = 1;
inline constexpr int32_t kMenuSessionPrevious = 2;
inline constexpr int32_t kMenuSessionNext = 3;

// A title with its mnemonic marks taken out: the text shown, and the index in it of the mnemonic
// character (the one after a single "&"; -1 when none is marked). "&&" shows one "&".
struct MenuTitleText {
  std::u16string text;
  int32_t mnemonicIndex = -1;
};
MenuTitleText ParseMenuTitle(std::u16string_view title);
// The key that opens a menu of this title: the marked character, else the first letter or digit,
// upper-cased (0 when the title has neither).
char16_t MenuTitleMnemonic(std::u16string_view title);

// The painted menu bar of a window: a row of menu titles. A press on a title opens its menu; in
// keyboard mode (Alt or F10) the bar holds the focus, Left and Right move between titles, Down,
// Up, Enter and Space open the highlighted one, letters open a menu by its mnemonic (underlined
// while in keyboard mode) and Escape gives the focus back. Menus run through the window's menu
// sessions, which may step to the neighbouring menu; a chosen command reaches the callback after
// the menu has closed and keyboard mode has ended.
class MenuBar : public Element {
 public:
  MenuBar();

  void SetMenus(std::vector<MenuSpec> menus, std::function<void(int32_t)> onCommand);
  const std::vector<MenuSpec>& Menus() const { return menus_; }

  // Remembers the focused element (only when keyboard mode is not on yet) and takes the focus.
  void EnterKeyboardMode();
  // Clears the highlight and gives the focus back to the remembered element while the window
  // still holds it.
  void LeaveKeyboardMode();
  bool InKeyboardMode() const { return keyboardMode_; }
  // Opens the menu whose translated title has this key as its mnemonic; false when none has.
  bool Mnemonic(int32_t virtualKey);

  // Runs menus from `index` on, following Left and Right between them, until one closes or a
  // command is chosen.
  void OpenMenu(int32_t index, bool fromKeyboard);
  // The window's menu session hands over the chosen command here; it runs once the menu is shut.
  void ChooseCommand(int32_t commandId) { chosenCommand_ = commandId; }

  // Title rectangles in window units, one per menu (width 0 when the window cannot measure text).
  std::vector<Rect> TitleRects() const;
  int32_t TitleAt(Point point) const;
  int32_t HighlightedMenu() const { return highlighted_; }
  int32_t OpenMenuIndex() const { return open_; }
  int32_t HotMenu() const { return hot_; }

  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  void OnBlur() override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;
  uint64_t AccessibleItemCount() const override { return menus_.size(); }
  std::u16string AccessibleItemName(uint64_t index) const override;
  Rect AccessibleItemRect(uint64_t index) const override;
  bool IsAccessibleItemNameLiteral(uint64_t) const override { return true; }
  void InvokeAccessibleItem(uint64_t index) override;

 private:
  void SetHighlighted(int32_t index);
  // Ends keyboard mode without moving the focus (the focus has gone elsewhere already).
  void DropKeyboardState();

  std::vector<MenuSpec> menus_;
  std::function<void(int32_t)> onCommand_;
  bool keyboardMode_ = false;
  std::weak_ptr<Element> rememberedFocus_;
  int32_t highlighted_ = -1;
  int32_t open_ = -1;
  int32_t hot_ = -1;
  int32_t chosenCommand_ = 0;
};

}  // namespace crl::ui
