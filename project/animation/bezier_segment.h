#pragma once

namespace rhv::project {

// The eased fraction of a bezier curve segment and its derivative along time.
struct BezierSegmentPoint {
  double y = 0.0;
  double slope = 0.0;  // dy/dx
};

// The timing curve through (0, 0), (ox, oy), (1 − ix, 1 − iy), (1, 1) at the time fraction f:
// (ox, oy) is the left key's out handle, (ix, iy) the right key's in handle. X control points
// are clamped to [0, 1] so time never runs backwards; Y control points are not, so the value
// may overshoot. Solved by exactly 24 bisection steps, so every caller gets the same bits.
BezierSegmentPoint EvaluateBezierSegment(double f, double ox, double oy, double ix, double iy);

}  // namespace rhv::project
