#include "ui/text_editing/caret_stops.h"

#include <algorithm>
#include <cmath>

#include "ui/text/text_engine.h"

namespace crl::ui {
namespace {

// One engine per thread for the editors' layouts: measuring never needs a renderer.
TextEngine& MeasuringEngine() {
  thread_local TextEngine engine;
  return engine;
}

}  // namespace

void CaretStops::Build(std::u16string_view text, float size, bool bold, TextKind kind) {
  text_.assign(text);
  size_ = size;
  bold_ = bold;
  kind_ = kind;
  ClusterAdvances advances;
  if (text.empty() || !MeasuringEngine().MeasureClusters(text, size, bold, kind, false, advances)) {
    stops_.assign(text.size() + 1, 0.0f);
    return;
  }
  BuildFromClusters(text.size(), advances.clusters);
}

void CaretStops::BuildFromClusters(size_t length,
                                   const std::vector<std::pair<float, uint32_t>>& clusters) {
  stops_.assign(length + 1, 0.0f);
  size_t unit = 0;
  float before = 0;
  for (const auto& [advance, unitsSoFar] : clusters) {
    const size_t end = std::min<size_t>(unitsSoFar, length);
    // Units inside a cluster keep the cluster's start; the stop after it is its end.
    for (; unit < end; ++unit) stops_[unit] = before;
    if (end > 0) stops_[end] = std::max(advance, before);
    before = std::max(advance, before);
    unit = std::max(unit, end);
  }
  for (size_t i = unit + 1; i <= length; ++i) stops_[i] = before;
  for (size_t i = 1; i <= length; ++i) stops_[i] = std::max(stops_[i], stops_[i - 1]);
}

bool CaretStops::Matches(std::u16string_view text, float size, bool bold, TextKind kind) const {
  return !stops_.empty() && size_ == size && bold_ == bold && kind_ == kind && text_ == text;
}

float CaretStops::Prefix(size_t index) const {
  if (stops_.empty()) return 0;
  return stops_[std::min(index, stops_.size() - 1)];
}

size_t CaretStops::Nearest(float x) const {
  if (stops_.size() <= 1) return 0;
  return NearestIn(x, 0, stops_.size() - 1);
}

size_t CaretStops::NearestIn(float x, size_t first, size_t last) const {
  if (stops_.empty()) return 0;
  last = std::min(last, stops_.size() - 1);
  first = std::min(first, last);
  // The first stop at or beyond x, then the nearer of it and the stop before.
  const auto begin = stops_.begin() + static_cast<std::ptrdiff_t>(first);
  const auto end = stops_.begin() + static_cast<std::ptrdiff_t>(last) + 1;
  auto it = std::lower_bound(begin, end, x);
  if (it == end) return last;
  size_t hi = static_cast<size_t>(it - stops_.begin());
  if (hi == first) return first;
  // Equal widths (units inside a cluster) answer the lowest index of the run.
  size_t lo = hi - 1;
  const float dLo = std::fabs(x - stops_[lo]);
  const float dHi = std::fabs(stops_[hi] - x);
  size_t pick = dLo <= dHi ? lo : hi;
  while (pick > first && stops_[pick - 1] == stops_[pick]) --pick;
  return pick;
}

}  // namespace crl::ui
