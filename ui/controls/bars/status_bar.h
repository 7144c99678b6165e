#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/basic/button.h"
#include "ui/controls/basic/label.h"
#include "ui/core/element.h"

namespace crl::ui {

// An icon action of the status bar: an icon button that can show a warning dot at its top right.
class StatusBarIconAction : public IconButton {
 public:
  StatusBarIconAction() : IconButton(u"", 28) {}
  void OnPaint(Renderer& renderer) override;

  bool attention = false;
  bool badge = false;
};

// The one-line bar along the bottom of a window. From left to right: the message (or a label
// with a value), the sync action, the progress readout (a short track and its label, "Idle" by
// default), then at the right end the title, the trailing icon or label, up to three icon
// actions, the right action and the activity chip (a resource readout). Everything but the
// message shows only when set; the bar divides its width by fixed proportions, cuts texts with an
// ellipsis and offers the cut texts as tooltips.
class StatusBar : public Element {
 public:
  StatusBar();

  void SetMessage(std::u16string text, bool literal);
  // The same, remembered as sticky for owners that keep such a message up.
  void SetStickyMessage(std::u16string text, bool literal);
  // The message as a translated key followed by a literal argument.
  void SetComposedMessage(std::u16string key, std::u16string argument);
  void SetTitle(std::u16string text, bool literal);
  void SetActivity(std::u16string text, int32_t tone, float minimumWidth);
  void SetActivityTooltip(std::u16string text);
  void SetProgress(float fraction, bool active, std::u16string label, int32_t tone);
  void SetIconActionAttention(int32_t index, bool on);
  // Icon texts live for the program; null or "" means none.
  void SetTrailingIcon(const char* icon, std::u16string tooltip, std::u16string name);
  void SetTrailingLabel(std::u16string text, std::u16string tooltip);
  void SetSyncAction(std::u16string text, bool visible, std::u16string tooltip, const char* icon);
  void SetIconAction(int32_t slot, const char* icon, std::u16string tooltip, bool badgeOn,
                     std::u16string name);
  void SetRightAction(std::u16string text, std::u16string tooltip);
  void UpdateAccessibleName();

  // Width rules, in DIPs at the current scale, for an inner width W.
  float IconSlot() const;
  float ActivityWidth(float width) const;
  float IconActionsWidth() const;
  float TrailingWidth() const;
  float RightSectionWidth(float width) const;
  float MessageWidth(float width) const;
  bool ShowsProgress() const { return progressActive || !progressLabel.empty(); }
  Rect InnerRect() const;

  Element* HitTest(Point point) override;
  bool OnPointerUp(PointerEvent& e) override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  std::u16string_view GetTooltipText(Point point) const override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void()> onActivityClicked;
  std::function<void()> onTrailingClicked;
  std::function<void()> onRightAction;
  std::function<void(int32_t)> onIconAction;
  std::function<void()> onFirstIconAction;
  std::function<void()> onSyncAction;
  std::function<void()> onProgressClicked;

  std::u16string message;
  bool messageLiteral = false;
  bool messageSticky = false;
  std::u16string messageKey;
  std::u16string messageArgument;
  std::u16string title;
  bool titleLiteral = false;
  uint64_t languageRevision = 0;
  std::u16string activity;
  std::u16string activityTooltip;
  int32_t activityTone = 0;
  float activityMinimumWidth = 124;
  float progressFraction = 0;
  bool progressActive = false;
  std::u16string progressLabel = u"Idle";
  int32_t progressTone = 0;
  float extraHeight = 0;  // added by the host window (for example above a rounded screen corner)

  std::shared_ptr<IconButton> syncAction;
  std::array<std::shared_ptr<StatusBarIconAction>, 3> iconActions;
  std::shared_ptr<Label> trailingLabel;
  std::shared_ptr<IconButton> trailingIcon;
  std::shared_ptr<Button> rightAction;
  std::u16string syncText;
  std::u16string syncTooltip;
  const char* syncIcon = nullptr;
  std::u16string rightActionText;

  // Layout results, used by clicks and tooltips.
  float trailingLabelWidth = 0;
  float rightActionWidth = 0;
  Rect progressHitRect;
  Rect messageRect;
  Rect titleRect;
  bool messageElided = false;
  bool titleElided = false;

 private:
  bool TrailingLabelTargeted(Point p) const;
  bool ActivityTargeted(Point p) const;
  bool ProgressTargeted(Point p) const;
  void Run(const std::function<void()>& callback);
  void PaintProgress(Renderer& renderer, const Rect& inner, float messageWidth);
  mutable std::u16string tooltipStorage_;
};

}  // namespace crl::ui
