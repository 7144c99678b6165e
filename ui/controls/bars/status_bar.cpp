#include "ui/controls/bars/status_bar.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/language/translate.h"
#include "platform/language/ui_language.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

// The default sync icon: a cross.
constexpr char kCrossGlyph[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"white\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<path d=\"M18 6 6 18\"/><path d=\"m6 6 12 12\"/></svg>";

const char* IconOrNone(const char* icon) { return icon && *icon ? icon : nullptr; }

bool SameIcon(const char* a, const char* b) {
  return a == b || (a && b && std::string_view(a) == std::string_view(b));
}

float SmallWidth(std::u16string_view text, bool bold, bool translate) {
  return MeasureTextCached(text, CurrentStyle().smallFontSize, bold, kUnbounded, kTextInterface,
                           translate, false)
      .width;
}

}  // namespace

StatusBar::StatusBar() {
  syncAction = std::make_shared<IconButton>(u"", 22);
  syncAction->SetAutomationId(u"StatusBarSyncAction");
  syncAction->SetIconSvg(kCrossGlyph);
  syncAction->visible = false;
  syncAction->onClick = [this] { Run(onSyncAction); };
  AddChild(syncAction);
  for (size_t i = 0; i < iconActions.size(); ++i) {
    auto action = std::make_shared<StatusBarIconAction>();
    std::u16string id = u"StatusBarTrailingIconAction";
    if (i > 0) id.push_back(static_cast<char16_t>(u'0' + i));
    action->SetAutomationId(std::move(id));
    action->visible = false;
    action->onClick = [this, i] {
      const auto self = weak_from_this().lock();
      if (i == 0 && onFirstIconAction) {
        auto first = onFirstIconAction;
        first();
      }
      if (onIconAction) {
        auto callback = onIconAction;
        callback(static_cast<int32_t>(i));
      }
    };
    iconActions[i] = action;
    AddChild(action);
  }
  trailingLabel = std::make_shared<Label>();
  trailingLabel->SetAutomationId(u"StatusBarTrailingLabel");
  trailingLabel->textSizeToken = style_token::smallFontSize;
  trailingLabel->verbatim = true;
  trailingLabel->visible = false;
  AddChild(trailingLabel);
  trailingIcon = std::make_shared<IconButton>(u"", 28);
  trailingIcon->SetAutomationId(u"StatusBarTrailingIcon");
  trailingIcon->visible = false;
  trailingIcon->onClick = [this] { Run(onTrailingClicked); };
  AddChild(trailingIcon);
  rightAction = std::make_shared<Button>();
  rightAction->SetAutomationId(u"StatusBarRightAction");
  rightAction->visible = false;
  rightAction->onClick = [this] { Run(onRightAction); };
  AddChild(rightAction);
  UpdateAccessibleName();
}

void StatusBar::Run(const std::function<void()>& callback) {
  if (!callback) return;
  const auto self = weak_from_this().lock();
  auto copy = callback;
  copy();
}

// --- Setters -------------------------------------------------------------------------------------

void StatusBar::SetMessage(std::u16string text, bool literal) {
  messageSticky = false;
  if (text == message && literal == messageLiteral && messageKey.empty() && messageArgument.empty()) {
    return;
  }
  message = std::move(text);
  messageLiteral = literal;
  messageKey.clear();
  messageArgument.clear();
  UpdateAccessibleName();
  Invalidate(kDirtyPaint);
}

void StatusBar::SetStickyMessage(std::u16string text, bool literal) {
  SetMessage(std::move(text), literal);
  messageSticky = true;
}

void StatusBar::SetComposedMessage(std::u16string key, std::u16string argument) {
  if (key == messageKey && argument == messageArgument) return;
  messageKey = std::move(key);
  messageArgument = std::move(argument);
  UpdateAccessibleName();
  Invalidate(kDirtyPaint);
}

void StatusBar::SetTitle(std::u16string text, bool literal) {
  if (text == title && literal == titleLiteral) return;
  title = std::move(text);
  titleLiteral = literal;
  UpdateAccessibleName();
  Invalidate(kDirtyPaint);
}

void StatusBar::SetActivity(std::u16string text, int32_t tone, float minimumWidth) {
  minimumWidth = std::max(minimumWidth, 0.0f);
  if (text == activity && tone == activityTone && minimumWidth == activityMinimumWidth) return;
  const bool shapeChanged = text.empty() != activity.empty() || minimumWidth != activityMinimumWidth;
  activity = std::move(text);
  activityTone = tone;
  activityMinimumWidth = minimumWidth;
  UpdateAccessibleName();
  Invalidate(shapeChanged ? kDirtyArrange | kDirtyPaint : kDirtyPaint);
}

void StatusBar::SetActivityTooltip(std::u16string text) {
  if (text != activityTooltip) activityTooltip = std::move(text);
}

void StatusBar::SetProgress(float fraction, bool active, std::u16string label, int32_t tone) {
  fraction = std::isnan(fraction) ? 1.0f : std::clamp(fraction, 0.0f, 1.0f);
  if (fraction == progressFraction && active == progressActive && label == progressLabel &&
      tone == progressTone) {
    return;
  }
  progressFraction = fraction;
  progressActive = active;
  progressLabel = std::move(label);
  progressTone = tone;
  Invalidate(kDirtyPaint);
}

void StatusBar::SetIconActionAttention(int32_t index, bool on) {
  if (index < 0 || index > 2) return;
  StatusBarIconAction& action = *iconActions[static_cast<size_t>(index)];
  const bool flag = on && action.visible;
  if (flag == action.attention) return;
  action.attention = flag;
  action.Invalidate(kDirtyPaint);
}

void StatusBar::SetTrailingIcon(const char* icon, std::u16string tooltip, std::u16string name) {
  if (!trailingIcon) return;
  icon = IconOrNone(icon);
  if (name.empty()) name = tooltip;
  const bool shown = icon != nullptr;
  if (SameIcon(icon, trailingIcon->iconSvg) && tooltip == trailingIcon->tooltipText &&
      name == trailingIcon->accessibleName && shown == trailingIcon->visible) {
    return;
  }
  trailingIcon->SetIconSvg(icon);
  trailingIcon->SetTooltip(std::move(tooltip));
  trailingIcon->SetAccessibleName(std::move(name));
  trailingIcon->accessibleNameLiteral = true;
  trailingIcon->SetVisible(shown);
  if (shown) {
    trailingLabel->SetVisible(false);
    trailingLabel->SetText(u"");
  }
  Invalidate(kDirtyAll);
}

void StatusBar::SetTrailingLabel(std::u16string text, std::u16string tooltip) {
  if (text == trailingLabel->text && tooltip == trailingLabel->tooltipText &&
      trailingLabel->visible == !text.empty()) {
    return;
  }
  const bool shown = !text.empty();
  trailingLabel->SetText(std::move(text));
  trailingLabel->SetTooltip(std::move(tooltip));
  trailingLabel->SetVisible(shown);
  if (shown) trailingIcon->SetVisible(false);
  Invalidate(kDirtyAll);
}

void StatusBar::SetSyncAction(std::u16string text, bool visible, std::u16string tooltip,
                              const char* icon) {
  if (!syncAction) return;
  icon = IconOrNone(icon);
  if (text == syncText && tooltip == syncTooltip && SameIcon(icon, syncIcon) &&
      visible == syncAction->visible) {
    return;
  }
  syncText = std::move(text);
  syncTooltip = std::move(tooltip);
  if (!SameIcon(icon, syncIcon)) {
    syncIcon = icon;
    syncAction->SetIconSvg(icon ? icon : kCrossGlyph);
  }
  syncAction->SetTooltip(!syncTooltip.empty() ? syncTooltip : syncText);
  syncAction->SetAccessibleName(syncText);
  syncAction->SetVisible(visible);
  Invalidate(kDirtyArrange | kDirtyPaint);
}

void StatusBar::SetIconAction(int32_t slot, const char* icon, std::u16string tooltip, bool badgeOn,
                              std::u16string name) {
  if (slot < 0 || slot > 2) return;
  StatusBarIconAction& action = *iconActions[static_cast<size_t>(slot)];
  icon = IconOrNone(icon);
  if (name.empty()) name = tooltip;
  if (SameIcon(icon, action.iconSvg) && tooltip == action.tooltipText &&
      name == action.accessibleName && badgeOn == action.badge) {
    return;
  }
  const bool wasVisible = action.visible;
  action.SetIconSvg(icon);
  action.SetTooltip(std::move(tooltip));
  action.SetAccessibleName(std::move(name));
  action.accessibleNameLiteral = true;
  action.SetVisible(icon != nullptr);
  if (badgeOn != action.badge) {
    action.badge = badgeOn;
    action.Invalidate(kDirtyPaint);
  }
  if (!icon && action.attention) {
    action.attention = false;
    action.Invalidate(kDirtyPaint);
  }
  Invalidate(wasVisible == action.visible ? kDirtyPaint : kDirtyAll);
}

void StatusBar::SetRightAction(std::u16string text, std::u16string tooltip) {
  if (text == rightActionText && rightAction && rightAction->tooltipText == tooltip) return;
  rightActionText = std::move(text);
  if (rightAction) {
    rightAction->SetText(rightActionText);
    rightAction->SetTooltip(std::move(tooltip));
    rightAction->SetAccessibleName(rightActionText);
    rightAction->SetVisible(!rightActionText.empty());
  }
  Invalidate(kDirtyAll);
}

void StatusBar::UpdateAccessibleName() {
  std::u16string name;
  if (!messageArgument.empty()) {
    name = platform::Translate(messageKey) + messageArgument;
  } else {
    name = messageLiteral ? message : platform::Translate(message);
  }
  const auto append = [&name](std::u16string part) {
    if (part.empty()) return;
    if (!name.empty()) name += u", ";
    name += part;
  };
  if (!activity.empty()) append(platform::Translate(activity));
  if (!title.empty()) append(titleLiteral ? title : platform::Translate(title));
  SetAccessibleName(std::move(name));
  accessibleNameLiteral = true;
  languageRevision = platform::LanguageRevision();
}

// --- Widths --------------------------------------------------------------------------------------

float StatusBar::IconSlot() const { return std::max(CurrentStyle().rowHeight, 28 * UiScale()); }

float StatusBar::ActivityWidth(float width) const {
  if (activity.empty()) return 0;
  const float scale = UiScale();
  const float measured = SmallWidth(activity, true, true) + 14 * scale;
  return std::min(std::max(measured, activityMinimumWidth * scale), 0.34f * width);
}

float StatusBar::IconActionsWidth() const {
  float count = 0;
  for (const auto& action : iconActions) count += action->visible ? 1.0f : 0.0f;
  return count * IconSlot();
}

float StatusBar::TrailingWidth() const {
  const float gap = CurrentStyle().spaceL;
  if (trailingIcon->visible) return IconSlot() + gap;
  if (trailingLabel->visible) return gap + trailingLabelWidth;
  return 0;
}

float StatusBar::RightSectionWidth(float width) const {
  const float scale = UiScale();
  const float a = ActivityWidth(width);
  const float i = IconActionsWidth();
  const float r = rightAction->visible ? rightActionWidth : 0;
  const float g = i + r + TrailingWidth() + (i > 0 ? 8 * scale : 0);
  const float outer = g > 0 ? 8 * scale : 0;
  return std::min(std::min(0.32f * width, 320 * scale) + outer + g + (a > 0 ? 8 * scale : 0) + a,
                  0.48f * width + g + outer);
}

float StatusBar::MessageWidth(float width) const {
  const float scale = UiScale();
  if (ShowsProgress()) {
    const float r = rightAction->visible ? rightActionWidth : 0;
    const float e = width - r - IconActionsWidth() - TrailingWidth() - ActivityWidth(width) -
                    (syncAction->visible ? 30 * scale : 0) - 40 * scale;
    return std::max(0.0f, std::min(e, 0.32f * width));
  }
  return std::max(0.0f, width - RightSectionWidth(width) - 10 * scale);
}

Rect StatusBar::InnerRect() const {
  const float side = 10 * UiScale();
  return {bounds.x + side, bounds.y, std::max(bounds.width - 2 * side, 0.0f), bounds.height};
}

// --- Layout --------------------------------------------------------------------------------------

Size StatusBar::OnMeasure(const SizeConstraints& c) {
  const float scale = UiScale();
  bool controls = rightAction->visible;
  for (const auto& action : iconActions) controls = controls || action->visible;
  const float height =
      std::max(26 * scale, controls ? 2 * scale + CurrentStyle().rowHeight : 0.0f) + extraHeight;
  const float width = c.maxWidth >= kUnbounded ? 200.0f : c.maxWidth;
  return {std::max(c.minWidth, std::min(width, c.maxWidth)),
          std::max(c.minHeight, std::min(height, c.maxHeight))};
}

void StatusBar::OnArrange(const Rect&) {
  const Style& s = CurrentStyle();
  const float scale = UiScale();
  const Rect in = InnerRect();
  const float w = in.width, h = in.height;
  if (trailingLabel->visible) {
    trailingLabelWidth = trailingLabel->Measure({0, 0.18f * w, 0, h}).width;
  }
  const float a = ActivityWidth(w);
  const float activityGap = a > 0 ? 8 * scale : 0;
  const float icons = IconActionsWidth();
  float controlsRight = in.x + w - a - activityGap;
  if (rightAction->visible) {
    const float height = std::min(h, s.rowHeight);
    const float most = std::max(
        0.0f, std::min(0.4f * w, w - (a + activityGap + icons + (icons > 0 ? 8 * scale : 0) +
                                      TrailingWidth() + (syncAction->visible ? 38 * scale : 0))));
    const float width = std::min(rightAction->Measure({0, most, height, height}).width, most);
    rightActionWidth = width;
    const Rect place{in.x + w - a - activityGap - width, in.y + (h - height) / 2, width, height};
    rightAction->Measure({width, width, height, height});
    rightAction->Arrange(place);
    controlsRight = place.x - 8 * scale;
  } else {
    rightActionWidth = 0;
  }
  const float slot = IconSlot();
  float right = controlsRight;
  bool anyIcon = false;
  for (const auto& action : iconActions) {
    if (!action->visible) continue;
    const Rect place{right - slot, in.y, slot, h};
    action->Measure({slot, slot, h, h});
    action->Arrange(place);
    right = place.x;
    anyIcon = true;
  }
  float trailingRight = anyIcon ? right - s.spaceL
                        : rightAction->visible && rightActionWidth > 0
                            ? rightAction->bounds.x - s.spaceL
                            : in.x + w - a - s.spaceL;
  if (trailingIcon->visible) {
    trailingIcon->Measure({slot, slot, h, h});
    trailingIcon->Arrange({trailingRight - slot, in.y, slot, h});
  } else if (trailingLabel->visible) {
    trailingLabel->Measure({trailingLabelWidth, trailingLabelWidth, h, h});
    trailingLabel->Arrange({trailingRight - trailingLabelWidth, in.y, trailingLabelWidth, h});
  }
  if (syncAction->visible) {
    const float side = 22 * scale;
    const Rect place{in.x + MessageWidth(w) + 8 * scale, in.y + (h - side) / 2, side, side};
    syncAction->Measure({side, side, side, side});
    syncAction->Arrange(place);
  }
}

// --- Input ---------------------------------------------------------------------------------------

bool StatusBar::TrailingLabelTargeted(Point p) const {
  return onTrailingClicked && trailingLabel->visible && RectContains(trailingLabel->bounds, p);
}

bool StatusBar::ActivityTargeted(Point p) const {
  const Rect in = InnerRect();
  const float a = ActivityWidth(in.width);
  return onActivityClicked && !activity.empty() && a > 0 &&
         RectContains({in.x + in.width - a, in.y, a, in.height}, p);
}

bool StatusBar::ProgressTargeted(Point p) const {
  return onProgressClicked && ShowsProgress() && progressHitRect.width > 0 &&
         RectContains(progressHitRect, p);
}

Element* StatusBar::HitTest(Point point) {
  if (visible && TrailingLabelTargeted(point)) return this;
  return Element::HitTest(point);
}

bool StatusBar::OnPointerUp(PointerEvent& e) {
  if (e.button != 1) return false;
  if (TrailingLabelTargeted(e.position)) Run(onTrailingClicked);
  else if (ActivityTargeted(e.position)) Run(onActivityClicked);
  else if (ProgressTargeted(e.position)) Run(onProgressClicked);
  else return false;
  return true;
}

int32_t StatusBar::GetCursor(Point p, KeyMod) {
  return TrailingLabelTargeted(p) || ActivityTargeted(p) || ProgressTargeted(p) ? 2 : 0;
}

std::u16string_view StatusBar::GetTooltipText(Point p) const {
  if (trailingLabel->visible && RectContains(trailingLabel->bounds, p) &&
      !trailingLabel->tooltipText.empty()) {
    return trailingLabel->tooltipText;
  }
  for (const auto& action : iconActions) {
    if (action->visible && RectContains(action->bounds, p)) return action->tooltipText;
  }
  const Rect in = InnerRect();
  const float a = ActivityWidth(in.width);
  if (!activity.empty() && !activityTooltip.empty() && a > 0 &&
      RectContains({in.x + in.width - a, in.y, a, in.height}, p)) {
    return activityTooltip;
  }
  if (progressHitRect.width > 0 && RectContains(progressHitRect, p) && progressLabel != u"Idle") {
    return progressLabel;
  }
  if (messageElided && RectContains(messageRect, p)) return message;
  if (titleElided && RectContains(titleRect, p)) return title;
  return tooltipText;
}

}  // namespace crl::ui
