#pragma once

#include "project/animation/curve.h"

namespace rhv::project {

// The edge crops of a clip; 0 crops nothing.
struct Crop {
  Curve left;
  Curve top;
  Curve right;
  Curve bottom;

  // Every edge unkeyed at 0.
  bool IsEmpty() const;

  friend bool operator==(const Crop&, const Crop&) = default;
};

}  // namespace rhv::project
