#pragma once

#include <string>
#include <vector>

#include "ui/core/element.h"
#include "ui/render/recording_renderer.h"

namespace crl::ui::testing {

// The window side of an element tree, recording what the elements ask of it.
class FakeWindow : public ElementWindow {
 public:
  void SetRoot(std::shared_ptr<Element> root) {
    root_ = std::move(root);
    if (root_) root_->AttachToWindow(this);
  }
  void RequestRepaint(Element* source) override {
    ++repaints;
    sources.push_back(source);
  }
  void ForgetElement(const Element* e) override {
    if (focused == e) focused = nullptr;
    if (hovered == e) hovered = nullptr;
    if (captured == e) captured = nullptr;
  }
  Element* FocusedElement() const override { return focused; }
  void SetFocus(Element* e) override {
    if (e == focused) return;
    if (focused) focused->SetFocused(false);
    focused = e && e->focusable ? e : nullptr;
    if (focused) focused->SetFocused(true);
  }
  bool FocusVisible() const override { return focusVisible; }
  bool ContainsElement(const Element* e) const override { return root_ && root_->IsInSameTree(e); }
  std::shared_ptr<Element> RootElement() const override { return root_; }
  Renderer* GetRenderer() override { return &renderer; }
  void Announce(std::u16string_view text) override { announced.emplace_back(text); }
  void SetMenuChecked(int32_t, bool) override {}
  void SetMenuEnabled(int32_t, bool) override {}
  void ShowContextMenu(Point, std::vector<MenuItem> rows, std::function<void(int32_t)> chosen,
                       bool, Rect, std::function<void()> dismissed) override {
    menuRows = std::move(rows);
    menuChosen = std::move(chosen);
    menuDismissed = std::move(dismissed);
  }
  void BeginDrag(DragPayload payload, DragPainter) override { drags.push_back(std::move(payload)); }

  int repaints = 0;
  std::vector<Element*> sources;
  Element* focused = nullptr;
  Element* hovered = nullptr;
  Element* captured = nullptr;
  bool focusVisible = false;
  RecordingRenderer renderer;
  std::vector<std::u16string> announced;
  std::vector<MenuItem> menuRows;
  std::function<void(int32_t)> menuChosen;
  std::function<void()> menuDismissed;
  std::vector<DragPayload> drags;

 private:
  std::shared_ptr<Element> root_;
};

// An element with a fixed measured size.
class Box : public Element {
 public:
  explicit Box(Size size = {}) : size_(size) {}
  Size OnMeasure(const SizeConstraints&) override { return size_; }
  Size size_;
};

}  // namespace crl::ui::testing
