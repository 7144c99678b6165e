#include "ui/views/color/tone_curve.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/colors/color.h"
#include "ui/core/virtual_keys.h"
#include "ui/render/cursor_kind.h"
#include "ui/render/renderer.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/common/view_size.h"

namespace crl::ui {
namespace {

constexpr double kPointLevels[5] = {0, 0.25, 0.5, 0.75, 1};

double SmoothStep(double t) { return (3 - 2 * t) * t * t; }

ToneCurveValues Clamped(ToneCurveValues v) {
  v.contrast = std::clamp(v.contrast, -99.0, 99.0);
  v.pivot = std::clamp(v.pivot, 5.0, 95.0);
  v.fade = std::clamp(v.fade, 0.0, 100.0);
  v.shadows = std::clamp(v.shadows, -100.0, 100.0);
  v.highlights = std::clamp(v.highlights, -100.0, 100.0);
  v.shoulderStart = std::clamp(v.shoulderStart, 10.0, 100.0);
  v.shoulder = std::clamp(v.shoulder, 0.0, 100.0);
  return v;
}

}  // namespace

ToneCurve::ToneCurve() { focusable = true; }

ToneCurve::~ToneCurve() = default;

void ToneCurve::SetValues(const ToneCurveValues& values) {
  const ToneCurveValues clamped = Clamped(values);
  if (clamped == values_) return;
  values_ = clamped;
  Invalidate(kDirtyPaint);
}

double ToneCurve::Evaluate(double x) const {
  const ToneCurveValues& v = values_;
  const double k = std::clamp(v.contrast, -99.0, 99.0);
  const double p = std::clamp(v.pivot / 100, 0.0, 1.0);
  double y = (100 + k) / (100 - k) * (x - p) + p;
  const double f = std::clamp(v.fade, 0.0, 100.0) / 100;
  y = (0.72 * y + 0.16) * f + (1 - f) * y;
  const double a = std::clamp((y - 0.15) / 0.4, 0.0, 1.0);
  const double b = std::clamp((y - 0.45) / 0.45, 0.0, 1.0);
  double o = y + v.shadows / 100 * (1 - SmoothStep(a)) * 0.25 + v.highlights / 100 * SmoothStep(b) * 0.25;
  const double m = std::clamp(v.shoulder, 0.0, 100.0) / 100;
  if (m > 0) {
    const double r = std::clamp(v.shoulderStart / 100, 0.0, 1.0);
    const double t = std::max(o - r, 0.0);
    const double q = std::max(1 - r, 0.001);
    o = (o - t) + (1 - m) * t + m * q * (1 - std::exp(-t / q));
  }
  return std::clamp(o, 0.0, 1.0);
}

Rect ToneCurve::PlotRect() const {
  const float s = UiScale();
  return {bounds.x + 12 * s, bounds.y + 12 * s, std::max(bounds.width - 24 * s, 40 * s),
          std::max(bounds.height - 24 * s, 40 * s)};
}

Point ToneCurve::PlotPoint(double x) const {
  const Rect plot = PlotRect();
  return {plot.x + static_cast<float>(x) * plot.width,
          plot.y + plot.height - static_cast<float>(Evaluate(x)) * plot.height};
}

int32_t ToneCurve::NearestPoint(Point point) const {
  int32_t nearest = 0;
  float best = 0;
  for (int32_t i = 0; i < 5; ++i) {
    const Point p = PlotPoint(kPointLevels[i]);
    const float d = (p.x - point.x) * (p.x - point.x) + (p.y - point.y) * (p.y - point.y);
    if (i == 0 || d < best) {
      nearest = i;
      best = d;
    }
  }
  return nearest;
}

void ToneCurve::AdjustPoint(int32_t index, double delta, bool final) {
  selected_ = std::clamp(index, 0, 4);
  ToneCurveValues& v = values_;
  switch (selected_) {
    case 0:
      v.fade = std::clamp(v.fade + 60 * delta, 0.0, 100.0);
      break;
    case 1:
      v.shadows = std::clamp(v.shadows + 80 * delta, -100.0, 100.0);
      break;
    case 2:
      v.contrast = std::clamp(v.contrast + 80 * delta, -99.0, 99.0);
      break;
    case 3:
      v.highlights = std::clamp(v.highlights + 80 * delta, -100.0, 100.0);
      break;
    default:
      // Raising the last point eases the compression of the highlights.
      v.shoulder = std::clamp(v.shoulder - 60 * delta, 0.0, 100.0);
      break;
  }
  Invalidate(kDirtyPaint);
  if (!onChange_) return;
  const std::shared_ptr<Element> keepAlive = weak_from_this().lock();
  auto callback = onChange_;
  callback(values_, final);
}

void ToneCurve::DragTo(Point point, bool final) {
  const Rect plot = PlotRect();
  if (!(plot.height > 0)) return;
  // The whole drag counts from the press; upward is positive.
  values_ = pressValues_;
  AdjustPoint(selected_, (pressPoint_.y - point.y) / plot.height, final);
}

bool ToneCurve::OnPointerDown(PointerEvent& e) {
  if (e.button != 1 || !RectContains(PlotRect(), e.position)) return false;
  Focus();
  selected_ = NearestPoint(e.position);
  pressValues_ = values_;
  pressPoint_ = e.position;
  dragging_ = true;
  Invalidate(kDirtyPaint);
  return true;
}

bool ToneCurve::OnPointerMove(PointerEvent& e) {
  if (!dragging_) return false;
  DragTo(e.position, false);
  return true;
}

bool ToneCurve::OnPointerUp(PointerEvent& e) {
  if (!dragging_) return false;
  dragging_ = false;
  DragTo(e.position, true);
  return true;
}

bool ToneCurve::Cancel() {
  if (!dragging_) return false;
  values_ = pressValues_;
  dragging_ = false;
  Invalidate(kDirtyPaint);
  if (onChange_) {
    auto callback = onChange_;
    callback(values_, true);
  }
  return true;
}

bool ToneCurve::OnPointerCaptureLost() { return Cancel(); }

bool ToneCurve::OnDoubleClick(PointerEvent& e) {
  if (e.button != 1 || !RectContains(PlotRect(), e.position)) return false;
  if (onReset_) {
    auto callback = onReset_;
    callback();
  }
  return true;
}

bool ToneCurve::OnKeyDown(KeyEvent& e) {
  switch (e.key) {
    case vk::kBackspace:
    case vk::kDelete:
      if (onReset_) {
        auto callback = onReset_;
        callback();
      }
      return true;
    case vk::kEscape:
      return Cancel();
    case vk::kLeft:
    case vk::kRight:
      selected_ = std::clamp(selected_ + (e.key == vk::kLeft ? -1 : 1), 0, 4);
      Invalidate(kDirtyPaint);
      return true;
    case vk::kUp:
    case vk::kDown: {
      const double step = (e.modifiers & kModShift) ? 0.05 : 0.01;
      AdjustPoint(selected_, e.key == vk::kUp ? step : -step, true);
      return true;
    }
    default:
      return false;
  }
}

int32_t ToneCurve::GetCursor(Point point, KeyMod) {
  return RectContains(PlotRect(), point) ? kCursorResizeVertical : kCursorNone;
}

Size ToneCurve::OnMeasure(const SizeConstraints& c) {
  const float s = UiScale();
  return FitToConstraints({260 * s, 190 * s}, c);
}

void ToneCurve::OnPaint(Renderer& r) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const Rect plot = PlotRect();
  r.FillRoundedRect(plot, st.radiusSmall, st.inputFill);
  const Color grid = WithAlpha(st.border, 0.45f);
  for (const float g : {0.25f, 0.5f, 0.75f}) {
    const float x = plot.x + g * plot.width, y = plot.y + g * plot.height;
    r.DrawLine({x, plot.y}, {x, plot.y + plot.height}, grid, s);
    r.DrawLine({plot.x, y}, {plot.x + plot.width, y}, grid, s);
  }
  r.DrawLine({plot.x, plot.y + plot.height}, {plot.x + plot.width, plot.y}, WithAlpha(st.textSecondary, 0.55f), s);
  Point previous = PlotPoint(0);
  for (int i = 1; i <= 64; ++i) {
    const Point next = PlotPoint(i / 64.0);
    r.DrawLine(previous, next, st.accent, 2 * s);
    previous = next;
  }
  for (int32_t i = 0; i < 5; ++i) {
    const Point p = PlotPoint(kPointLevels[i]);
    const bool selected = i == selected_;
    const Rect dot{p.x - 5 * s, p.y - 5 * s, 10 * s, 10 * s};
    r.FillCircle(p, 5 * s, selected ? st.accent : st.surface);
    r.DrawRoundedRect(dot, 5 * s, selected ? st.textOnAccent : st.text, s);
  }
  r.DrawRoundedRect(plot, st.radiusSmall, HasFocus() ? st.focusRing : st.border, s);
}

}  // namespace crl::ui
