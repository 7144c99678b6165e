#pragma once

#include <cstdint>
#include <string>

#include "platform/colors/color.h"
#include "project/titles/title_animation.h"

namespace rhv::project {

// Numbers outside a table behave as its fallback row, as with the animation enumerations.

// How lines sit across the box. Fallback: Center.
enum class TextAlign : int32_t {
  Left = 0,
  Center = 1,
  Right = 2,
  Justify = 3,
};

// Where the block of lines sits down the box. Fallback: Middle.
enum class VerticalAlign : int32_t {
  Top = 0,
  Middle = 1,
  Bottom = 2,
};

// What the background plate covers. Fallback: Box.
enum class BackgroundFit : int32_t {
  Box = 0,
  Text = 1,
  Lines = 2,
};

// Layouts that MakeTitleText builds. Fallback: Plain.
enum class TitlePreset : int32_t {
  Plain = 0,
  LowerThird = 1,
  CenteredCard = 2,
  Subtitle = 3,
  Credits = 4,
};

// The text, typography, box, look and animation of a title clip or a caption look. Lengths
// are sequence pixels (pixels of the frame at 100 percent), so a title means the same at every
// output size. Line breaks inside the box are decided when the title is drawn.
struct TitleText {
  // Lines are separated by a single line feed.
  std::u16string text = u"Title";
  std::u16string fontFamily = u"Urbanist";
  // An imported font media item that supplies the family; 0 for none.
  uint64_t fontMediaId = 0;
  double fontSize = 72;
  bool bold = false;
  bool italic = false;
  double tracking = 0;
  // Line advance as a multiple of fontSize.
  double lineHeight = 1.2;
  bool multiline = true;
  bool wordWrap = true;
  double boxX = 0;
  double boxY = 0;
  // 0 or less: the frame width less 10 percent on each side (see ResolveBox).
  double boxWidth = 0;
  double boxHeight = 0;
  TextAlign align = TextAlign::Center;
  VerticalAlign verticalAlign = VerticalAlign::Middle;
  double paddingLeft = 24;
  double paddingTop = 12;
  double paddingRight = 24;
  double paddingBottom = 12;
  crl::Color fill{1, 1, 1, 1};
  bool strokeEnabled = false;
  double strokeWidth = 4;
  crl::Color strokeColor{0, 0, 0, 1};
  bool shadowEnabled = false;
  double shadowOffsetX = 0;
  double shadowOffsetY = 6;
  double shadowBlur = 8;
  // Percent; multiplies the alpha of shadowColor.
  double shadowOpacity = 60;
  crl::Color shadowColor{0, 0, 0, 1};
  bool backgroundEnabled = false;
  crl::Color backgroundColor{0, 0, 0, 192.0f / 255.0f};
  double backgroundRadius = 0;
  BackgroundFit backgroundFit = BackgroundFit::Box;
  TitleAnimation animation;

  // The box to draw in: the stored box, with a width of 0 or less replaced by the frame width
  // less 10 percent on each side. The frame height plays no part. Null outputs are skipped.
  void ResolveBox(int32_t frameWidth, int32_t frameHeight, double* x, double* y, double* width,
                  double* height) const;

  // The preset the style most resembles. Plain is never inferred.
  TitlePreset InferPreset() const;

  // The part of the text that the title's Type On shows at clip-local time t of a clip
  // clipLength ticks long; the whole text for any other animation.
  std::u16string VisibleText(int64_t t, int64_t clipLength) const;

  friend bool operator==(const TitleText&, const TitleText&) = default;
};

// A default title with the given text, laid out by the preset for a frame of the given size.
TitleText MakeTitleText(TitlePreset preset, int32_t frameWidth, int32_t frameHeight,
                        std::u16string text);

}  // namespace rhv::project
