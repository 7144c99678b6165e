#pragma once

#include <cstdint>

namespace crl::ui {

// The cursor an element asks for at a point. 0 means no opinion: the window asks the parent.
enum CursorKind : int32_t {
  kCursorNone = 0,
  kCursorArrow = 1,
  kCursorHand = 2,
  kCursorText = 3,
  kCursorResizeHorizontal = 4,
  kCursorResizeVertical = 5,
  kCursorResizeDiagonalDown = 6,
  kCursorResizeDiagonalUp = 7,
  kCursorTrimRight = 8,
  kCursorTrimLeft = 9,
  kCursorRippleTrimRight = 10,
  kCursorRippleTrimLeft = 11,
  kCursorRoll = 12,
  kCursorSlip = 13,
  kCursorSlide = 14,
  kCursorTimeStretch = 15,
  kCursorRazor = 16,
  kCursorTrackSelectForward = 17,
  kCursorTrackSelectBackward = 18,
  kCursorPen = 19,
  kCursorPenAdd = 20,
  kCursorGrab = 21,
  kCursorGrabbing = 22,
  kCursorZoomIn = 23,
  kCursorZoomOut = 24,
  kCursorCrosshair = 25,
  kCursorEyedropper = 26,
  kCursorMove = 27,
  kCursorNotAllowed = 28,
  kCursorHidden = 29,
};

}  // namespace crl::ui
