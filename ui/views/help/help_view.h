#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/containers.h"
#include "ui/core/splitter.h"
#include "ui/dialogs/empty_state.h"
#include "ui/text_editing/text_box.h"
#include "ui/views/markdown/markdown_view.h"
#include "ui/views/tree/tree_view.h"

namespace crl::ui {

// One help page as the owner supplies it.
struct HelpPage {
  std::string id;  // UTF-8; a lookup takes the first page with it
  std::u16string section;
  std::u16string title;
  std::u16string markdown;
};

// A reader for help pages: a search box and the pages grouped by section on the left, the page
// being read on the right, and a message in its place when the search finds nothing. It knows
// nothing of where the pages come from.
class HelpView : public DockPanel {
 public:
  HelpView();
  ~HelpView() override;

  // Replaces the pages, filters them by what the search box holds and shows the first.
  void SetPages(std::vector<HelpPage> pages);
  // The page with the id; else the first listed page; else the first page. A page hidden by the
  // search clears the search so that it is listed again.
  void ShowPage(std::string_view id);
  // The focus to the search box, the caret after its text.
  void FocusSearch();

  const std::string& CurrentPageId() const { return currentPageId_; }
  const std::shared_ptr<TextBox>& SearchBox() const { return search_; }
  const std::shared_ptr<TreeView>& PageList() const { return list_; }
  const std::shared_ptr<MarkdownView>& PageView() const { return page_; }
  const std::shared_ptr<EmptyState>& NoMatchMessage() const { return noMatch_; }

  // Ctrl+F searches; Escape clears the search, or with an empty search asks to close.
  bool OnKeyDown(KeyEvent& e) override;

  // Run when Escape is pressed with an empty search.
  std::function<void()> onCloseRequested;

 private:
  void ApplySearch();
  void ShowCurrentPage();
  void ClearSearch();
  const HelpPage* FindPage(std::string_view id) const;
  bool IsMatch(const HelpPage* page) const;

  std::vector<HelpPage> pages_;
  std::vector<const HelpPage*> matches_;
  std::string currentPageId_;
  // Set while the view selects a row itself, so that the list's callback tells it from the
  // user's choice.
  bool syncing_ = false;
  std::shared_ptr<Splitter> splitter_;
  std::shared_ptr<DockPanel> left_;
  std::shared_ptr<TextBox> search_;
  std::shared_ptr<TreeView> list_;
  std::shared_ptr<DockPanel> right_;
  std::shared_ptr<EmptyState> noMatch_;
  std::shared_ptr<MarkdownView> page_;
};

// Whether a page passes a search: an empty search passes every page; otherwise the search,
// lower-cased but neither trimmed nor split, is looked for in the lower-cased title, section and
// Markdown text.
bool HelpPageMatches(const HelpPage& page, std::u16string_view search);

}  // namespace crl::ui
