#include <string>

#include "app/context/editor_context.h"

namespace rhv::app {
namespace {

constexpr std::size_t kFrameCountMaxDigits = 6;

}  // namespace

bool EditorContext::HandleFrameCountKey(std::int32_t key) {
  char16_t digit = 0;
  if (key >= 48 && key <= 57) digit = static_cast<char16_t>(u'0' + (key - 48));
  if (key >= 96 && key <= 105) digit = static_cast<char16_t>(u'0' + (key - 96));
  if (digit != 0) {
    if (!frameCountActive_) {
      frameCountActive_ = true;
      frameCountNegative_ = false;
      frameCountDigits_.clear();
    }
    // A leading zero adds nothing to the count, so it is never kept.
    if (!(digit == u'0' && frameCountDigits_.empty()) &&
        frameCountDigits_.size() < kFrameCountMaxDigits) {
      frameCountDigits_.push_back(digit);
    }
    ShowFrameCount();
    return true;
  }
  if (!frameCountActive_) return false;
  switch (key) {
    case 37:   // Left arrow
    case 109:  // keypad minus
    case 189:  // minus
      frameCountNegative_ = true;
      ShowFrameCount();
      return true;
    case 39:   // Right arrow
    case 107:  // keypad plus
    case 187:  // equals and plus
      frameCountNegative_ = false;
      ShowFrameCount();
      return true;
    case 8:  // Backspace
      if (!frameCountDigits_.empty()) frameCountDigits_.pop_back();
      if (!frameCountDigits_.empty()) {
        ShowFrameCount();
        return true;
      }
      CancelFrameEntry();
      return true;
    default:
      return false;
  }
}

std::int32_t EditorContext::TypedFrameCount() const {
  if (!frameCountActive_ || frameCountDigits_.empty()) return 0;
  std::int32_t value = 0;
  for (const char16_t c : frameCountDigits_) value = value * 10 + (c - u'0');
  return frameCountNegative_ ? -value : value;
}

std::u16string EditorContext::FrameCountLabel() const {
  if (!frameCountActive_) return {};
  std::u16string label = trimMonitor_.active ? u"Trim " : u"Move ";
  label += frameCountNegative_ ? u'-' : u'+';
  label += frameCountDigits_.empty() ? std::u16string(u"0") : frameCountDigits_;
  const std::int32_t count = TypedFrameCount();
  label += (count == 1 || count == -1) ? u" frame" : u" frames";
  return label;
}

void EditorContext::ShowFrameCount() {
  SetStatus(FrameCountLabel() + u". Enter applies it, Esc cancels.");
  RaiseEvent(Event::TimelineViewChanged);
}

void EditorContext::EndFrameCount() {
  frameCountActive_ = false;
  frameCountNegative_ = false;
  frameCountDigits_.clear();
}

bool EditorContext::CancelFrameEntry() {
  if (!frameCountActive_) return false;
  EndFrameCount();
  SetStatus(u"Canceled");
  RaiseEvent(Event::TimelineViewChanged);
  return true;
}

bool EditorContext::CommitFrameEntry() {
  // Trimming by a typed count needs keyboard trim mode, which has no trim step yet: the count
  // stays for Escape rather than being applied as a move.
  if (!frameCountActive_ || trimMonitor_.active) return false;
  const std::int32_t count = TypedFrameCount();
  EndFrameCount();
  RaiseEvent(Event::TimelineViewChanged);
  if (count == 0) {
    SetStatus(u"Canceled");
    return true;
  }
  return NudgeSelection(count);
}

}  // namespace rhv::app
