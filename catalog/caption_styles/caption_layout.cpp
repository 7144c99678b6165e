#include "catalog/caption_styles/caption_layout.h"

#include <utility>

namespace rhv::project {
namespace {

double SideFraction(double marginFraction, double sideMarginFraction) {
  return sideMarginFraction >= 0 ? sideMarginFraction : marginFraction;
}

}  // namespace

TitleText MakeCaptionTitleText(const CaptionStyle& style, std::u16string text, int frameWidth,
                               int frameHeight) {
  const double w = frameWidth;
  const double h = frameHeight;
  const CaptionPlacement& placement = style.placement;
  TitleText title = style.look;
  title.text = std::move(text);
  title.fontSize = h * style.fontSizeFraction;
  const double sideMargin =
      w * SideFraction(placement.marginFraction, placement.sideMarginFraction);
  const double margin = h * placement.marginFraction;
  title.boxWidth = placement.widthFraction > 0 ? w * placement.widthFraction : w - 2 * sideMargin;
  title.boxHeight = placement.heightFraction > 0 ? h * placement.heightFraction : 0;
  switch (placement.anchor) {
    case CaptionAnchor::Top:
      title.boxX = sideMargin;
      title.boxY = margin;
      title.verticalAlign = VerticalAlign::Top;
      break;
    case CaptionAnchor::LowerThird:
      // Same box as the bottom anchor; the text centres in it instead of sitting on its floor.
      title.boxX = sideMargin;
      title.boxY = h - margin - title.boxHeight;
      title.verticalAlign = VerticalAlign::Middle;
      break;
    case CaptionAnchor::Custom:
      title.boxX = w * placement.customX;
      title.boxY = h * placement.customY;
      title.verticalAlign = VerticalAlign::Top;
      break;
    case CaptionAnchor::Bottom:
    default:
      title.boxX = sideMargin;
      title.boxY = h - margin - title.boxHeight;
      title.verticalAlign = VerticalAlign::Bottom;
      break;
  }
  // Caption lines may break wherever the box needs them to, whatever the look says.
  title.multiline = true;
  title.wordWrap = true;
  return title;
}

CaptionRect CaptionSafeRect(int frameWidth, int frameHeight, double marginFraction,
                            double sideMarginFraction) {
  const double w = frameWidth;
  const double h = frameHeight;
  CaptionRect rect;
  rect.x = w * SideFraction(marginFraction, sideMarginFraction);
  rect.y = h * marginFraction;
  rect.width = w - 2 * rect.x;
  rect.height = h - 2 * rect.y;
  return rect;
}

}  // namespace rhv::project
