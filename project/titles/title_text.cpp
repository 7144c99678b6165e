#include "project/titles/title_text.h"

#include <utility>

namespace rhv::project {

namespace {

// The frame width less 10 percent on each side, the width every layout and an unset box use.
double InsetWidth(double frameWidth) {
  return frameWidth - 2 * (0.1 * frameWidth);
}

}  // namespace

void TitleText::ResolveBox(int32_t frameWidth, int32_t /*frameHeight*/, double* x, double* y,
                           double* width, double* height) const {
  if (x) {
    *x = boxX;
  }
  if (y) {
    *y = boxY;
  }
  if (width) {
    *width = boxWidth > 0 ? boxWidth : InsetWidth(static_cast<double>(frameWidth));
  }
  if (height) {
    *height = boxHeight;
  }
}

TitlePreset TitleText::InferPreset() const {
  if (backgroundEnabled) {
    return TitlePreset::Subtitle;
  }
  if (align == TextAlign::Left) {
    return TitlePreset::LowerThird;
  }
  if (align == TextAlign::Center && lineHeight >= 1.3) {
    return TitlePreset::Credits;
  }
  return TitlePreset::CenteredCard;
}

TitleText MakeTitleText(TitlePreset preset, int32_t frameWidth, int32_t frameHeight,
                        std::u16string text) {
  const double w = frameWidth;
  const double h = frameHeight;
  TitleText title;
  title.text = std::move(text);
  title.boxX = 0.1 * w;
  title.boxWidth = InsetWidth(w);
  switch (preset) {
    case TitlePreset::LowerThird:
      title.boxY = h - 0.1 * h - 0.14 * h;
      title.boxHeight = 0.14 * h;
      title.align = TextAlign::Left;
      title.verticalAlign = VerticalAlign::Middle;
      title.fontSize = 0.055 * h;
      title.shadowEnabled = true;
      break;
    case TitlePreset::CenteredCard:
      title.boxY = (h - 0.3 * h) * 0.5;
      title.boxHeight = 0.3 * h;
      title.align = TextAlign::Center;
      title.verticalAlign = VerticalAlign::Middle;
      title.fontSize = 0.09 * h;
      break;
    case TitlePreset::Subtitle:
      title.boxY = h - 0.1 * h - 0.12 * h;
      title.boxHeight = 0.12 * h;
      title.align = TextAlign::Center;
      title.verticalAlign = VerticalAlign::Bottom;
      title.fontSize = 0.042 * h;
      title.backgroundEnabled = true;
      title.backgroundRadius = 4;
      break;
    case TitlePreset::Credits:
      title.boxY = 0.1 * h;
      title.boxHeight = h - 2 * (0.1 * h);
      title.align = TextAlign::Center;
      title.verticalAlign = VerticalAlign::Middle;
      title.fontSize = 0.045 * h;
      title.lineHeight = 1.35;
      break;
    case TitlePreset::Plain:
    default:
      title.boxY = (h - 0.3 * h) * 0.5;
      title.boxHeight = 0.3 * h;
      title.align = TextAlign::Center;
      title.verticalAlign = VerticalAlign::Middle;
      title.fontSize = 0.06 * h;
      break;
  }
  return title;
}

}  // namespace rhv::project
