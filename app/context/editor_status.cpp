#include <cmath>
#include <utility>

#include "app/context/editor_context.h"

namespace rhv::app {

EditorContext::Subscription::Subscription(Subscription&& other) noexcept
    : context_(std::exchange(other.context_, nullptr)),
      alive_(std::move(other.alive_)),
      kind_(std::exchange(other.kind_, Event::None)),
      index_(std::exchange(other.index_, -1)),
      generation_(std::exchange(other.generation_, 0)) {
  other.alive_.reset();
}

EditorContext::Subscription& EditorContext::Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    Reset();
    context_ = std::exchange(other.context_, nullptr);
    alive_ = std::move(other.alive_);
    other.alive_.reset();
    kind_ = std::exchange(other.kind_, Event::None);
    index_ = std::exchange(other.index_, -1);
    generation_ = std::exchange(other.generation_, 0);
  }
  return *this;
}

void EditorContext::Subscription::Reset() {
  if (context_ != nullptr && kind_ != Event::None && index_ != -1 && generation_ != 0 &&
      !alive_.expired()) {
    context_->Unsubscribe(kind_, index_, generation_);
  }
  context_ = nullptr;
  alive_.reset();
  kind_ = Event::None;
  index_ = -1;
  generation_ = 0;
}

EditorContext::Subscription EditorContext::Subscribe(EditorEvent event,
                                                     std::function<void()> callback) {
  const auto kind = static_cast<std::int32_t>(event);
  Subscription subscription;
  if (kind < 0 || kind >= kEditorEventCount || !callback) return subscription;
  std::vector<ListenerSlot>& slots = listeners_[static_cast<std::size_t>(kind)];
  std::size_t index = 0;
  while (index < slots.size() && slots[index].callback) ++index;
  if (index == slots.size()) slots.push_back({});
  ListenerSlot& slot = slots[index];
  // A reused slot gets a new generation, so a stale token of its former listener misses it.
  if (++slot.generation == 0) slot.generation = 1;
  slot.callback = std::move(callback);
  subscription.context_ = this;
  subscription.alive_ = alive_;
  subscription.kind_ = event;
  subscription.index_ = static_cast<std::int32_t>(index);
  subscription.generation_ = slot.generation;
  return subscription;
}

void EditorContext::Unsubscribe(EditorEvent event, std::int32_t index, std::uint64_t generation) {
  const auto kind = static_cast<std::int32_t>(event);
  if (kind < 0 || kind >= kEditorEventCount || index < 0 || generation == 0) return;
  std::vector<ListenerSlot>& slots = listeners_[static_cast<std::size_t>(kind)];
  if (static_cast<std::size_t>(index) >= slots.size()) return;
  ListenerSlot& slot = slots[static_cast<std::size_t>(index)];
  if (slot.generation == generation) slot.callback = nullptr;
}

void EditorContext::RaiseEvent(EditorEvent event) {
  const auto kind = static_cast<std::int32_t>(event);
  if (kind < 0 || kind >= kEditorEventCount) return;
  std::vector<ListenerSlot>& slots = listeners_[static_cast<std::size_t>(kind)];
  // Who is called is decided before anyone is: listeners may change the list while called.
  std::vector<std::uint64_t> due(slots.size(), 0);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].callback) due[i] = slots[i].generation;
  }
  for (std::size_t i = 0; i < due.size(); ++i) {
    if (due[i] == 0 || i >= slots.size() || slots[i].generation != due[i] ||
        !slots[i].callback) {
      continue;
    }
    // A copy, so a listener that ends its own subscription finishes this call.
    const std::function<void()> callback = slots[i].callback;
    callback();
  }
}

void EditorContext::NotifySelectionChanged() {
  if (project::Sequence* sequence = project_.MutableSequence(project_->activeSequenceId)) {
    if ((*sequence)->selection != selectedClipIds_) {
      sequence->Detach().selection = selectedClipIds_;
    }
  }
  RaiseEvent(Event::SelectionChanged);
}

void EditorContext::PostStatus(std::u16string text, bool alert, bool localized) {
  const bool ready = text == u"Ready";
  if (!alert && !text.empty() && !ready) {
    status_.timed = true;
    status_.secondsLeft = StatusRecord::kTimedSeconds;
  } else {
    status_.timed = false;
    status_.secondsLeft = 0.0;
  }
  // Repeating the shown text only restarts its timer.
  if (!alert && text == status_.text && localized == status_.localized) return;
  if (!text.empty() && (alert || !ready)) {
    auto& history = status_.history;
    if (history.empty() || history.back().text != text || history.back().alert != alert) {
      history.push_back({text, alert});
      if (history.size() > StatusRecord::kHistoryLimit) {
        history.erase(history.begin(), history.end() - StatusRecord::kHistoryLimit);
      }
    }
    if (alert) status_.lastAlert = text;
  }
  if (text != status_.text || localized != status_.localized) {
    status_.text = std::move(text);
    status_.localized = localized;
    RaiseEvent(Event::StatusChanged);
  }
}

void EditorContext::SetProgressStatus(std::u16string text) {
  SetAlertStatus(std::move(text), false);
  status_.timed = false;
  status_.secondsLeft = 0.0;
}

void EditorContext::TickStatus(double elapsedSeconds) {
  if (!status_.timed || !(elapsedSeconds > 0.0) || !std::isfinite(elapsedSeconds)) return;
  status_.secondsLeft -= elapsedSeconds;
  if (status_.secondsLeft > 0.0) return;
  status_.timed = false;
  status_.secondsLeft = 0.0;
  if (status_.text == u"Ready") return;
  status_.text = u"Ready";
  RaiseEvent(Event::StatusChanged);
}

}  // namespace rhv::app
