#include "ui/views/gallery_surface/gallery_surface.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/core/virtual_keys.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/common/search_text.h"

namespace crl::ui {
namespace {

int32_t gGalleryPreviewPreference = -1;

constexpr const char* kGalleryPlayIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"white\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<polygon points=\"6,3 20,12 6,21\"/></svg>";
constexpr const char* kGalleryPauseIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"white\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<rect x=\"6\" y=\"4\" width=\"4\" height=\"16\" rx=\"1\"/>"
    "<rect x=\"14\" y=\"4\" width=\"4\" height=\"16\" rx=\"1\"/></svg>";

void SetMargins(Element& e, float left, float top, float right, float bottom) {
  e.margin[0] = left;
  e.margin[1] = top;
  e.margin[2] = right;
  e.margin[3] = bottom;
}

}  // namespace

void SetGalleryPreviewPreference(int32_t mode) { gGalleryPreviewPreference = mode; }

int32_t CurrentGalleryPreviewMode() {
  if (!AnimationsEnabled()) return kGalleryPreviewOff;
  return gGalleryPreviewPreference >= 0 ? gGalleryPreviewPreference : kGalleryPreviewHover;
}

GallerySurface::GallerySurface(const GallerySurfaceOptions& options)
    : toolbar(std::make_shared<DockPanel>()),
      scroll(std::make_shared<ScrollViewer>()),
      view(std::make_shared<GalleryView>()),
      emptyState(std::make_shared<EmptyState>()) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  mode_ = CurrentGalleryPreviewMode();
  automationId = u"GallerySurface";
  toolbar->automationId = u"GalleryToolbar";
  toolbar->SetPreferredSize({0, options.toolbarHeight * s});
  AddChild(toolbar);
  SetDock(toolbar.get(), 1);
  if (options.showPauseButton) {
    pauseButton = std::make_shared<Button>();
    pauseButton->automationId = u"GalleryPause";
    pauseButton->SetPreferredSize({st.controlHeight + st.spaceM, st.controlHeight});
    SetMargins(*pauseButton, st.spaceXS, st.spaceS, st.spaceS, st.spaceXS);
    pauseButton->onClick = [this] { SetPaused(!paused_); };
    toolbar->AddChild(pauseButton);
    toolbar->SetDock(pauseButton.get(), 2);
  }
  if (options.showSearch) {
    searchBox = std::make_shared<TextBox>();
    searchBox->automationId = u"GallerySearch";
    searchBox->icon = kSearchIconSvg;
    SetMargins(*searchBox, st.spaceS, st.spaceS, st.spaceXS, st.spaceXS);
    searchBox->onChange = [this](const std::u16string& text) { view->SetSearchText(text); };
    searchBox->onEscape = [this] { return ClearSearch(); };
    toolbar->AddChild(searchBox);
    toolbar->SetDock(searchBox.get(), 4);
  }
  if (options.showPreview) {
    preview = std::make_shared<GalleryPreview>();
    preview->SetLayoutKind(options.previewLayout);
    preview->SetPreferredSize({0, options.previewHeight * s});
    AddChild(preview);
    SetDock(preview.get(), 1);
  }
  emptyState->automationId = u"GalleryEmptyState";
  emptyState->visible = false;
  AddChild(emptyState);
  SetDock(emptyState.get(), 4);
  view->SetMetrics(options.metrics);
  SyncPreviewMode();
  scroll->automationId = u"GalleryScroll";
  scroll->SetContent(view);
  AddChild(scroll);
  SetDock(scroll.get(), 4);
  if (preview) {
    preview->dragProvider = [this](int32_t id) {
      return view->dragProvider ? view->dragProvider(id) : GalleryDrag{};
    };
    preview->onActivate = [this](int32_t id) {
      if (view->onActivate) view->onActivate(id);
    };
  }
  UpdatePauseButton();
}

// The children may be held past the surface; their callbacks must not reach it then.
GallerySurface::~GallerySurface() {
  if (pauseButton) pauseButton->onClick = nullptr;
  if (searchBox) {
    searchBox->onChange = nullptr;
    searchBox->onEscape = nullptr;
  }
  if (preview) {
    preview->dragProvider = nullptr;
    preview->onActivate = nullptr;
  }
}

void GallerySurface::PushClock() {
  const bool still = !IsPlaying();
  view->time = time_;
  view->still = still;
  if (preview) preview->SetClock(time_, still);
}

void GallerySurface::SyncPreviewMode() {
  const int32_t mode = CurrentGalleryPreviewMode();
  const int32_t all = mode == kGalleryPreviewAlways ? 1 : 0;
  if (mode == mode_ && view->animateAll == all) return;
  mode_ = mode;
  view->animateAll = all;
  PushClock();
  UpdatePauseButton();
}

void GallerySurface::UpdateVisibility() {
  emptyState->SetVisible(emptyShown_);
  scroll->SetVisible(!emptyShown_);
  if (preview) preview->SetVisible(!emptyShown_ && !view->VisibleIds().empty());
}

bool GallerySurface::IsStill() const {
  return paused_ || suspended_ || mode_ == kGalleryPreviewOff || !IsVisibleInTree();
}

bool GallerySurface::IsPlaying() const {
  if (IsStill()) return false;
  if (view->animateAll == 1) return !view->VisibleIds().empty();
  return view->PointerTargetId() >= 0;
}

bool GallerySurface::Tick(double elapsedSeconds) {
  SyncPreviewMode();
  UpdateVisibility();
  const int32_t target = view->PreviewTargetId();
  if (target != targetId_) {
    targetId_ = target;
    // A newly looked-at tile starts its preview from the beginning, unless every tile plays.
    if (view->animateAll == 0) ResetClock();
  }
  const bool playing = IsPlaying();
  bool due = false;
  if (playing) {
    time_ += std::max(elapsedSeconds, 0.0);
    const auto frame = static_cast<int64_t>(time_ * framesPerSecond_);
    if (frame != lastFrame_) {
      lastFrame_ = frame;
      due = true;
    }
  }
  view->time = time_;
  view->still = !playing;
  if (preview) {
    preview->SetItem(view->FindItem(target));
    preview->SetClock(time_, !playing);
  }
  if (due) {
    view->Invalidate(kDirtyPaint);
    if (preview) preview->Invalidate(kDirtyPaint);
  }
  if (onTick) {
    auto callback = onTick;
    callback(target, time_, playing);
  }
  UpdatePauseButton();
  return due;
}

void GallerySurface::SetTexts(Texts texts) {
  texts_ = std::move(texts);
  UpdatePauseButton();
}

void GallerySurface::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  ResetClock();
  PushClock();
  UpdatePauseButton();
  view->Invalidate(kDirtyPaint);
  if (preview) preview->Invalidate(kDirtyPaint);
}

void GallerySurface::SetSuspended(bool suspended) {
  if (suspended == suspended_) return;
  suspended_ = suspended;
  PushClock();
  UpdatePauseButton();
  view->Invalidate(kDirtyPaint);
}

void GallerySurface::ResetClock() {
  time_ = 0;
  lastFrame_ = -1;
}

void GallerySurface::SetPreviewFrameRate(double framesPerSecond) {
  framesPerSecond_ = framesPerSecond > 0 ? framesPerSecond : 60;
}

void GallerySurface::SetTileAspect(float aspect) {
  view->SetTileAspect(aspect);
  if (preview && preview->Aspect() != aspect) preview->SetAspect(aspect);
}

float GallerySurface::TileAspect() const { return view->Aspect(); }

void GallerySurface::ShowEmptyState(std::u16string message, std::u16string detail) {
  emptyState->SetText(std::move(message), std::move(detail));
  emptyShown_ = true;
  emptyState->SetVisible(true);
  scroll->SetVisible(false);
  if (preview) preview->SetVisible(false);
}

void GallerySurface::HideEmptyState() {
  if (!emptyShown_) return;
  emptyShown_ = false;
  emptyState->SetVisible(false);
  scroll->SetVisible(true);
  if (preview) preview->SetVisible(!view->VisibleIds().empty());
}

void GallerySurface::AddToolbarItem(std::shared_ptr<Element> item) {
  Element* raw = item.get();
  const auto& children = toolbar->Children();
  const auto at = searchBox ? std::find(children.begin(), children.end(), searchBox) : children.end();
  toolbar->InsertChild(static_cast<size_t>(at - children.begin()), std::move(item));
  toolbar->SetDock(raw, 2);
}

void GallerySurface::AddTopBar(std::shared_ptr<Element> bar) {
  Element* raw = bar.get();
  const auto& children = Children();
  const auto at = std::find(children.begin(), children.end(), emptyState);
  InsertChild(static_cast<size_t>(at - children.begin()), std::move(bar));
  SetDock(raw, 1);
}

void GallerySurface::AddBottomBar(std::shared_ptr<Element> bar) {
  Element* raw = bar.get();
  const auto& children = Children();
  const auto at = std::find(children.begin(), children.end(), emptyState);
  InsertChild(static_cast<size_t>(at - children.begin()), std::move(bar));
  SetDock(raw, 3);
}

bool GallerySurface::ClearSearch() {
  if (!searchBox || searchBox->Text().empty()) return false;
  searchBox->SetText({});
  return true;
}

bool GallerySurface::OnKeyDown(KeyEvent& e) {
  return e.key == vk::kEscape && e.modifiers == 0 && ClearSearch();
}

void GallerySurface::UpdatePauseButton() {
  if (!pauseButton) return;
  const bool off = mode_ == kGalleryPreviewOff;
  const std::u16string& reason = !AnimationsEnabled() && !texts_[6].empty() ? texts_[6] : texts_[5];
  if (pauseButton->enabled != !off || (off && pauseButton->disabledTooltip != reason)) {
    pauseButton->SetEnabled(!off, reason);
  }
  const bool showPlay = paused_ && !off;
  const char* icon = showPlay ? kGalleryPlayIcon : kGalleryPauseIcon;
  if (pauseButton->iconSvg != icon) pauseButton->SetIconSvg(icon);
  pauseButton->SetChecked(showPlay);
  pauseButton->accessibleName = showPlay ? texts_[0] : texts_[1];
  const std::u16string& tooltip = off && !reason.empty() ? reason
                                  : paused_              ? texts_[2]
                                  : suspended_           ? texts_[4]
                                                         : texts_[3];
  if (pauseButton->tooltipText != tooltip) pauseButton->SetTooltip(tooltip);
}

}  // namespace crl::ui
