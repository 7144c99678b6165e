#include "ui/caption/menu_bar.h"

#include <algorithm>
#include <utility>

#include "platform/language/translate.h"
#include "platform/text/char_class.h"
#include "ui/chrome/chrome_registry.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

constexpr int32_t kVkReturn = 0x0D;
constexpr int32_t kVkEscape = 0x1B;
constexpr int32_t kVkSpace = 0x20;
constexpr int32_t kVkEnd = 0x23;
constexpr int32_t kVkHome = 0x24;
constexpr int32_t kVkLeft = 0x25;
constexpr int32_t kVkUp = 0x26;
constexpr int32_t kVkRight = 0x27;
constexpr int32_t kVkDown = 0x28;

bool IsLetterOrDigitKey(int32_t key) {
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
}

MenuTitleText ShownTitle(const MenuSpec& spec) {
  return ParseMenuTitle(platform::Translate(spec.title));
}

}  // namespace

MenuTitleText ParseMenuTitle(std::u16string_view title) {
  MenuTitleText out;
  out.text.reserve(title.size());
  for (size_t i = 0; i < title.size(); ++i) {
    if (title[i] != u'&') {
      out.text.push_back(title[i]);
      continue;
    }
    if (i + 1 >= title.size()) break;  // a trailing "&" marks nothing
    if (title[i + 1] != u'&' && out.mnemonicIndex < 0) {
      out.mnemonicIndex = static_cast<int32_t>(out.text.size());
    }
    out.text.push_back(title[++i]);
  }
  return out;
}

char16_t MenuTitleMnemonic(std::u16string_view title) {
  const MenuTitleText parsed = ParseMenuTitle(title);
  if (parsed.mnemonicIndex >= 0) {
    return platform::UpperCaseUnit(parsed.text[static_cast<size_t>(parsed.mnemonicIndex)]);
  }
  for (const char16_t unit : parsed.text) {
    if (platform::IsLetterOrDigitUnit(unit)) return platform::UpperCaseUnit(unit);
  }
  return 0;
}

MenuBar::MenuBar() {
  accessibleName = u"Menu bar";
  // The bar takes the focus only in keyboard mode: a press on a title must leave the editor's
  // focus where it is, and Tab never stops here.
  tabStop = false;
}

void MenuBar::SetMenus(std::vector<MenuSpec> menus, std::function<void(int32_t)> onCommand) {
  menus_ = std::move(menus);
  onCommand_ = std::move(onCommand);
  const int32_t count = static_cast<int32_t>(menus_.size());
  if (highlighted_ >= count) highlighted_ = count > 0 ? count - 1 : -1;
  if (hot_ >= count) hot_ = -1;
  Invalidate(kDirtyMeasure | kDirtyPaint);
}

void MenuBar::EnterKeyboardMode() {
  ElementWindow* w = Window();
  if (!w || menus_.empty()) return;
  if (!keyboardMode_) {
    Element* current = w->FocusedElement();
    rememberedFocus_ =
        current && current != this ? current->weak_from_this() : std::weak_ptr<Element>();
  }
  keyboardMode_ = true;
  focusable = true;
  if (highlighted_ < 0) highlighted_ = 0;
  w->SetFocus(this);
  if (!focused) {
    // A disabled or hidden bar cannot hold the keys.
    DropKeyboardState();
    return;
  }
  Invalidate(kDirtyPaint);
}

void MenuBar::LeaveKeyboardMode() {
  const bool hadFocus = focused;
  const std::shared_ptr<Element> back = rememberedFocus_.lock();
  DropKeyboardState();
  ElementWindow* w = Window();
  if (!w || !hadFocus) return;
  w->SetFocus(back && w->ContainsElement(back.get()) ? back.get() : nullptr);
}

void MenuBar::DropKeyboardState() {
  const bool changed = keyboardMode_ || highlighted_ >= 0;
  keyboardMode_ = false;
  focusable = false;
  rememberedFocus_.reset();
  highlighted_ = -1;
  if (changed) Invalidate(kDirtyPaint);
}

void MenuBar::OnBlur() {
  // The focus went elsewhere (Tab, a click in the content): keyboard mode ends where it is.
  if (keyboardMode_ && open_ < 0) DropKeyboardState();
}

bool MenuBar::Mnemonic(int32_t virtualKey) {
  if (!IsLetterOrDigitKey(virtualKey)) return false;
  for (size_t i = 0; i < menus_.size(); ++i) {
    if (MenuTitleMnemonic(platform::Translate(menus_[i].title)) ==
        static_cast<char16_t>(virtualKey)) {
      OpenMenu(static_cast<int32_t>(i), true);
      return true;
    }
  }
  return false;
}

void MenuBar::SetHighlighted(int32_t index) {
  if (index == highlighted_) return;
  highlighted_ = index;
  Invalidate(kDirtyPaint);
}

void MenuBar::OpenMenu(int32_t index, bool fromKeyboard) {
  ElementWindow* w = Window();
  if (!w || open_ >= 0 || index < 0 || index >= static_cast<int32_t>(menus_.size())) return;
  // The session is modal: the window may drop this bar (new menus, full screen) before it ends.
  const std::shared_ptr<Element> keepAlive = shared_from_this();
  chosenCommand_ = 0;
  int32_t result = kMenuSessionClosed;
  int32_t current = index;
  for (;;) {
    open_ = current;
    SetHighlighted(current);
    Invalidate(kDirtyPaint);
    result = w->ShowMenuBarMenu(*this, current, fromKeyboard);
    const int32_t count = static_cast<int32_t>(menus_.size());
    if (Window() != w || count == 0) break;
    if (result == kMenuSessionPrevious) {
      current = (std::min(current, count - 1) + count - 1) % count;
    } else if (result == kMenuSessionNext) {
      current = (std::min(current, count - 1) + 1) % count;
    } else {
      break;
    }
    // A neighbour reached with the arrows opens as a keyboard menu, first row selected.
    fromKeyboard = true;
  }
  open_ = -1;
  const int32_t command = result == kMenuSessionChosen ? chosenCommand_ : 0;
  chosenCommand_ = 0;
  if (command != 0 || !fromKeyboard || Window() != w) {
    LeaveKeyboardMode();
    SetHighlighted(-1);
  } else {
    // Closing a keyboard menu without a choice goes back to its title on the bar.
    EnterKeyboardMode();
    if (keyboardMode_) SetHighlighted(std::min(current, static_cast<int32_t>(menus_.size()) - 1));
  }
  Invalidate(kDirtyPaint);
  // The command runs last: it may replace the menus or close the window.
  if (command != 0 && onCommand_) {
    auto run = onCommand_;
    run(command);
  }
}

std::vector<Rect> MenuBar::TitleRects() const {
  std::vector<Rect> rects;
  rects.reserve(menus_.size());
  const Style& s = CurrentStyle();
  Renderer* r = RendererOf();
  float x = bounds.x;
  for (const MenuSpec& spec : menus_) {
    float width = 0;
    if (r) {
      const std::u16string text = ShownTitle(spec).text;
      width = r->MeasureText(text, s.fontSize, false, 0, 0, false, true).width + 2 * s.spaceM;
    }
    rects.push_back({x, bounds.y, width, bounds.height});
    x += width;
  }
  return rects;
}

int32_t MenuBar::TitleAt(Point point) const {
  const std::vector<Rect> rects = TitleRects();
  for (size_t i = 0; i < rects.size(); ++i) {
    if (RectContains(rects[i], point)) return static_cast<int32_t>(i);
  }
  return -1;
}

bool MenuBar::OnPointerMove(PointerEvent& e) {
  const int32_t hot = TitleAt(e.position);
  if (hot != hot_) {
    hot_ = hot;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool MenuBar::OnPointerLeave(PointerEvent&) {
  if (hot_ >= 0) {
    hot_ = -1;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool MenuBar::OnPointerDown(PointerEvent& e) {
  if (e.button != 1) return false;
  const int32_t index = TitleAt(e.position);
  if (index < 0) return false;
  OpenMenu(index, false);
  return true;
}

bool MenuBar::OnKeyDown(KeyEvent& e) {
  if (!keyboardMode_ || menus_.empty()) return false;
  const int32_t count = static_cast<int32_t>(menus_.size());
  const int32_t at = std::clamp(highlighted_, 0, count - 1);
  switch (e.key) {
    case kVkLeft:
      SetHighlighted((at + count - 1) % count);
      return true;
    case kVkRight:
      SetHighlighted((at + 1) % count);
      return true;
    case kVkHome:
      SetHighlighted(0);
      return true;
    case kVkEnd:
      SetHighlighted(count - 1);
      return true;
    case kVkDown:
    case kVkUp:
    case kVkReturn:
    case kVkSpace:
      OpenMenu(at, true);
      return true;
    case kVkEscape:
      LeaveKeyboardMode();
      return true;
    default:
      break;
  }
  if (e.modifiers & kModCtrl) return false;
  // A letter that opens nothing is still the bar's: it must not reach the editor's shortcuts.
  return Mnemonic(e.key) || IsLetterOrDigitKey(e.key);
}

Size MenuBar::OnMeasure(const SizeConstraints& c) {
  const Style& s = CurrentStyle();
  const float row = s.menuBarHeight > 0 ? s.menuBarHeight : s.barHeight;
  return {std::max(c.maxWidth < 1e8f ? c.maxWidth : 0.0f, c.minWidth),
          std::max(std::min(c.maxHeight, row), c.minHeight)};
}

void MenuBar::OnPaint(Renderer& r) {
  const Style& s = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  ChromeSurface back;
  back.bounds = bounds;
  back.fill = s.menuSurface;
  painter.PaintSurface(r, kChromeSurfacePart, back);
  const std::vector<Rect> rects = TitleRects();
  for (size_t i = 0; i < menus_.size(); ++i) {
    const Rect& box = rects[i];
    if (!(box.width > 0) || !(box.height > 0)) continue;
    const auto index = static_cast<int32_t>(i);
    const bool selected = index == open_ || (keyboardMode_ && index == highlighted_);
    ChromeSurface item;
    item.bounds = box;
    item.state = (selected ? kChromeSelected : 0) | (index == hot_ ? kChromeHovered : 0);
    item.fill = selected ? s.selectionFill : s.hoverFill;
    if (selected || index == hot_) painter.PaintSurface(r, kChromeMenuBarItem, item);
    const MenuTitleText title = ShownTitle(menus_[i]);
    const Color ink = selected ? s.textOnSelection : s.text;
    r.DrawText(title.text, box, ink, s.fontSize, false, 1, 1, false, 0, false, true);
    if (!keyboardMode_ || title.mnemonicIndex < 0) continue;
    // The mnemonic is underlined only while the keyboard drives the bar, as desktops do.
    const auto at = static_cast<size_t>(title.mnemonicIndex);
    const Size whole = r.MeasureText(title.text, s.fontSize, false, 0, 0, false, true);
    const float before = r.MeasureText(std::u16string_view(title.text).substr(0, at), s.fontSize,
                                       false, 0, 0, false, true)
                             .width;
    const float glyph = r.MeasureText(std::u16string_view(title.text).substr(at, 1), s.fontSize,
                                      false, 0, 0, false, true)
                            .width;
    const float left = box.x + (box.width - whole.width) / 2 + before;
    const float baseline = box.y + (box.height + whole.height) / 2 - 1;
    r.FillRect({left, baseline, glyph, 1}, ink);
  }
}

std::u16string MenuBar::AccessibleItemName(uint64_t index) const {
  return index < menus_.size() ? ShownTitle(menus_[index]).text : std::u16string();
}

Rect MenuBar::AccessibleItemRect(uint64_t index) const {
  const std::vector<Rect> rects = TitleRects();
  return index < rects.size() ? rects[index] : Rect{};
}

void MenuBar::InvokeAccessibleItem(uint64_t index) {
  if (index < menus_.size()) OpenMenu(static_cast<int32_t>(index), true);
}

}  // namespace crl::ui
