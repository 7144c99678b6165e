#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/basic/button.h"
#include "ui/core/containers.h"
#include "ui/core/scroll_viewer.h"
#include "ui/dialogs/empty_state.h"
#include "ui/text_editing/text_box.h"
#include "ui/views/gallery_surface/gallery_preview.h"
#include "ui/views/gallery/gallery_view.h"

namespace crl::ui {

// The preference for animated previews: 0 always, 1 on hover, 2 off.
enum GalleryPreviewMode : int32_t { kGalleryPreviewAlways = 0, kGalleryPreviewHover = 1, kGalleryPreviewOff = 2 };

// Set from the "livePreviews" setting at start-up and whenever the user changes it.
void SetGalleryPreviewPreference(int32_t mode);
// Off while the system asks for less motion; otherwise the preference, hover while unset.
int32_t CurrentGalleryPreviewMode();

struct GallerySurfaceOptions {
  bool showPreview = false;
  bool showSearch = true;
  bool showPauseButton = true;
  int32_t previewLayout = 0;  // 1 stacked, other values side by side
  float previewHeight = 214;
  float toolbarHeight = 32;
  GalleryMetrics metrics;
};

// The gallery catalogues embed: a toolbar with a search box and a play and pause button, an
// optional preview pane, an empty-state message and the gallery in a scroll viewer. It owns the
// preview clock: the host ticks it every frame, and it decides which tile plays, whether previews
// play at all, and asks for a repaint only when the preview's frame number changes.
class GallerySurface : public DockPanel {
 public:
  // [0] "Play previews", [1] "Pause previews", [2]-[4] tooltips while paused, playing and
  // suspended, [5] and [6] why previews are off (the preference, the system's reduced motion).
  using Texts = std::array<std::u16string, 7>;

  explicit GallerySurface(const GallerySurfaceOptions& options);
  ~GallerySurface() override;

  // One host frame; true when a new preview frame is due (the view and the pane repaint).
  bool Tick(double elapsedSeconds);
  void SetTexts(Texts texts);
  // Pausing and resuming restart the clock; suspending keeps it.
  void SetPaused(bool paused);
  void SetSuspended(bool suspended);
  void ResetClock();
  void SetPreviewFrameRate(double framesPerSecond);
  void SetTileAspect(float aspect);
  float TileAspect() const;
  void ShowEmptyState(std::u16string message, std::u16string detail);
  void HideEmptyState();
  // Between the search box and the pause button.
  void AddToolbarItem(std::shared_ptr<Element> item);
  void AddTopBar(std::shared_ptr<Element> bar);
  void AddBottomBar(std::shared_ptr<Element> bar);
  // Empties a search box that holds text; false when there was nothing to clear.
  bool ClearSearch();
  bool IsStill() const;
  bool IsPlaying() const;
  double Time() const { return time_; }
  bool Paused() const { return paused_; }
  int32_t Mode() const { return mode_; }

  bool OnKeyDown(KeyEvent& e) override;

  std::function<void(int32_t, double, bool)> onTick;
  std::shared_ptr<DockPanel> toolbar;
  std::shared_ptr<TextBox> searchBox;
  std::shared_ptr<Button> pauseButton;
  std::shared_ptr<GalleryPreview> preview;
  std::shared_ptr<ScrollViewer> scroll;
  std::shared_ptr<GalleryView> view;
  std::shared_ptr<EmptyState> emptyState;

 private:
  void SyncPreviewMode();
  void UpdateVisibility();
  void UpdatePauseButton();
  void PushClock();

  Texts texts_{u"Play previews", u"Pause previews", u"", u"", u"",
               u"Previews are off in Preferences.",
               u"Previews are off because this computer is set to reduce motion."};
  double time_ = 0;
  double framesPerSecond_ = 60;
  int32_t targetId_ = -1;
  int64_t lastFrame_ = -1;
  bool paused_ = false;
  bool suspended_ = false;
  bool emptyShown_ = false;
  int32_t mode_ = kGalleryPreviewHover;
};

}  // namespace crl::ui
