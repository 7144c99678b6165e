#pragma once

#include <cstdint>
#include <string_view>

#include "project/animation/curve.h"
#include "project/records/mask.h"

// What the mask commands need of a mask beyond its record: its animatable values by name, the
// switches made animatable, whole-mask equality and the memory it holds.
//
// Names: "Feather", "Expand", "Opacity", "Threshold" and the switches "Enabled", "Invert",
// "Antialias", "Falloff", "Direction" of the mask; "Contour " + id + "/" and "Position X",
// "Position Y", "Width", "Height", "Rotation", "Brush Size", "Opacity", "Blur", "Enabled" or
// "Combine" of a contour; that prefix + "Point " + id + "/" and "X", "Y", "In X", "In Y", "Out X"
// or "Out Y" of a point. Ids are decimal; names compare exactly.
namespace rhv::project {

// The curve of the name, or null; a switch has one only once it was made animatable.
Curve* FindMaskCurve(Mask& mask, std::u16string_view name);

// Gives a switch an unkeyed curve holding its present value, unless it has one. False, changing
// nothing, for any name that is not a switch.
bool KeyMaskOption(Mask& mask, std::u16string_view name);

// Every field of the mask, its contours and points, analysis data and tracking samples.
bool SameMask(const Mask& a, const Mask& b);

// A capacity-based estimate of the bytes the mask holds, for the undo history's budget.
std::uint64_t ApproximateMaskBytes(const Mask& mask);

}  // namespace rhv::project
