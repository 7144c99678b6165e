#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/basic/button.h"
#include "ui/controls/basic/label.h"
#include "ui/controls/choice/combo_box.h"
#include "ui/core/containers.h"
#include "ui/core/scroll_viewer.h"
#include "ui/dialogs/empty_state.h"
#include "ui/text_editing/text_box.h"
#include "ui/views/tree/tree_view.h"

namespace crl::ui {

// The body of a settings dialog: a searchable tree of pages on the left and, on the right, the
// current page (title, help line and the form its owner builds) or the results of a search over
// every setting. The panel owns no settings; its owner describes them as pages and entries.
class SettingsPanel : public AnchorPanel {
 public:
  struct Page {
    std::u16string id;
    std::u16string parentId;
    std::u16string title;
    std::u16string help;
  };
  struct SearchEntry {
    std::u16string id;
    std::u16string pageId;
    std::u16string label;
    std::u16string description;
    std::vector<std::u16string> keywords;
    std::u16string targetId;
  };

  SettingsPanel();
  ~SettingsPanel() override;

  void SetPages(std::vector<Page> newPages, std::vector<SearchEntry> newEntries);
  bool ShowPage(const std::u16string& id, bool notify);
  void SetSearchText(std::u16string text);
  bool OpenSearchResult(const std::u16string& entryId);
  // "A / B / C": the titles from the root down to the page; a cycle of parents ends the walk.
  std::u16string PagePath(const std::u16string& pageId) const;
  // Whether the search view or the current page is shown.
  bool Searching() const { return !searchText.empty(); }
  const std::shared_ptr<AnchorPanel>& PageHost() const { return pageHost; }

  bool OnKeyDown(KeyEvent& e) override;
  void OnArrange(const Rect& r) override;

  std::function<void(const std::u16string&)> onPageRequested;
  std::function<void(const std::u16string&)> onSearchResultOpened;
  std::function<void(const std::u16string&)> onSearchTextChanged;

  std::shared_ptr<AnchorPanel> navigationPane;
  std::shared_ptr<TextBox> searchBox;
  std::shared_ptr<TreeView> categoryTree;
  std::shared_ptr<ComboBox> categoryPicker;
  std::shared_ptr<AnchorPanel> contentPane;
  std::shared_ptr<Label> pageTitle;
  std::shared_ptr<Label> pageHelp;
  std::shared_ptr<AnchorPanel> pageHost;
  std::shared_ptr<ScrollViewer> searchResults;
  std::shared_ptr<StackPanel> searchResultsContent;
  std::shared_ptr<EmptyState> noResults;
  std::vector<Page> pages;
  std::vector<SearchEntry> entries;
  std::vector<std::u16string> pageOrder;
  std::u16string currentPageId;
  std::u16string searchText;
  uint64_t resultCount = 0;
  std::vector<std::u16string> resultIds;

 private:
  const Page* FindPage(const std::u16string& id) const;
  const SearchEntry* FindEntry(const std::u16string& id) const;
  void RebuildNavigation();
  void UpdateHeader();
  void ApplySearch();
  void RebuildSearchResults(const std::vector<std::u16string>& ids);
  int32_t PageIndex(const std::u16string& id) const;
};

// Settings search text: lower-cased, runs of anything but letters and digits made one space,
// no leading or trailing space.
std::u16string NormalizeSettingsSearchText(std::u16string_view text);
// Whether every token of the normalised query occurs in the entry's search text; false without
// tokens.
bool SettingsEntryMatches(std::u16string_view entrySearchText, std::u16string_view normalizedQuery);

}  // namespace crl::ui
