#include "ui/views/strip/document_strip.h"

#include <algorithm>
#include <memory>

#include "ui/text/text_engine.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/common/view_size.h"

namespace crl::ui {
namespace {

constexpr float kOverflowWidth = 28;
constexpr float kNarrowest = 72;
constexpr float kWidest = 200;
constexpr float kNoLimit = 1e8f;

}  // namespace

DocumentStrip::DocumentStrip() {
  SetAutomationId(u"DocumentStrip");
  accessibleName = u"Open documents";
  focusable = true;
  backgroundToken = style_token::background;
  Invalidate(kDirtyPaint);
}

DocumentStrip::~DocumentStrip() = default;

float DocumentStrip::ButtonSize() const {
  return std::max(24 * UiScale(), CurrentStyle().rowHeight);
}

size_t DocumentStrip::PinnedCount() const {
  size_t pinned = 0;
  while (pinned < entries_.size() && entries_[pinned].kind == 1) ++pinned;
  return pinned;
}

int32_t DocumentStrip::IndexOf(uint64_t id) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].id == id) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t DocumentStrip::ActiveIndex() const { return activeId_ == 0 ? -1 : IndexOf(activeId_); }

float DocumentStrip::NaturalWidth(const Entry& e) const {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  float width = 2 * kSpacing * s;
  if (e.playing) width += ButtonSize() + st.spaceXS;
  if (e.unsaved) width += 2 * st.spaceS;
  width += MeasureTextCached(e.title, st.fontSize, false, 1e6f, kTextInterface, true, false).width;
  if (e.closable) width += ButtonSize();
  return std::clamp(width, kNarrowest * s, kWidest * s);
}

float DocumentStrip::AnimatedWidth(size_t index) const {
  const Entry& e = entries_[index];
  const auto it = widths_.find(e.id);
  return it != widths_.end() ? it->second.current : NaturalWidth(e);
}

void DocumentStrip::RevealFromStart(int32_t index) {
  const auto pinned = static_cast<int32_t>(PinnedCount());
  if (index >= pinned && static_cast<size_t>(index - pinned) < firstVisible_) {
    firstVisible_ = static_cast<size_t>(index - pinned);
  }
}

void DocumentStrip::OnArrange(const Rect& c) {
  layout_.clear();
  overflowShown_ = false;
  overflowRect_ = {};
  if (!(c.width > 0) || entries_.empty()) return;
  const float s = UiScale();
  const size_t pinned = PinnedCount();
  float pinnedWidth = 0, rest = 0;
  for (size_t i = 0; i < entries_.size(); ++i) (i < pinned ? pinnedWidth : rest) += NaturalWidth(entries_[i]);
  float available = std::max(c.width - pinnedWidth, 0.0f);
  const size_t others = entries_.size() - pinned;
  const bool overflow = rest > available && others > 0;
  if (overflow) available = std::max(available - kOverflowWidth * s, 0.0f);
  if (others < firstVisible_) firstVisible_ = 0;
  // The playing document stays in view before the active one.
  int32_t mustShow = ActiveIndex();
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].playing) {
      if (entries_[i].kind != 1) mustShow = static_cast<int32_t>(i);
      break;
    }
  }
  RevealFromStart(mustShow);
  auto countShown = [&] {
    size_t n = 0;
    float sum = 0;
    for (size_t i = pinned + firstVisible_; i < entries_.size(); ++i) {
      sum += AnimatedWidth(i);
      if (n > 0 && sum > available) break;
      ++n;
    }
    if (pinned + firstVisible_ >= entries_.size()) n = overflow ? 1 : 0;
    return n;
  };
  size_t shown = countShown();
  if (mustShow >= static_cast<int32_t>(pinned) &&
      static_cast<size_t>(mustShow) - pinned >= firstVisible_ + shown) {
    firstVisible_ = static_cast<size_t>(mustShow) - pinned - shown + 1;
  }
  const float button = ButtonSize();
  float x = c.x;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Slot slot;
    slot.entry = i;
    const bool placed = i < pinned || !overflow ||
                        (i - pinned >= firstVisible_ && i - pinned < firstVisible_ + shown);
    if (!placed) {
      slot.hidden = true;
      layout_.push_back(slot);
      continue;
    }
    const float w = AnimatedWidth(i);
    slot.tab = {x, c.y, w, c.height};
    const float middle = c.y + (c.height - button) / 2;
    if (entries_[i].closable) slot.close = {x + w - button, middle, button, button};
    if (entries_[i].playing) slot.stop = {x + CurrentStyle().spaceXS, middle, button, button};
    x += w;
    layout_.push_back(slot);
  }
  if (overflow) {
    overflowShown_ = true;
    overflowRect_ = {c.x + c.width - kOverflowWidth * s, c.y, kOverflowWidth * s, c.height};
  }
}

Size DocumentStrip::OnMeasure(const SizeConstraints& c) {
  const float s = UiScale();
  const float width = c.maxWidth < kNoLimit ? c.maxWidth : kWidest * s;
  const float height = 2 * kSpacing * s + CurrentStyle().fontSize;
  return FitToConstraints({width, height}, c);
}

void DocumentStrip::SetEntries(std::vector<Entry> entries) {
  if (entries == entries_) return;
  if (pendingRemoval_ != 0) {
    if (auto it = widths_.find(pendingRemoval_); it != widths_.end()) it->second.Snap(0);
    pendingRemoval_ = 0;
  }
  std::vector<uint64_t> oldIds;
  for (const Entry& e : entries_) oldIds.push_back(e.id);
  std::stable_partition(entries.begin(), entries.end(), [](const Entry& e) { return e.kind == 1; });
  entries_ = std::move(entries);
  std::vector<uint64_t> newIds;
  for (const Entry& e : entries_) newIds.push_back(e.id);
  const bool appendedOne = newIds.size() == oldIds.size() + 1 &&
                           std::equal(oldIds.begin(), oldIds.end(), newIds.begin());
  widths_.clear();
  const float duration = CurrentStyle().motionNormal;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (widths_.count(e.id)) continue;
    MotionValue& width = widths_[e.id];
    width.SetDuration(duration);
    if (appendedOne && i + 1 == entries_.size()) {
      width.Snap(0);
      width.SetTarget(NaturalWidth(e));
      if (width.running) StartAnimating();
    } else {
      width.Snap(NaturalWidth(e));
    }
  }
  if (IndexOf(activeId_) < 0) activeId_ = entries_.empty() ? 0 : entries_.front().id;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].playing) {
      if (entries_[i].kind != 1) RevealFromStart(static_cast<int32_t>(i));
      break;
    }
  }
  ClearInteraction();
  Invalidate(kDirtyAll);
}

void DocumentStrip::ClearInteraction() {
  hoverIndex_ = -1;
  pressedPart_ = kNone;
  pressedId_ = 0;
  pressedHot_ = false;
  pressedButton_ = 0;
  tabPress_ = false;
  pressedIndex_ = -1;
  reordering_ = false;
  dropIndex_ = -1;
  pressed = false;
}

void DocumentStrip::Activate(uint64_t id) {
  ElementWindow* w = Window();
  ActivateWith(id, w ? w->FocusedElement() : nullptr);
}

void DocumentStrip::ActivateWith(uint64_t id, Element* focused) {
  if (id == activeId_ || (id != 0 && IndexOf(id) < 0)) return;
  const std::shared_ptr<Element> keepAlive = weak_from_this().lock();
  if (onActiveChanging) {
    auto callback = onActiveChanging;
    callback(activeId_, id, focused);
  }
  activeId_ = id;
  RevealFromStart(IndexOf(id));
  Invalidate(kDirtyAll);
  if (id != 0 && onActivated) {
    auto callback = onActivated;
    callback(id);
  }
}

void DocumentStrip::SelectEntry(int32_t index) {
  if (index >= 0 && static_cast<size_t>(index) < entries_.size()) Activate(entries_[static_cast<size_t>(index)].id);
}

bool DocumentStrip::Close(uint64_t id) {
  const int32_t index = IndexOf(id);
  if (index < 0 || !entries_[static_cast<size_t>(index)].closable) return false;
  if (onCloseRequested) {
    auto ask = onCloseRequested;
    if (!ask(id)) return false;
  }
  pendingRemoval_ = id;
  MotionValue& width = widths_[id];
  width.SetDuration(CurrentStyle().motionFast);
  width.SetTarget(0);
  if (MotionEnabled() && width.running) {
    StartAnimating();
  } else {
    width.Snap(0);
    FinishRemoval();
  }
  Invalidate(kDirtyAll);
  return true;
}

void DocumentStrip::FinishRemoval() {
  const int32_t index = IndexOf(pendingRemoval_);
  const uint64_t removed = pendingRemoval_;
  pendingRemoval_ = 0;
  if (index < 0) return;
  entries_.erase(entries_.begin() + index);
  widths_.erase(removed);
  if (removed == activeId_) {
    const auto next = std::min(static_cast<size_t>(index), entries_.size() - (entries_.empty() ? 0 : 1));
    activeId_ = entries_.empty() ? 0 : entries_[next].id;
    if (activeId_ != 0 && onActivated) {
      auto callback = onActivated;
      callback(activeId_);
    }
  }
  Invalidate(kDirtyAll);
}

bool DocumentStrip::Advance(double seconds) {
  bool running = false, changed = false;
  for (auto& [id, width] : widths_) {
    const float before = width.current;
    running = width.Advance(seconds) || running;
    changed = changed || width.current != before;
  }
  if (changed) Invalidate(kDirtyArrange | kDirtyPaint);
  if (pendingRemoval_ != 0) {
    const auto it = widths_.find(pendingRemoval_);
    if (it == widths_.end() || !it->second.running) FinishRemoval();
  }
  return running;
}

std::u16string DocumentStrip::EntryAccessibleName(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return {};
  const Entry& e = entries_[static_cast<size_t>(index)];
  std::u16string name = e.title;
  auto add = [&name](const char16_t* part) {
    if (!name.empty()) name += u", ";
    name += part;
  };
  if (e.unsaved) add(u"unsaved");
  if (e.playing) add(u"playing, Stop playback available");
  return name;
}

Rect DocumentStrip::EntryRect(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= layout_.size()) return {};
  const Slot& slot = layout_[static_cast<size_t>(index)];
  return slot.hidden ? overflowRect_ : slot.tab;
}

}  // namespace crl::ui
