#include <algorithm>

#include "platform/colors/color.h"
#include "platform/language/ui_language.h"
#include "ui/controls/bars/status_bar.h"
#include "ui/controls/basic/chip.h"
#include "ui/render/chrome_painter.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

float SmallTextWidth(std::u16string_view text, bool bold, bool translate) {
  return MeasureTextCached(text, CurrentStyle().smallFontSize, bold, kUnbounded, kTextInterface,
                           translate, false)
      .width;
}

}  // namespace

void StatusBarIconAction::OnPaint(Renderer& renderer) {
  IconButton::OnPaint(renderer);
  if (!attention && !badge) return;
  const Style& s = CurrentStyle();
  const float d = s.spaceS;
  renderer.FillCircle({bounds.x + bounds.width - s.spaceXS - d / 2, bounds.y + s.spaceXS + d / 2},
                      d / 2, s.warning);
}

void StatusBar::PaintProgress(Renderer& renderer, const Rect& in, float messageWidth) {
  const Style& s = CurrentStyle();
  const float scale = UiScale();
  progressHitRect = {};
  if (!ShowsProgress()) return;
  const float t = (syncAction->visible ? syncAction->bounds.x + syncAction->bounds.width
                                       : in.x + messageWidth) +
                  10 * scale;
  const float titleWidth = SmallTextWidth(title, false, !titleLiteral);
  const float titleRight = titleRect.x + titleRect.width;
  const float limit = std::max(t, titleRight - (titleWidth > 0 && !title.empty() ? titleWidth + 10 * scale : 0));
  const float length = std::min(0.55f * (limit - t), 160 * scale);
  const Rect track{t, in.y + (in.height - 6 * scale) / 2, std::max(length, 0.0f), 6 * scale};
  renderer.FillRoundedRect(track, 3 * scale, s.dialogDivider);
  if (progressActive) {
    const Color fill = progressTone == 1   ? s.accent
                       : progressTone == 2 ? s.warning
                                           : WithAlpha(s.textMuted, 0.55f);
    renderer.FillRoundedRect({t, track.y, std::max(progressFraction, 0.04f) * track.width, track.height},
                             3 * scale, fill);
  } else if (progressLabel == u"Idle") {
    renderer.FillRoundedRect({t, track.y, 4 * scale, track.height}, 2 * scale,
                             WithAlpha(s.textMuted, 0.5f));
  }
  const Rect text{t + track.width + 8 * scale, in.y,
                  std::max(0.0f, limit - t - track.width - 8 * scale), in.height};
  const bool strong = progressActive && (progressTone == 1 || progressTone == 2);
  const Color color = progressActive && progressTone == 2   ? s.warning
                      : progressActive && progressTone == 1 ? s.accent
                                                            : s.textMuted;
  renderer.DrawText(progressLabel, text, color, s.smallFontSize, strong, kAlignLeading,
                    kAlignMiddle, true, kTextInterface, false, false);
  progressHitRect = {t, in.y, std::max(0.0f, text.x + text.width - t), in.height};
}

void StatusBar::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  const float scale = UiScale();
  if (languageRevision != platform::LanguageRevision()) UpdateAccessibleName();
  ChromeParams divider;
  divider.bounds = {bounds.x, bounds.y, bounds.width, 0};
  divider.edge = 1;
  divider.borderColor = s.separator;
  divider.borderWidth = scale;
  CurrentChromePainter().Paint(renderer, kChromeBar, divider);

  const Rect in = InnerRect();
  const float w = in.width;
  const float a = ActivityWidth(w);
  const float icons = IconActionsWidth();
  const float r = rightAction->visible ? rightActionWidth : 0;
  const float g = icons + r + TrailingWidth() + (icons > 0 ? 8 * scale : 0);
  const float section = RightSectionWidth(w);
  titleRect = {in.x + w - section, in.y,
               std::max(0.0f, section - a - (a > 0 ? 8 * scale : 0) - g - (g > 0 ? 8 * scale : 0)),
               in.height};
  const float messageWidth = MessageWidth(w);
  PaintProgress(renderer, in, messageWidth);

  messageRect = {in.x, in.y, messageWidth, in.height};
  const auto elided = [](const std::u16string& text, const Rect& rect, bool literal) {
    return !text.empty() && rect.width > 0 && SmallTextWidth(text, false, !literal) > rect.width;
  };
  messageElided = elided(message, messageRect, messageLiteral);
  titleElided = elided(title, titleRect, titleLiteral);

  if (!messageArgument.empty()) {
    const float keyWidth =
        std::min(scale + SmallTextWidth(messageKey, false, true), messageWidth);
    renderer.DrawText(messageKey, {in.x, in.y, keyWidth, in.height}, s.textMuted, s.smallFontSize,
                      false, kAlignLeading, kAlignMiddle, false, kTextInterface, false, false);
    renderer.DrawText(messageArgument,
                      {in.x + keyWidth, in.y, std::max(messageWidth - keyWidth, 0.0f), in.height},
                      s.textMuted, s.smallFontSize, false, kAlignLeading, kAlignMiddle, false,
                      kTextInterface, false, true);
  } else {
    renderer.DrawText(message, messageRect, s.text, s.smallFontSize, false, kAlignLeading,
                      kAlignMiddle, true, kTextInterface, false, messageLiteral);
  }
  renderer.DrawText(title, titleRect, s.textMuted, s.smallFontSize, false, kAlignTrailing,
                    kAlignMiddle, true, kTextInterface, false, titleLiteral);
  if (!activity.empty() && a > 0) {
    DrawChip(renderer, {in.x + w - a, in.y + 4 * scale, a, std::max(0.0f, in.height - 8 * scale)},
             activity, activityTone == 1 ? s.accent : s.textMuted, true, kAlignCentre,
             s.smallFontSize, true, false);
  }
}

}  // namespace crl::ui
