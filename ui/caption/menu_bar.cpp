#include "ui/caption/menu_bar.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/language/translate.h"
#include "platform/language/ui_language.h"
#include "platform/text/char_class.h"
#include "ui/core/virtual_keys.h"
#include "ui/menus/rows/menu_item_text.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/decorations.h"
#include "ui/theme/style.h"
#include "ui/theme/theme_presets.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/common/view_text.h"

namespace crl::ui {
namespace {

// The key of a title: its marked mnemonic, else its first letter or digit, lower-cased.
char16_t TitleKey(std::u16string_view translated) {
  if (const char16_t marked = MenuMnemonic(translated)) return marked;
  for (const char16_t unit : MenuDisplayText(translated)) {
    if (platform::IsLetterOrDigitUnit(unit)) return platform::LowerCaseUnit(unit);
  }
  return 0;
}

float BarHeight() {
  const Style& s = CurrentStyle();
  return s.menuBarHeight > 0 ? s.menuBarHeight : s.barHeight;
}

}  // namespace

MenuBar::MenuBar() {
  accessibleName = u"Menu bar";
  focusable = true;
  // Tab never stops here: the bar takes the focus through Alt and F10 only.
  tabStop = false;
}

MenuBar::~MenuBar() = default;

void MenuBar::SetMenus(std::vector<MenuSpec> menus, std::function<void(int32_t)> onCommand) {
  onCommand_ = std::move(onCommand);
  const bool same = menus.size() == menus_.size() &&
                    std::equal(menus.begin(), menus.end(), menus_.begin(),
                               [](const MenuSpec& a, const MenuSpec& b) {
                                 return a.title == b.title && a.rows == b.rows;
                               });
  if (same) return;
  bool titlesChanged = menus.size() != menus_.size();
  for (size_t i = 0; !titlesChanged && i < menus.size(); ++i) {
    titlesChanged = menus[i].title != menus_[i].title;
  }
  menus_ = std::move(menus);
  if (openIndex_ >= static_cast<int32_t>(menus_.size())) Close();
  if (titlesChanged) {
    RebuildTitles();
    Invalidate(kDirtyMeasure);
  }
}

void MenuBar::RebuildTitles() {
  titles_.clear();
  for (const MenuSpec& spec : menus_) {
    titles_.push_back({MenuDisplayText(platform::Translate(spec.title)), Rect{}});
  }
  titlesRevision_ = platform::LanguageRevision();
}

void MenuBar::RebuildTitlesIfStale() {
  if (titles_.size() != menus_.size() || titlesRevision_ != platform::LanguageRevision()) {
    RebuildTitles();
  }
}

bool MenuBar::IsValidBarMenu(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < menus_.size() &&
         static_cast<size_t>(index) < titles_.size() &&
         !menus_[static_cast<size_t>(index)].rows.empty();
}

bool MenuBar::Open(int32_t index, bool byPointer) {
  if (index < 0 || static_cast<size_t>(index) >= menus_.size()) return false;
  // The session ticks every window: the owner may drop this bar before it returns.
  const std::shared_ptr<Element> keepAlive = shared_from_this();
  ElementWindow* w = Window();
  if (!focusSaved_) {
    Element* current = w ? w->FocusedElement() : nullptr;
    savedFocus_ = current ? current->weak_from_this() : std::weak_ptr<Element>();
    savedFocusWasNone_ = current == nullptr;
    focusSaved_ = true;
  }
  if (openIndex_ != index) {
    openIndex_ = index;
    Invalidate(kDirtyPaint);
  }
  if (!w) return true;
  const int32_t chosen = w->ShowMenuBarMenu(*this, index, !byPointer);
  if (openIndex_ >= 0 || pressToggle_ || pressedIndex_ >= 0 || focusSaved_) EndOpenState();
  if (chosen != 0 && onCommand_) {
    auto command = onCommand_;
    command(chosen);
  }
  return true;
}

void MenuBar::Close() {
  if (openIndex_ < 0 && !pressToggle_ && pressedIndex_ < 0 && !focusSaved_) return;
  EndOpenState();
}

void MenuBar::EndOpenState() {
  openIndex_ = -1;
  pressToggle_ = false;
  pressedIndex_ = -1;
  Invalidate(kDirtyPaint);
  if (!focusSaved_) return;
  const std::shared_ptr<Element> back = savedFocus_.lock();
  const bool wasNone = savedFocusWasNone_;
  savedFocus_.reset();
  savedFocusWasNone_ = false;
  focusSaved_ = false;
  ElementWindow* w = Window();
  if (!w) return;
  // An element that left the window (or was destroyed) does not get the focus back, and the bar
  // does not keep it either: no menu is open, so it would hold the keys to no purpose.
  if (back && w->ContainsElement(back.get())) {
    w->SetFocus(back.get());
  } else if (wasNone || w->FocusedElement() == this) {
    w->SetFocus(nullptr);
  }
}

void MenuBar::FocusBar() {
  ElementWindow* w = Window();
  if (!w) return;
  if (!focusSaved_) {
    Element* current = w->FocusedElement();
    savedFocus_ = current ? current->weak_from_this() : std::weak_ptr<Element>();
    savedFocusWasNone_ = current == nullptr;
    focusSaved_ = true;
  }
  w->SetFocus(this);
}

bool MenuBar::OpenByMnemonic(char16_t character) {
  const char16_t wanted = platform::LowerCaseUnit(character);
  for (size_t i = 0; i < menus_.size(); ++i) {
    if (wanted != 0 && TitleKey(platform::Translate(menus_[i].title)) == wanted) {
      return Open(static_cast<int32_t>(i), false);
    }
  }
  return false;
}

int32_t MenuBar::TitleAt(Point point) const {
  for (size_t i = 0; i < titles_.size(); ++i) {
    if (RectContains(titles_[i].rect, point)) return static_cast<int32_t>(i);
  }
  return -1;
}

void MenuBar::SetHotIndex(int32_t index) {
  if (index < -1 || index >= static_cast<int32_t>(titles_.size())) index = -1;
  if (index == hotIndex_) return;
  hotIndex_ = index;
  Invalidate(kDirtyPaint);
}

void MenuBar::SetOpenIndex(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= menus_.size() || index == openIndex_) return;
  openIndex_ = index;
  Invalidate(kDirtyPaint);
}

std::u16string MenuBar::AccessibleItemName(uint64_t index) const {
  return index < titles_.size() ? titles_[index].text : std::u16string();
}

Rect MenuBar::AccessibleItemRect(uint64_t index) const {
  return index < titles_.size() ? titles_[index].rect : Rect{};
}

bool MenuBar::IsAccessibleItemSelected(uint64_t index) const {
  return static_cast<int64_t>(index) == openIndex_;
}

void MenuBar::InvokeAccessibleItem(uint64_t index) {
  if (index < menus_.size()) Open(static_cast<int32_t>(index), false);
}

bool MenuBar::OnPointerDown(PointerEvent& e) {
  if (e.button != 1) return false;
  const int32_t title = TitleAt(e.position);
  if (title < 0) return false;
  SetHotIndex(title);
  pressToggle_ = true;
  if (openIndex_ < 0) {
    pressedIndex_ = -1;
    const std::shared_ptr<Element> keepAlive = shared_from_this();
    const bool opened = Open(title, true);
    if (Window()) {
      pressToggle_ = false;
      pressedIndex_ = -1;
    }
    return opened;
  }
  pressedIndex_ = title;
  SetOpenIndex(title);
  return true;
}

bool MenuBar::OnPointerMove(PointerEvent& e) {
  const int32_t title = TitleAt(e.position);
  const bool changed = title != hotIndex_;
  SetHotIndex(title);
  if (openIndex_ >= 0 && title >= 0 && title != openIndex_) {
    SetOpenIndex(title);
    pressedIndex_ = -1;
    return true;
  }
  return changed;
}

bool MenuBar::OnPointerUp(PointerEvent& e) {
  if (e.button != 1 || !pressToggle_) return false;
  const int32_t title = TitleAt(e.position);
  if (title >= 0 && title == pressedIndex_ && title == openIndex_) Close();
  pressToggle_ = false;
  pressedIndex_ = -1;
  return true;
}

bool MenuBar::OnPointerLeave(PointerEvent&) {
  pressedIndex_ = -1;
  if (hotIndex_ < 0) return false;
  hotIndex_ = -1;
  Invalidate(kDirtyPaint);
  return true;
}

bool MenuBar::OnPointerCaptureLost() {
  if (!pressToggle_ && openIndex_ < 0) return false;
  pressToggle_ = false;
  pressedIndex_ = -1;
  Close();
  return true;
}

bool MenuBar::OnKeyDown(KeyEvent& e) {
  if (menus_.empty()) return false;
  const auto n = static_cast<int32_t>(menus_.size());
  switch (e.key) {
    case vk::kReturn:
    case vk::kSpace:
    case vk::kDown:
      Open(std::max(openIndex_, 0), false);
      return true;
    case vk::kEscape:
      if (openIndex_ < 0 && !focusSaved_) return false;
      Close();
      return true;
    case vk::kHome:
      Open(0, false);
      return true;
    case vk::kEnd:
      Open(n - 1, false);
      return true;
    case vk::kLeft:
      Open(openIndex_ <= 0 ? n - 1 : openIndex_ - 1, false);
      return true;
    case vk::kRight:
      Open(openIndex_ < 0 || openIndex_ + 1 >= n ? 0 : openIndex_ + 1, false);
      return true;
    default:
      return false;
  }
}

void MenuBar::OnBlur() {
  if (openIndex_ >= 0) return;
  savedFocus_.reset();
  savedFocusWasNone_ = false;
  focusSaved_ = false;
}

Size MenuBar::OnMeasure(const SizeConstraints& c) {
  RebuildTitlesIfStale();
  const Style& s = CurrentStyle();
  float width = 0;
  for (const Title& t : titles_) {
    width += MeasureViewText(*this, t.text, s.fontSize, false, true).width +
             2 * s.spaceL * UiScale();
  }
  return {std::min(c.maxWidth, width), BarHeight()};
}

void MenuBar::OnArrange(const Rect& r) {
  RebuildTitlesIfStale();
  if (titles_.empty()) return;
  const Style& s = CurrentStyle();
  std::vector<float> widths;
  float sum = 0;
  for (const Title& t : titles_) {
    widths.push_back(MeasureViewText(*this, t.text, s.fontSize, false, true).width);
    sum += widths.back();
  }
  const auto n = static_cast<float>(titles_.size());
  // Titles pack from the left and give up their side padding evenly when the bar is too narrow.
  const float pad = std::min(s.spaceL * UiScale(), std::max((std::max(r.width, 0.0f) - sum) / (2 * n), 0.0f));
  float x = r.x;
  for (size_t i = 0; i < titles_.size(); ++i) {
    titles_[i].rect = {x, r.y, widths[i] + 2 * pad, r.height};
    x += titles_[i].rect.width;
  }
}

void MenuBar::OnPaint(Renderer& r) {
  const Style& s = CurrentStyle();
  // With a wallpaper the hosted root has painted it behind the bar already.
  if (!(DecorationActive() && !HighContrastActive())) r.FillRect(bounds, s.background);
  const float rule = std::max(std::round(s.borderWidth), 1.0f);
  r.FillRect({bounds.x, bounds.y + bounds.height - rule, bounds.width, rule}, s.border);
  ChromePainter& painter = CurrentChromePainter();
  for (size_t i = 0; i < titles_.size(); ++i) {
    const auto index = static_cast<int32_t>(i);
    const bool open = index == openIndex_;
    const bool hot = index == hotIndex_;
    ChromeSurface item;
    item.bounds = titles_[i].rect;
    item.state = static_cast<uint16_t>((open ? kChromeSelected : 0) | (hot ? kChromeHovered : 0));
    item.fill = open ? s.selectionFill : (hot ? s.hoverFill : Color{0, 0, 0, 0});
    painter.PaintSurface(r, kChromeMenuBarItem, item);
    r.DrawText(titles_[i].text, titles_[i].rect, open ? s.textOnSelection : s.text, s.fontSize,
               false, kAlignCentre, kAlignMiddle, true, kTextInterface, false, true);
  }
}

}  // namespace crl::ui
