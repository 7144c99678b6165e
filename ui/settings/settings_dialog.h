#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/controls/basic/button.h"
#include "ui/controls/basic/label.h"
#include "ui/core/containers.h"
#include "ui/dialogs/overlay_frame.h"
#include "ui/settings/settings_panel.h"

namespace crl::ui {

// The modal settings window: a card over a dimmed backdrop with a title, a help line, a settings
// panel, a validation line and "Reset Section", "Cancel" and "OK". It decides nothing about the
// settings: OK asks the owner whether it may close.
class SettingsDialog : public AnchorPanel {
 public:
  SettingsDialog();
  ~SettingsDialog() override;

  void Open();
  void Close();
  void Cancel();
  void Accept();
  void ResetSection();
  void SetTitle(std::u16string text);
  void SetHelpText(std::u16string text);
  void SetValidationMessage(std::u16string text);
  // Whether a themed card caption replaces the dialog's own title line.
  static bool CaptionMode();

  Element* HitTest(Point point) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  void OnArrange(const Rect& r) override;
  void PaintBackground(Renderer& renderer) override;

  std::function<bool()> onAccept;
  std::function<void(const std::u16string&)> onResetSection;
  std::function<void()> onCancel;
  std::function<void()> onClosed;
  std::shared_ptr<DialogCard> card;
  std::shared_ptr<Label> title;
  std::shared_ptr<Label> help;
  std::shared_ptr<SettingsPanel> panel;
  std::shared_ptr<Label> validation;
  std::shared_ptr<Button> resetButton;
  std::shared_ptr<Button> cancelButton;
  std::shared_ptr<Button> okButton;
  bool isOpen = false;
  bool resetDisabledWhileSearching = true;

 private:
  void UpdateResetAvailability();
};

}  // namespace crl::ui
