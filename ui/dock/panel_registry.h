#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace crl::ui::dock {

class DockablePanel;

// One registered panel: how to make it and what the docking system may do with it.
struct PanelEntry {
  std::u16string id;
  std::u16string title;
  std::function<std::shared_ptr<DockablePanel>()> factory;
  bool canMove = true;
  bool canFloat = true;
  bool canClose = true;
  bool canTab = true;
  bool literalTitle = false;  // the title is user text, shown untranslated
};

// The panels the main view registers, one entry per id (ids compared exactly).
class PanelRegistry {
 public:
  // Registering an id that exists replaces its title, factory and flags.
  void Register(PanelEntry entry) {
    for (PanelEntry& e : entries_) {
      if (e.id == entry.id) {
        e = std::move(entry);
        return;
      }
    }
    entries_.push_back(std::move(entry));
  }
  void Unregister(std::u16string_view id) {
    std::erase_if(entries_, [&](const PanelEntry& e) { return e.id == id; });
  }
  const PanelEntry* Find(std::u16string_view id) const {
    for (const PanelEntry& e : entries_) {
      if (e.id == id) return &e;
    }
    return nullptr;
  }
  // The entry's title, or the id itself when there is no entry.
  std::u16string TitleOf(std::u16string_view id) const {
    const PanelEntry* e = Find(id);
    return e ? e->title : std::u16string(id);
  }
  const std::vector<PanelEntry>& Entries() const { return entries_; }

 private:
  std::vector<PanelEntry> entries_;
};

}  // namespace crl::ui::dock
