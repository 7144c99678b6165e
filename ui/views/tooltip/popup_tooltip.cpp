#include "ui/views/tooltip/popup_tooltip.h"

#include <algorithm>

#include "ui/render/chrome_painter.h"
#include "ui/text/text_engine.h"
#include "ui/text/text_fitting.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr float kPicture = 56;
constexpr float kLineWidth = 360;
constexpr float kNarrowestLine = 96;

}  // namespace

PopupTooltip::PopupTooltip(std::u16string text, int32_t imageId)
    : text_(std::move(text)), imageId_(imageId) {
  accessibleName = text_;
  accessibleNameLiteral = true;
  SetAutomationId(u"Tooltip");
}

PopupTooltip::~PopupTooltip() = default;

float PopupTooltip::PictureSide() const { return imageId_ != 0 ? kPicture * UiScale() : 0.0f; }

std::vector<std::u16string> PopupTooltip::WrapLines() const {
  const float s = UiScale();
  const float picture = PictureSide();
  const float width = picture > 0
                          ? std::max(kLineWidth * s - picture - CurrentStyle().spaceS, kNarrowestLine * s)
                          : kLineWidth * s;
  return FitTextToWidth(text_, width, CurrentStyle().smallFontSize, false, kTextInterface, false);
}

Size PopupTooltip::OnMeasure(const SizeConstraints& c) {
  const Style& st = CurrentStyle();
  const Insets in = CurrentChromePainter().PopupShadowOutsets();
  const std::vector<std::u16string> lines = WrapLines();
  const float lineHeight = MeasureLineHeight(st.smallFontSize, false, kTextInterface, false);
  float widest = 0;
  for (const std::u16string& line : lines) {
    widest = std::max(widest, MeasureTextCached(line, st.smallFontSize, false, 1e6f, kTextInterface,
                                                false, false)
                                  .width);
  }
  const auto count = static_cast<float>(std::max<size_t>(lines.size(), 1));
  const float picture = PictureSide();
  const float gap = picture > 0 ? picture + st.spaceS : 0.0f;
  const float width = gap + widest + 2 * st.spaceL + 2 * st.borderWidth + in.left + in.right;
  const float height = std::max(count * lineHeight, picture) + 2 * st.spaceM + 2 * st.borderWidth +
                       in.top + in.bottom;
  return {std::max(std::min(width, c.maxWidth), c.minWidth),
          std::max(std::min(height, c.maxHeight), c.minHeight)};
}

void PopupTooltip::OnPaint(Renderer& r) {
  const Style& st = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  ChromeSurface frame;
  frame.bounds = bounds;
  frame.fill = st.surface;
  frame.borderColor = st.border;
  frame.borderWidth = st.borderWidth;
  frame.cornerRadius = st.radiusSmall;
  frame.elevation = 3;
  painter.PaintSurface(r, kChromeTooltip, frame);
  const Insets in = painter.PopupShadowOutsets();
  const float hair = st.borderWidth;
  Rect box{bounds.x + in.left + hair + st.spaceL, bounds.y + in.top + hair + st.spaceM,
           bounds.width - in.left - in.right - 2 * hair - 2 * st.spaceL,
           bounds.height - in.top - in.bottom - 2 * hair - 2 * st.spaceM};
  box.width = std::max(box.width, 0.0f);
  box.height = std::max(box.height, 0.0f);
  const float picture = PictureSide();
  if (picture > 0) {
    const Rect square{box.x, box.y + (box.height - picture) / 2, picture, picture};
    r.DrawImageResource(static_cast<uint32_t>(imageId_), square, 1);
    r.DrawRoundedRect(square, st.radiusSmall, st.border, hair);
    const float shift = picture + st.spaceS;
    box.x += shift;
    box.width = std::max(box.width - shift, 0.0f);
  }
  const std::vector<std::u16string> lines = WrapLines();
  const float lineHeight = MeasureLineHeight(st.smallFontSize, false, kTextInterface, false);
  float y = box.y + (box.height - static_cast<float>(lines.size()) * lineHeight) / 2;
  for (const std::u16string& line : lines) {
    r.DrawText(line, {box.x, y, box.width, lineHeight}, st.text, st.smallFontSize, false,
               kAlignLeading, kAlignMiddle, false, kTextInterface, false, true);
    y += lineHeight;
  }
}

}  // namespace crl::ui
