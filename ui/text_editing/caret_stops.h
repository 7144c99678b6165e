#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/render/renderer.h"

namespace crl::ui {

// The x of every caret position of a single line, from one layout of the whole line: entry i is
// the advance of the clusters before unit i (a unit inside a cluster shares the cluster's start).
// Hit testing is then a binary search instead of one measurement per prefix, so a line of a
// hundred thousand units costs one layout, not a hundred thousand.
class CaretStops {
 public:
  // Lays out the text once at the font (the interface font unless `kind` says otherwise).
  void Build(std::u16string_view text, float size, bool bold, TextKind kind);
  // From cumulative cluster advances (advance so far, units so far), as the text layer gives them.
  void BuildFromClusters(size_t length,
                         const std::vector<std::pair<float, uint32_t>>& clusters);

  // Whether the stops were built for this text and font.
  bool Matches(std::u16string_view text, float size, bool bold, TextKind kind) const;
  size_t Length() const { return stops_.empty() ? 0 : stops_.size() - 1; }
  // The width of the first `index` units (the whole width past the end).
  float Prefix(size_t index) const;
  float Width() const { return stops_.empty() ? 0 : stops_.back(); }
  // The index whose prefix width is nearest to x; the lower index on a tie; 0 for no text.
  size_t Nearest(float x) const;
  // The same within [first, last] of the stops.
  size_t NearestIn(float x, size_t first, size_t last) const;

 private:
  std::vector<float> stops_;  // Length() + 1 entries, non-decreasing
  std::u16string text_;
  float size_ = 0;
  bool bold_ = false;
  TextKind kind_ = 0;
};

}  // namespace crl::ui
