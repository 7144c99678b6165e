#include "ui/render/cursor_templates.h"

#include "ui/render/cursor_kind.h"

namespace crl::ui {
namespace {

#define CURSOR_SVG(body)                                                                           \
  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "                 \
  "stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" body \
  "</svg>"

// The hotspots of the table land on these shapes: the arrow's tip, the hand's first finger, the
// pen's nib, the pipette's tip and the magnifier's lens centre.
constexpr std::string_view kArrow =
    CURSOR_SVG("<path d=\"M4 4.7V19l4-3.5 2.8 5.5 2.4-1.1-2.7-5.4h5z\"/>");
constexpr std::string_view kHand = CURSOR_SVG(
    "<path d=\"M8 13V3.5a1.5 1.5 0 0 1 3 0V11\"/><path d=\"M11 10V3a1.5 1.5 0 0 1 3 0v8\"/>"
    "<path d=\"M14 10.5V4.5a1.5 1.5 0 0 1 3 0V11.5\"/>"
    "<path d=\"M17 11V8a1.5 1.5 0 0 1 3 0v7a7 7 0 0 1-7 7h-1.5a6 6 0 0 1-5-2.7L3.7 15.6a1.5 1.5 "
    "0 0 1 2.3-1.9L8 15.5\"/>");
constexpr std::string_view kTextBeam =
    CURSOR_SVG("<path d=\"M6 5h12M6 5v2M18 5v2M12 5v14M9 19h6\"/>");
constexpr std::string_view kResizeHorizontal =
    CURSOR_SVG("<path d=\"M3 12h18M6 9l-3 3 3 3M18 9l3 3-3 3\"/>");
constexpr std::string_view kResizeVertical =
    CURSOR_SVG("<path d=\"M12 3v18M9 6l3-3 3 3M9 18l3 3 3-3\"/>");
constexpr std::string_view kResizeDiagonalDown =
    CURSOR_SVG("<path d=\"M5 5l14 14M5 10V5h5M19 14v5h-5\"/>");
constexpr std::string_view kResizeDiagonalUp =
    CURSOR_SVG("<path d=\"M5 19L19 5M14 5h5v5M5 14v5h5\"/>");
constexpr std::string_view kChevronRight = CURSOR_SVG("<polyline points=\"9 5 16 12 9 19\"/>");
constexpr std::string_view kChevronLeft = CURSOR_SVG("<polyline points=\"15 5 8 12 15 19\"/>");
constexpr std::string_view kDoubleChevronRight =
    CURSOR_SVG("<path d=\"M6 6l6 6-6 6M13 6l6 6-6 6\"/>");
constexpr std::string_view kDoubleChevronLeft =
    CURSOR_SVG("<path d=\"M18 6l-6 6 6 6M11 6l-6 6 6 6\"/>");
constexpr std::string_view kRoll =
    CURSOR_SVG("<path d=\"M20 8H4M8 4L4 8l4 4\"/><path d=\"M4 16h16M16 12l4 4-4 4\"/>");
constexpr std::string_view kSlip = CURSOR_SVG("<path d=\"M4 6l6 6-6 6M20 6l-6 6 6 6\"/>");
constexpr std::string_view kSlide = CURSOR_SVG("<path d=\"M10 6l-6 6 6 6M14 6l6 6-6 6\"/>");
constexpr std::string_view kGauge = CURSOR_SVG(
    "<path d=\"M4 17a8 8 0 1 1 16 0\"/><line x1=\"12\" "
    "y1=\"17\" x2=\"16\" y2=\"11\"/>");
constexpr std::string_view kScissors = CURSOR_SVG(
    "<circle cx=\"6\" cy=\"6\" r=\"3\"/><circle cx=\"6\" cy=\"18\" r=\"3\"/>"
    "<path d=\"M8.1 8.1L20 20M8.1 15.9L20 4\"/>");
constexpr std::string_view kTrackForward = CURSOR_SVG(
    "<rect x=\"12\" y=\"5\" width=\"9\" height=\"5\" rx=\"1.5\"/>"
    "<rect x=\"12\" y=\"14\" width=\"9\" height=\"5\" rx=\"1.5\"/>"
    "<polyline points=\"4 8 8 12 4 16\"/>");
constexpr std::string_view kTrackBackward = CURSOR_SVG(
    "<rect x=\"3\" y=\"5\" width=\"9\" height=\"5\" rx=\"1.5\"/>"
    "<rect x=\"3\" y=\"14\" width=\"9\" height=\"5\" rx=\"1.5\"/>"
    "<polyline points=\"20 8 16 12 20 16\"/>");
constexpr std::string_view kPen = CURSOR_SVG(
    "<path d=\"M2 2l7 16.5 2.5-6.5 6.5-2.5z\"/><path d=\"M2 2l7.5 7.5\"/>"
    "<path d=\"M13 17l4-4 4.5 4.5-4 4z\"/>");
constexpr std::string_view kPlus = CURSOR_SVG("<path d=\"M12 5v14M5 12h14\"/>");
constexpr std::string_view kGrabbing = CURSOR_SVG(
    "<path d=\"M7 11V9.5a1.5 1.5 0 0 1 3 0V10\"/><path d=\"M10 10V8.5a1.5 1.5 0 0 1 3 0V10\"/>"
    "<path d=\"M13 10V9a1.5 1.5 0 0 1 3 0v1.5\"/>"
    "<path d=\"M16 11a1.5 1.5 0 0 1 3 0v3a7 7 0 0 1-7 7h-1a6 6 0 0 1-6-6v-2a2 2 0 0 1 2-2\"/>");
constexpr std::string_view kZoomIn =
    CURSOR_SVG("<circle cx=\"10\" cy=\"10\" r=\"7\"/><path d=\"M15 15l6 6M7 10h6M10 7v6\"/>");
constexpr std::string_view kZoomOut =
    CURSOR_SVG("<circle cx=\"10\" cy=\"10\" r=\"7\"/><path d=\"M15 15l6 6M7 10h6\"/>");
constexpr std::string_view kCrosshair =
    CURSOR_SVG("<circle cx=\"12\" cy=\"12\" r=\"7\"/><path d=\"M12 2v6M12 16v6M2 12h6M16 12h6\"/>");
constexpr std::string_view kPipette = CURSOR_SVG(
    "<path d=\"M1 23l2-5 9.5-9.5 3 3L6 21z\"/>"
    "<path d=\"M13 6l1.5-1.5a2.8 2.8 0 0 1 4 4L17 10M11.5 7.5l5 5\"/>");
constexpr std::string_view kMove =
    CURSOR_SVG("<path d=\"M12 2v20M2 12h20M9 5l3-3 3 3M9 19l3 3 3-3M5 9l-3 3 3 3M19 9l3 3-3 3\"/>");
constexpr std::string_view kNotAllowed =
    CURSOR_SVG("<circle cx=\"12\" cy=\"12\" r=\"9\"/><path d=\"M5.6 5.6l12.8 12.8\"/>");

#undef CURSOR_SVG

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFE5484Du;
constexpr uint32_t kAmber = 0xFFF5C518u;
constexpr Rect kIconBox{3, 3, 26, 26};
constexpr Rect kWholeBox{0, 0, 32, 32};

CursorTemplate One(std::string_view svg, uint32_t color, Point hotspot = {16, 16},
                   Rect box = kIconBox) {
  CursorTemplate t;
  t.layers[0] = {svg, box, color};
  t.layerCount = 1;
  t.hotspot = hotspot;
  return t;
}

}  // namespace

CursorTemplate CustomCursorTemplate(int32_t kind) {
  switch (kind) {
    case kCursorResizeDiagonalDown:
      return One(kResizeDiagonalDown, kWhite);
    case kCursorResizeDiagonalUp:
      return One(kResizeDiagonalUp, kWhite);
    case kCursorTrimRight:
      return One(kChevronRight, kRed);
    case kCursorTrimLeft:
      return One(kChevronLeft, kRed);
    case kCursorRippleTrimRight:
      return One(kDoubleChevronRight, kAmber);
    case kCursorRippleTrimLeft:
      return One(kDoubleChevronLeft, kAmber);
    case kCursorRoll:
      return One(kRoll, kWhite);
    case kCursorSlip:
      return One(kSlip, kWhite);
    case kCursorSlide:
      return One(kSlide, kWhite);
    case kCursorTimeStretch:
      return One(kGauge, kWhite);
    case kCursorRazor:
      return One(kScissors, kWhite);
    case kCursorTrackSelectForward:
      return One(kTrackForward, kWhite, {7, 16});
    case kCursorTrackSelectBackward:
      return One(kTrackBackward, kWhite, {25, 16});
    case kCursorPen:
      return One(kPen, kWhite, {5, 5});
    case kCursorPenAdd: {
      CursorTemplate t = One(kPen, kWhite, {5, 5}, {2, 2, 24, 24});
      t.layers[1] = {kPlus, {19, 19, 11, 11}, kWhite};
      t.layerCount = 2;
      return t;
    }
    case kCursorGrab:
      return One(kHand, kWhite);
    case kCursorGrabbing:
      return One(kGrabbing, kWhite);
    case kCursorZoomIn:
      return One(kZoomIn, kWhite, {14, 14});
    case kCursorZoomOut:
      return One(kZoomOut, kWhite, {14, 14});
    case kCursorEyedropper:
      return One(kPipette, kWhite, {4, 28});
    case kCursorMove:
      return One(kMove, kWhite);
    case kCursorNotAllowed:
      return One(kNotAllowed, kRed);
    default:
      return {};
  }
}

CursorTemplate DrawnCursorTemplate(int32_t kind) {
  switch (kind) {
    case kCursorNone:
    case kCursorHidden:
    case 30:
      return {};
    case kCursorArrow:
      return One(kArrow, kWhite, {5.382667f, 6.250667f}, kWholeBox);
    case kCursorHand:
      return One(kHand, kWhite, {10.666667f, 2.666667f}, kWholeBox);
    case kCursorText:
      return One(kTextBeam, kWhite);
    case kCursorResizeHorizontal:
      return One(kResizeHorizontal, kWhite);
    case kCursorResizeVertical:
      return One(kResizeVertical, kWhite);
    case kCursorCrosshair:
      return One(kCrosshair, kWhite);
    default:
      return CustomCursorTemplate(kind);
  }
}

}  // namespace crl::ui
