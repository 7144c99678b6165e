#include "ui/window/headless_backend.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace crl::ui {

HeadlessWindow::HeadlessWindow(HeadlessBackend* backend, const NativeWindowOptions& o,
                               NativeEventSink sink, uint32_t id)
    : backend_(backend), sink_(std::move(sink)), id_(id) {
  placement_ = {o.positioned ? o.x : 0, o.positioned ? o.y : 0, std::max(o.pixelWidth, 1),
                std::max(o.pixelHeight, 1), false};
  title_ = o.title;
}

HeadlessWindow::~HeadlessWindow() {
  if (!backend_) return;
  std::lock_guard lock(backend_->mutex_);
  std::erase(backend_->windows_, this);
  std::erase_if(backend_->queue_, [this](const auto& e) { return e.first == id_; });
  if (backend_->activeId_ == id_) backend_->activeId_ = 0;
}

void HeadlessWindow::Inject(const NativeEvent& event) { backend_->Queue(id_, event); }

NativeSurface HeadlessWindow::Surface() const {
  NativeSurface s;
  s.kind = NativeSurface::Kind::kHeadless;
  s.window = id_;
  s.pixelWidth = static_cast<uint32_t>(std::max(placement_.width, 1));
  s.pixelHeight = static_cast<uint32_t>(std::max(placement_.height, 1));
  return s;
}

void HeadlessWindow::Show(bool activate, bool maximized) {
  visible_ = true;
  minimized_ = false;
  if (maximized && !placement_.maximized) {
    placement_.maximized = true;
    const Rect area = backend_->workArea;
    NativeEvent size;
    size.message = kMsgSize;
    size.width = static_cast<int32_t>(area.width);
    size.height = static_cast<int32_t>(area.height);
    Inject(size);
  }
  if (activate) Activate();
}

bool HeadlessWindow::IsForeground() const {
  return backend_->foreground && backend_->activeId_ == id_;
}

void HeadlessWindow::SetPlacement(const NativePlacement& p) {
  const bool resized = p.width != placement_.width || p.height != placement_.height;
  placement_ = p;
  if (resized) {
    NativeEvent size;
    size.message = kMsgSize;
    size.width = p.width;
    size.height = p.height;
    Inject(size);
  }
}

void HeadlessWindow::SetFullscreen(bool on) {
  if (on == fullscreen_) return;
  fullscreen_ = on;
  if (on) {
    savedPlacement_ = placement_;
    const Rect area = backend_->workArea;
    SetPlacement({static_cast<int32_t>(area.x), static_cast<int32_t>(area.y),
                  static_cast<int32_t>(area.width), static_cast<int32_t>(area.height), false});
  } else {
    SetPlacement(savedPlacement_);
  }
}

Size HeadlessWindow::ClientPixels() const {
  return {static_cast<float>(placement_.width), static_cast<float>(placement_.height)};
}

Point HeadlessWindow::ClientToScreen(Point c) const {
  return {c.x + static_cast<float>(placement_.x), c.y + static_cast<float>(placement_.y)};
}

Point HeadlessWindow::ScreenToClient(Point s) const {
  return {s.x - static_cast<float>(placement_.x), s.y - static_cast<float>(placement_.y)};
}

void HeadlessWindow::RequestClose() {
  NativeEvent close;
  close.message = kMsgClose;
  Inject(close);
}

void HeadlessWindow::Activate() {
  const uint32_t previous = backend_->activeId_;
  if (previous == id_) return;
  backend_->activeId_ = id_;
  if (HeadlessWindow* old = backend_->WindowById(previous)) {
    NativeEvent off;
    off.message = kMsgActivate;
    off.active = false;
    old->Inject(off);
  }
  NativeEvent on;
  on.message = kMsgActivate;
  on.active = true;
  Inject(on);
}

HeadlessBackend::HeadlessBackend() : eventFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

HeadlessBackend::~HeadlessBackend() {
  for (HeadlessWindow* w : windows_) w->backend_ = nullptr;
  if (eventFd_ >= 0) ::close(eventFd_);
}

std::unique_ptr<NativeWindow> HeadlessBackend::CreateNativeWindow(const NativeWindowOptions& o,
                                                                  NativeEventSink sink) {
  auto w = std::make_unique<HeadlessWindow>(this, o, std::move(sink), nextId_++);
  std::lock_guard lock(mutex_);
  windows_.push_back(w.get());
  return w;
}

void HeadlessBackend::Queue(uint32_t id, const NativeEvent& event) {
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(id, event);
  }
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(eventFd_, &one, sizeof one);
}

bool HeadlessBackend::HasPendingEvents() {
  std::lock_guard lock(mutex_);
  return !queue_.empty();
}

HeadlessWindow* HeadlessBackend::WindowById(uint32_t id) const {
  for (HeadlessWindow* w : windows_) {
    if (w->id_ == id) return w;
  }
  return nullptr;
}

HeadlessWindow* HeadlessBackend::ActiveWindow() const { return WindowById(activeId_); }

Rect HeadlessBackend::WorkAreaAt(Point screen) const {
  if (monitorWorkAreas.empty()) return workArea;
  // The nearest monitor: the one containing the point, else the one closest to it.
  const Rect* best = &monitorWorkAreas.front();
  float bestDistance = -1;
  for (const Rect& area : monitorWorkAreas) {
    const float dx = std::max({area.x - screen.x, 0.0f, screen.x - (area.x + area.width)});
    const float dy = std::max({area.y - screen.y, 0.0f, screen.y - (area.y + area.height)});
    const float distance = dx * dx + dy * dy;
    if (bestDistance < 0 || distance < bestDistance) {
      best = &area;
      bestDistance = distance;
    }
  }
  return *best;
}

uint32_t HeadlessBackend::OurWindowAt(Point screen) {
  // Later windows lie above earlier ones.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    const HeadlessWindow* w = *it;
    const NativePlacement& p = w->placement_;
    if (w->visible_ && screen.x >= p.x && screen.y >= p.y && screen.x < p.x + p.width &&
        screen.y < p.y + p.height) {
      return w->id_;
    }
  }
  return 0;
}

int HeadlessBackend::DispatchPending(int limit) {
  uint64_t drained;
  [[maybe_unused]] ssize_t n = ::read(eventFd_, &drained, sizeof drained);
  int delivered = 0;
  while (delivered < limit) {
    std::pair<uint32_t, NativeEvent> next;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) break;
      next = queue_.front();
      queue_.pop_front();
    }
    ++delivered;
    HeadlessWindow* w = WindowById(next.first);
    if (w && w->sink_) {
      if (next.second.message == kMsgSize) {
        w->placement_.width = next.second.width;
        w->placement_.height = next.second.height;
      }
      w->sink_(next.second);
    }
  }
  return delivered;
}

}  // namespace crl::ui
