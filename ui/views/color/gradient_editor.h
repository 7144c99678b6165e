#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "catalog/gradients/gradient_ramp.h"
#include "ui/core/element.h"

namespace crl::ui {

// Shapes a gradient: a preview strip over a checkerboard, opacity stops above it, colour stops
// below it and a midpoint diamond between each stop and the next in position order. Moving stops
// and midpoints it does itself and reports; adding, removing and recolouring stops it asks of
// its owner, who hands the new ramp back. Stops keep the owner's order; position order is
// worked out when needed.
class GradientEditor : public Element {
 public:
  enum class Lane : int32_t { Color = 0, Opacity = 1 };
  struct Selection {
    Lane lane = Lane::Color;
    int32_t index = -1;
    friend bool operator==(const Selection&, const Selection&) = default;
  };

  GradientEditor();
  ~GradientEditor() override;

  // No callback; a drag under way is left alone and the selection is kept within the lane.
  void SetGradient(const color::GradientRamp& ramp);
  const color::GradientRamp& Gradient() const { return ramp_; }
  void SetSelection(Selection selection);
  Selection Selected() const { return selection_; }
  void SetOnChange(std::function<void(const color::GradientRamp&, bool)> f) { onChange_ = std::move(f); }
  void SetOnAddStop(std::function<void(Lane, double)> f) { onAddStop_ = std::move(f); }
  void SetOnRemoveStop(std::function<void(Lane, int32_t)> f) { onRemoveStop_ = std::move(f); }
  void SetOnActivateStop(std::function<void(Lane, int32_t)> f) { onActivateStop_ = std::move(f); }
  void SetOnSelectionChange(std::function<void(Selection)> f) { onSelectionChange_ = std::move(f); }

  Rect StripRect() const;
  float PositionToX(double position) const;
  double XToPosition(float x) const;
  // The lane's stop indexes ordered by position, equal positions in stored order.
  std::vector<int32_t> SortedStops(Lane lane) const;
  int32_t NextInOrder(Lane lane, int32_t index) const;
  Point MarkerCentre(Lane lane, int32_t index) const;
  // The centre of a stop's midpoint diamond; false without a next stop.
  bool HandleCentre(Lane lane, int32_t index, Point& centre) const;
  const std::vector<uint32_t>& Preview() const { return preview_; }
  uint64_t PreviewGeneration() const { return previewGeneration_; }
  bool InRemoveZone() const { return drag_.removeZone; }

  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnDoubleClick(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  int32_t GetCursor(Point point, KeyMod modifiers) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

 private:
  // A lane never gains a seventeenth stop through the editor.
  static constexpr size_t kMostStops = 16;
  enum HitKind { kNothing = 0, kStopMarker = 1, kMidpoint = 2 };
  struct Hit {
    int32_t kind = kNothing;
    Lane lane = Lane::Color;
    int32_t index = -1;
    friend bool operator==(const Hit&, const Hit&) = default;
  };
  struct Drag {
    int32_t mode = kNothing;  // kStopMarker or kMidpoint while dragging
    Lane lane = Lane::Color;
    int32_t index = -1;
    Point press;
    double startPosition = 0;
    bool moved = false;
    bool removeZone = false;
  };

  size_t StopCount(Lane lane) const;
  double StopPosition(Lane lane, int32_t index) const;
  void SetStopPosition(Lane lane, int32_t index, double position);
  double& Midpoint(Lane lane, int32_t index);
  float BandTop(Lane lane) const;
  Hit HitTestStops(Point point) const;
  void SelectStop(Lane lane, int32_t index);
  void BeginDrag(int32_t mode, Lane lane, int32_t index, Point press);
  double SnapPosition(double position) const;
  void NotifyChanged(bool final);
  void RebuildPreview();
  bool CancelDrag();
  void RequestAdd(Lane lane, double position);
  void PaintLane(Renderer& renderer, Lane lane);

  color::GradientRamp ramp_;
  color::GradientRamp dragStart_;
  Selection selection_;
  Hit hover_;
  Drag drag_;
  std::vector<uint32_t> preview_;
  uint64_t previewGeneration_ = 0;
  std::function<void(const color::GradientRamp&, bool)> onChange_;
  std::function<void(Lane, double)> onAddStop_;
  std::function<void(Lane, int32_t)> onRemoveStop_;
  std::function<void(Lane, int32_t)> onActivateStop_;
  std::function<void(Selection)> onSelectionChange_;
};

}  // namespace crl::ui
