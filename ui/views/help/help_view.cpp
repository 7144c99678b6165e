#include "ui/views/help/help_view.h"

#include <algorithm>
#include <utility>

#include "platform/text/text_conversion.h"
#include "ui/core/virtual_keys.h"
#include "ui/views/common/search_text.h"

namespace crl::ui {
namespace {

constexpr float kListShare = 0.26f;
constexpr float kMinimumPane = 170;
constexpr char16_t kSectionPrefix[] = u"part:";


}  // namespace

bool HelpPageMatches(const HelpPage& page, std::u16string_view search) {
  if (search.empty()) return true;
  const std::u16string needle = ToLowerCopy(search);
  for (const std::u16string* text : {&page.title, &page.section, &page.markdown}) {
    if (ToLowerCopy(*text).find(needle) != std::u16string::npos) return true;
  }
  return false;
}

HelpView::HelpView()
    : splitter_(std::make_shared<Splitter>(0)),
      left_(std::make_shared<DockPanel>()),
      search_(std::make_shared<TextBox>()),
      list_(std::make_shared<TreeView>()),
      right_(std::make_shared<DockPanel>()),
      noMatch_(std::make_shared<EmptyState>()),
      page_(std::make_shared<MarkdownView>()) {
  automationId = u"Help";
  accessibleName = u"Help";
  splitter_->ratio = kListShare;
  splitter_->minimumPane = kMinimumPane;
  AddChild(splitter_);
  SetDock(splitter_.get(), 4);

  search_->automationId = u"HelpSearch";
  search_->accessibleName = u"Search help";
  search_->SetPlaceholder(u"Search help");
  search_->icon = kSearchIconSvg;
  list_->automationId = u"HelpPages";
  list_->accessibleName = u"Help pages";
  left_->AddChild(search_);
  left_->SetDock(search_.get(), 1);
  left_->AddChild(list_);
  left_->SetDock(list_.get(), 4);

  noMatch_->automationId = u"HelpNoMatch";
  noMatch_->accessibleName = u"No matching page";
  noMatch_->visible = false;
  page_->automationId = u"HelpPage";
  right_->AddChild(noMatch_);
  right_->SetDock(noMatch_.get(), 4);
  right_->AddChild(page_);
  right_->SetDock(page_.get(), 4);

  splitter_->SetFirst(left_);
  splitter_->SetSecond(right_);

  // The destructor takes these back, so a child held past the view never calls into it.
  search_->onChange = [this](const std::u16string&) { ApplySearch(); };
  search_->onEscape = [this] {
    if (search_->Text().empty()) return false;
    ClearSearch();
    return true;
  };
  list_->onSelectionChanged = [this](const std::u16string& id) {
    if (syncing_) return;
    ShowPage(platform::NarrowText(id));
  };
}

HelpView::~HelpView() {
  search_->onChange = nullptr;
  search_->onEscape = nullptr;
  list_->onSelectionChanged = nullptr;
}

void HelpView::SetPages(std::vector<HelpPage> pages) {
  pages_ = std::move(pages);
  currentPageId_.clear();
  matches_.clear();
  ApplySearch();
  if (!pages_.empty()) ShowPage(pages_.front().id);
}

const HelpPage* HelpView::FindPage(std::string_view id) const {
  const auto it = std::find_if(pages_.begin(), pages_.end(),
                               [&](const HelpPage& page) { return page.id == id; });
  return it == pages_.end() ? nullptr : &*it;
}

bool HelpView::IsMatch(const HelpPage* page) const {
  return std::find(matches_.begin(), matches_.end(), page) != matches_.end();
}

void HelpView::ApplySearch() {
  const std::u16string search = search_->Text();
  matches_.clear();
  for (const HelpPage& page : pages_) {
    if (HelpPageMatches(page, search)) matches_.push_back(&page);
  }
  // A section that comes back after another one starts a second row with the same id.
  std::vector<std::shared_ptr<TreeNode>> roots;
  for (const HelpPage* page : matches_) {
    if (roots.empty() || roots.back()->label != page->section) {
      auto section = std::make_shared<TreeNode>();
      section->id = kSectionPrefix + page->section;
      section->label = page->section;
      section->expanded = true;
      roots.push_back(std::move(section));
    }
    auto row = std::make_shared<TreeNode>();
    row->id = platform::WidenText(page->id);
    row->label = page->title;
    row->parent = roots.back();
    roots.back()->children.push_back(std::move(row));
  }
  list_->SetRootNodes(std::move(roots));
  if (matches_.empty()) {
    page_->SetVisible(false);
    noMatch_->SetVisible(true);
    noMatch_->SetHeading(u"No help page contains \"" + search + u"\".");
    noMatch_->SetText(u"Clear the search to go back to the page you were reading.", {});
    Invalidate(kDirtyAll);
    return;
  }
  page_->SetVisible(true);
  noMatch_->SetVisible(false);
  if (!IsMatch(FindPage(currentPageId_))) currentPageId_ = matches_.front()->id;
  ShowCurrentPage();
}

void HelpView::ShowCurrentPage() {
  const HelpPage* page = FindPage(currentPageId_);
  if (!page) return;
  page_->SetMarkdown(page->markdown);
  syncing_ = true;
  list_->SetSelectedId(platform::WidenText(page->id), false);
  syncing_ = false;
}

void HelpView::ShowPage(std::string_view id) {
  const HelpPage* page = FindPage(id);
  if (!page) page = !matches_.empty() ? matches_.front() : !pages_.empty() ? &pages_.front() : nullptr;
  if (!page) return;
  currentPageId_ = page->id;
  if (IsMatch(page)) {
    ShowCurrentPage();
  } else {
    ClearSearch();
  }
}

void HelpView::ClearSearch() {
  search_->SetText({});
  // Setting the text runs the search when it changed; running it again costs nothing and
  // covers a box that was already empty.
  ApplySearch();
}

void HelpView::FocusSearch() {
  search_->Focus();
  const size_t end = search_->Text().size();
  search_->SetSelection(end, end);
}

bool HelpView::OnKeyDown(KeyEvent& e) {
  if (e.key == 'F' && (e.modifiers & kModCtrl)) {
    FocusSearch();
    return true;
  }
  if (e.key != vk::kEscape) return false;
  if (search_->Text().empty()) {
    if (onCloseRequested) {
      auto callback = onCloseRequested;
      callback();
    }
  } else {
    ClearSearch();
  }
  return true;
}

}  // namespace crl::ui
