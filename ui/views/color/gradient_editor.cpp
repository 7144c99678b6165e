#include "ui/views/color/gradient_editor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include "ui/theme/ui_scale.h"
#include "ui/views/common/view_size.h"

namespace crl::ui {
namespace {

constexpr float kBand = 16;
constexpr float kMarkerReach = 9;
constexpr float kHandleReach = 6;

uint32_t PremultipliedPixel(const std::array<float, 4>& c) {
  auto clamp = [](float v) { return std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f); };
  const float a = clamp(c[3]);
  auto byte = [](float v) { return static_cast<uint32_t>(std::floor(v * 255 + 0.5f)); };
  return byte(a) << 24 | byte(a * clamp(c[0])) << 16 | byte(a * clamp(c[1])) << 8 | byte(a * clamp(c[2]));
}

}  // namespace

GradientEditor::GradientEditor() {
  focusable = true;
  RebuildPreview();
}

GradientEditor::~GradientEditor() = default;

size_t GradientEditor::StopCount(Lane lane) const {
  return lane == Lane::Color ? ramp_.colorStops.size() : ramp_.opacityStops.size();
}

double GradientEditor::StopPosition(Lane lane, int32_t index) const {
  const auto i = static_cast<size_t>(index);
  return lane == Lane::Color ? ramp_.colorStops[i].offset : ramp_.opacityStops[i].offset;
}

void GradientEditor::SetStopPosition(Lane lane, int32_t index, double position) {
  const auto i = static_cast<size_t>(index);
  (lane == Lane::Color ? ramp_.colorStops[i].offset : ramp_.opacityStops[i].offset) =
      std::clamp(position, 0.0, 100.0);
}

double& GradientEditor::Midpoint(Lane lane, int32_t index) {
  const auto i = static_cast<size_t>(index);
  return lane == Lane::Color ? ramp_.colorStops[i].midpoint : ramp_.opacityStops[i].midpoint;
}

Rect GradientEditor::StripRect() const {
  const float s = UiScale();
  return {bounds.x + 10 * s, bounds.y + 16 * s, std::max(bounds.width - 20 * s, 40 * s),
          std::max(bounds.height - 32 * s, 18 * s)};
}

float GradientEditor::BandTop(Lane lane) const {
  const Rect strip = StripRect();
  return lane == Lane::Opacity ? strip.y - kBand * UiScale() : strip.y + strip.height;
}

float GradientEditor::PositionToX(double position) const {
  const Rect strip = StripRect();
  return strip.x + static_cast<float>(std::clamp(position, 0.0, 100.0) / 100) * strip.width;
}

double GradientEditor::XToPosition(float x) const {
  const Rect strip = StripRect();
  if (!(strip.width > 0)) return 0;
  return std::clamp((x - strip.x) / static_cast<double>(strip.width) * 100, 0.0, 100.0);
}

std::vector<int32_t> GradientEditor::SortedStops(Lane lane) const {
  std::vector<int32_t> order(StopCount(lane));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return StopPosition(lane, a) < StopPosition(lane, b); });
  return order;
}

int32_t GradientEditor::NextInOrder(Lane lane, int32_t index) const {
  const std::vector<int32_t> order = SortedStops(lane);
  const auto it = std::find(order.begin(), order.end(), index);
  return it == order.end() || it + 1 == order.end() ? -1 : *(it + 1);
}

Point GradientEditor::MarkerCentre(Lane lane, int32_t index) const {
  return {PositionToX(StopPosition(lane, index)), BandTop(lane) + kBand / 2 * UiScale()};
}

bool GradientEditor::HandleCentre(Lane lane, int32_t index, Point& centre) const {
  const int32_t next = NextInOrder(lane, index);
  if (next < 0) return false;
  const double from = StopPosition(lane, index), to = StopPosition(lane, next);
  const double midpoint = lane == Lane::Color ? ramp_.colorStops[static_cast<size_t>(index)].midpoint
                                              : ramp_.opacityStops[static_cast<size_t>(index)].midpoint;
  centre = {PositionToX(from + (to - from) * midpoint / 100), BandTop(lane) + kBand / 2 * UiScale()};
  return true;
}

GradientEditor::Hit GradientEditor::HitTestStops(Point p) const {
  const float s = UiScale();
  Hit best;
  float bestDistance = 0;
  for (const Lane lane : {Lane::Color, Lane::Opacity}) {
    const float top = BandTop(lane);
    if (p.y < top - kMarkerReach * s || p.y > top + kBand * s + kMarkerReach * s) continue;
    for (size_t i = 0; i < StopCount(lane); ++i) {
      const float d = std::fabs(MarkerCentre(lane, static_cast<int32_t>(i)).x - p.x);
      if (d <= kMarkerReach * s && (best.kind == kNothing || d < bestDistance)) {
        best = {kStopMarker, lane, static_cast<int32_t>(i)};
        bestDistance = d;
      }
    }
  }
  if (best.kind != kNothing) return best;
  for (const Lane lane : {Lane::Color, Lane::Opacity}) {
    const float top = BandTop(lane);
    if (p.y < top || p.y > top + kBand * s) continue;
    for (size_t i = 0; i < StopCount(lane); ++i) {
      Point centre;
      if (!HandleCentre(lane, static_cast<int32_t>(i), centre)) continue;
      const float d = std::fabs(centre.x - p.x);
      if (d <= kHandleReach * s && (best.kind == kNothing || d < bestDistance)) {
        best = {kMidpoint, lane, static_cast<int32_t>(i)};
        bestDistance = d;
      }
    }
  }
  return best.kind != kNothing ? best : Hit{kNothing, Lane::Color, -1};
}

void GradientEditor::SetGradient(const color::GradientRamp& ramp) {
  if (ramp == ramp_) return;
  ramp_ = ramp;
  const auto count = static_cast<int32_t>(StopCount(selection_.lane));
  if (count == 0) {
    selection_.index = -1;
  } else if (selection_.index >= count) {
    selection_.index = count - 1;
  }
  RebuildPreview();
  Invalidate(kDirtyPaint);
}

void GradientEditor::SetSelection(Selection selection) {
  const auto count = static_cast<int32_t>(StopCount(selection.lane));
  if (count == 0) {
    selection.index = -1;
  } else {
    selection.index = std::clamp(selection.index, 0, count - 1);
  }
  if (selection == selection_) return;
  selection_ = selection;
  Invalidate(kDirtyPaint);
}

void GradientEditor::SelectStop(Lane lane, int32_t index) {
  const Selection before = selection_;
  SetSelection({lane, index});
  if (selection_ != before && onSelectionChange_) {
    auto callback = onSelectionChange_;
    callback(selection_);
  }
}

void GradientEditor::RequestAdd(Lane lane, double position) {
  if (StopCount(lane) >= kMostStops || !onAddStop_) return;
  auto callback = onAddStop_;
  callback(lane, position);
}

void GradientEditor::BeginDrag(int32_t mode, Lane lane, int32_t index, Point press) {
  drag_ = {mode, lane, index, press, mode == kStopMarker ? StopPosition(lane, index) : 0.0, false, false};
  dragStart_ = ramp_;
}

double GradientEditor::SnapPosition(double position) const {
  const Rect strip = StripRect();
  if (!(strip.width > 0)) return position;
  double threshold = 5 / static_cast<double>(strip.width) * 100;
  double result = position;
  auto consider = [&](double candidate) {
    const double distance = std::fabs(candidate - position);
    if (distance <= threshold) {
      threshold = distance;
      result = candidate;
    }
  };
  for (const double mark : {0.0, 25.0, 50.0, 75.0, 100.0}) consider(mark);
  for (const Lane lane : {Lane::Color, Lane::Opacity}) {
    for (size_t i = 0; i < StopCount(lane); ++i) {
      if (lane == drag_.lane && static_cast<int32_t>(i) == drag_.index) continue;
      consider(StopPosition(lane, static_cast<int32_t>(i)));
    }
  }
  return result;
}

void GradientEditor::RebuildPreview() {
  preview_.resize(256);
  for (size_t i = 0; i < 256; ++i) preview_[i] = PremultipliedPixel(ramp_.ColorAtF(static_cast<double>(i) / 255));
  ++previewGeneration_;
}

void GradientEditor::NotifyChanged(bool final) {
  RebuildPreview();
  Invalidate(kDirtyPaint);
  if (!onChange_) return;
  const std::shared_ptr<Element> keepAlive = weak_from_this().lock();
  auto callback = onChange_;
  callback(ramp_, final);
}

bool GradientEditor::CancelDrag() {
  if (drag_.mode == kNothing) return false;
  ramp_ = dragStart_;
  drag_ = {};
  NotifyChanged(true);
  return true;
}

Size GradientEditor::OnMeasure(const SizeConstraints& c) {
  const float s = UiScale();
  return FitToConstraints({280 * s, 72 * s}, c);
}

}  // namespace crl::ui
