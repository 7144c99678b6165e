#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/containers.h"
#include "ui/dialogs/command_palette.h"
#include "ui/dock/panel_registry.h"

namespace crl::ui {

class SettingsPanel;

// One searchable entry of the preferences and a section of them, as the settings panel lists
// them for quick access.
struct SettingsSearchEntry {
  std::u16string id;
  std::u16string sectionId;
  std::u16string label;
  std::u16string note;
  std::vector<std::u16string> keywords;
};
struct SettingsSearchSection {
  std::u16string id;
  std::u16string title;
};

// The command palette of the main window in two modes, Quick Open (items, documents, panels) and
// Quick Commands (every command, panel and preference), toggled by Ctrl+P and Ctrl+Shift+P; and
// the quick access bar above the workspace with its command search box.
class QuickAccessOverlay : public CommandPaletteDialog {
 public:
  using Commands = std::vector<Command>;
  static constexpr int32_t kClosed = 0, kQuickOpen = 1, kQuickCommands = 2;

  QuickAccessOverlay();

  void Show(int32_t which, std::u16string query, bool toggle);
  void ShowQuickOpen() { Show(kQuickOpen, u"", true); }
  void ShowQuickCommands() { Show(kQuickCommands, u"", true); }
  void OpenMode(int32_t which, Commands list, std::u16string query, bool toggle);
  void OpenQuickOpenProvider(int32_t which, Provider source, std::u16string query, bool toggle);
  // The registry must outlive the overlay.
  void BindPanels(const dock::PanelRegistry& registry,
                  std::function<void(const std::u16string&)> openPanel);
  void BindSettings(std::function<std::vector<SettingsSearchEntry>()> entries,
                    std::function<std::vector<SettingsSearchSection>()> sections,
                    std::function<void(const std::u16string&)> openSetting);
  // Every search entry of the panel as a "Preferences: " command, read from the panel each time
  // the commands are listed. The panel must outlive the overlay. Defined with the settings panel
  // (ui/settings), which stands above this library: callers link it anyway.
  void BindSettings(const SettingsPanel& panel, std::function<void(const std::u16string&)> openSetting);
  std::shared_ptr<StackPanel> CreateTopBar(std::vector<std::shared_ptr<Element>> leading,
                                           std::vector<std::shared_ptr<Element>> trailing,
                                           bool withButtons);
  std::shared_ptr<TextBox> CreateMenuSearchBox();

  bool OnKeyDown(KeyEvent& e) override;

  std::function<void()> onClosed;
  std::function<void()> onOpenPreferences;
  std::function<void()> onOpenThemes;
  std::function<Commands()> quickOpenItems;
  Provider quickOpenProvider;
  std::function<Commands()> commandSource;
  std::vector<std::function<Commands()>> extraCommandSources;
  std::function<Commands()> panelCommands;
  std::function<Commands()> settingsCommands;
  std::weak_ptr<Element> restoreFocus;
  int32_t mode = kClosed;
  bool forwardingSearch = false;

 private:
  bool BeginOpening(int32_t which, bool toggle);
  void FinishOpening(std::u16string query);
  void Closed();
};

// Appends a panel's "Open X Panel" entry, first removing the entries it stands for ("X",
// "Focus X", "Show X", "Open X" and itself) and taking over their shortcut.
void MergePanelCommand(std::vector<CommandPaletteDialog::Command>& list,
                       CommandPaletteDialog::Command panel);

}  // namespace crl::ui
