#include "ui/dialogs/quick_access.h"
#include "ui/settings/settings_panel.h"

namespace crl::ui {

void QuickAccessOverlay::BindSettings(const SettingsPanel& panel,
                                      std::function<void(const std::u16string&)> openSetting) {
  const SettingsPanel* source = &panel;
  BindSettings(
      [source] {
        std::vector<SettingsSearchEntry> list;
        for (const SettingsPanel::SearchEntry& e : source->entries) {
          list.push_back({e.id, e.pageId, e.label, e.description, e.keywords});
        }
        return list;
      },
      [source] {
        std::vector<SettingsSearchSection> sections;
        for (const SettingsPanel::Page& p : source->pages) sections.push_back({p.id, p.title});
        return sections;
      },
      std::move(openSetting));
}

}  // namespace crl::ui
