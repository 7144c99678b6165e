#include "ui/settings/settings_panel.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "platform/text/char_class.h"
#include "ui/core/virtual_keys.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr char kSettingsSearchIcon[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"white\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<circle cx=\"11\" cy=\"11\" r=\"8\"/><line x1=\"21\" y1=\"21\" x2=\"16.7\" y2=\"16.7\"/></svg>";

constexpr int32_t kPanelKeyF = 'F';

// A layout anchored to all four sides of the parent at these distances.
ElementLayout PanelFill(float left, float top, float right, float bottom) {
  ElementLayout l;
  l.anchored = true;
  l.offsets[0] = left;
  l.offsets[1] = top;
  l.offsets[2] = right;
  l.offsets[3] = bottom;
  return l;
}

// A layout across the parent's top at a fixed height.
ElementLayout PanelTopStrip(float left, float top, float right, float height) {
  ElementLayout l = PanelFill(left, top, right, 0);
  l.anchorMax[1] = 0;
  l.fixedSize[1] = height;
  return l;
}

// A layout across the parent's bottom at a fixed height.
ElementLayout PanelBottomStrip(float left, float right, float bottom, float height) {
  ElementLayout l = PanelFill(left, 0, right, bottom);
  l.anchorMin[1] = 1;
  l.pivot[1] = 1;
  l.fixedSize[1] = height;
  return l;
}

// A layout between two fractions of the parent's width.
ElementLayout PanelColumns(float from, float to, float left, float top, float right, float bottom) {
  ElementLayout l = PanelFill(left, top, right, bottom);
  l.anchorMin[0] = from;
  l.anchorMax[0] = to;
  return l;
}

}  // namespace

std::u16string NormalizeSettingsSearchText(std::u16string_view text) {
  std::u16string out;
  bool pendingSpace = false;
  for (const char16_t unit : text) {
    if (!platform::IsLetterOrDigitUnit(unit)) {
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out.push_back(u' ');
    pendingSpace = false;
    out.push_back(platform::LowerCaseUnit(unit));
  }
  return out;
}

bool SettingsEntryMatches(std::u16string_view entrySearchText, std::u16string_view normalizedQuery) {
  bool anyToken = false;
  size_t start = 0;
  while (start < normalizedQuery.size()) {
    size_t end = normalizedQuery.find(u' ', start);
    if (end == std::u16string_view::npos) end = normalizedQuery.size();
    const std::u16string_view token = normalizedQuery.substr(start, end - start);
    if (!token.empty()) {
      anyToken = true;
      if (entrySearchText.find(token) == std::u16string_view::npos) return false;
    }
    start = end + 1;
  }
  return anyToken;
}

SettingsPanel::SettingsPanel() {
  SetAutomationId(u"SettingsPanel");
  SetAccessibleName(u"Settings");
  focusScope = false;

  navigationPane = std::make_shared<AnchorPanel>();
  navigationPane->SetAutomationId(u"SettingsNavigationPane");
  navigationPane->backgroundToken = style_token::chromeSurface;
  navigationPane->borderColorToken = style_token::border;
  navigationPane->borderWidthToken = style_token::borderWidth;

  searchBox = std::make_shared<TextBox>();
  searchBox->SetAutomationId(u"SettingsSearch");
  searchBox->SetAccessibleName(u"Search settings");
  searchBox->SetPlaceholder(u"Search settings");
  searchBox->icon = kSettingsSearchIcon;

  categoryTree = std::make_shared<TreeView>();
  categoryTree->SetAutomationId(u"SettingsCategories");
  categoryTree->SetAccessibleName(u"Settings Sections");

  categoryPicker = std::make_shared<ComboBox>();
  categoryPicker->SetAutomationId(u"SettingsCategoryPicker");
  categoryPicker->SetAccessibleName(u"Settings Section");
  categoryPicker->SetVisible(false);

  navigationPane->AddChild(searchBox);
  navigationPane->AddChild(categoryTree);
  navigationPane->AddChild(categoryPicker);

  contentPane = std::make_shared<AnchorPanel>();
  contentPane->SetAutomationId(u"SettingsContentPane");
  pageTitle = std::make_shared<Label>();
  pageTitle->SetAutomationId(u"SettingsPageTitle");
  pageTitle->textWeight = 1;
  pageTitle->SetWrap(true);
  pageTitle->textSizeToken = style_token::titleFontSize;
  pageHelp = std::make_shared<Label>();
  pageHelp->SetAutomationId(u"SettingsPageHelp");
  pageHelp->SetWrap(true);
  pageHelp->foregroundToken = style_token::textSecondary;
  pageHost = std::make_shared<AnchorPanel>();
  pageHost->SetAutomationId(u"SettingsPage");
  pageHost->SetAccessibleName(u"Settings Page");
  searchResults = std::make_shared<ScrollViewer>();
  searchResults->SetAutomationId(u"SettingsSearchResults");
  searchResults->SetAccessibleName(u"Settings Search Results");
  searchResults->SetVisible(false);
  searchResultsContent = std::make_shared<StackPanel>(1);
  searchResultsContent->SetAutomationId(u"SettingsSearchResultsContent");
  searchResultsContent->SetSpacingToken(style_token::spaceM);
  const float s = UiScale();
  searchResultsContent->padding[0] = 0;
  searchResultsContent->padding[1] = 2 * s;
  searchResultsContent->padding[2] = 12 * s;
  searchResultsContent->padding[3] = 10 * s;
  searchResults->SetContent(searchResultsContent);
  noResults = std::make_shared<EmptyState>(u"No settings found", u"Try a broader word or a related tag.");
  noResults->SetAutomationId(u"SettingsNoResults");
  noResults->SetCardStyle(true);
  noResults->SetVisible(false);
  contentPane->AddChild(pageTitle);
  contentPane->AddChild(pageHelp);
  contentPane->AddChild(pageHost);
  contentPane->AddChild(searchResults);
  contentPane->AddChild(noResults);

  AddChild(navigationPane);
  AddChild(contentPane);

  // The panel owns its children, so they never outlive it: a raw `this` is safe in their
  // callbacks, which only run while the panel is in the tree.
  searchBox->onChange = [this](const std::u16string& text) {
    searchText = text;
    ApplySearch();
  };
  searchBox->onEscape = [this] {
    if (searchText.empty() && searchBox->Text().empty()) return false;
    SetSearchText(u"");
    return true;
  };
  searchBox->onSubmit = [this] {
    if (!resultIds.empty()) OpenSearchResult(resultIds.front());
  };
  categoryTree->onSelectionChanged = [this](const std::u16string& id) { ShowPage(id, true); };
  categoryPicker->onSelectionChanged = [this](int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(pageOrder.size())) return;
    ShowPage(pageOrder[static_cast<size_t>(index)], true);
  };
}

SettingsPanel::~SettingsPanel() = default;

const SettingsPanel::Page* SettingsPanel::FindPage(const std::u16string& id) const {
  for (const Page& p : pages) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

const SettingsPanel::SearchEntry* SettingsPanel::FindEntry(const std::u16string& id) const {
  for (const SearchEntry& e : entries) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

int32_t SettingsPanel::PageIndex(const std::u16string& id) const {
  const auto it = std::find(pageOrder.begin(), pageOrder.end(), id);
  return it == pageOrder.end() ? -1 : static_cast<int32_t>(it - pageOrder.begin());
}

void SettingsPanel::RebuildNavigation() {
  std::vector<std::shared_ptr<TreeNode>> nodes(pages.size());
  std::vector<bool> owner(pages.size(), false);
  std::unordered_set<std::u16string> seen;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (!seen.insert(pages[i].id).second) continue;
    auto node = std::make_shared<TreeNode>();
    node->id = pages[i].id;
    node->label = pages[i].title;
    nodes[i] = std::move(node);
    owner[i] = true;
  }
  const auto nodeOf = [&](const std::u16string& id) -> std::shared_ptr<TreeNode> {
    for (size_t i = 0; i < pages.size(); ++i) {
      if (owner[i] && pages[i].id == id) return nodes[i];
    }
    return nullptr;
  };
  std::vector<std::shared_ptr<TreeNode>> roots;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (!owner[i]) continue;
    const std::shared_ptr<TreeNode> parent =
        pages[i].parentId.empty() ? nullptr : nodeOf(pages[i].parentId);
    // Pages that name each other as parents would own each other and have no root to be shown
    // from: the page that would close the circle stands at the top instead.
    bool closesCircle = false;
    for (std::shared_ptr<TreeNode> up = parent; up && !closesCircle; up = up->parent.lock()) {
      closesCircle = up == nodes[i];
    }
    if (parent && !closesCircle) {
      parent->children.push_back(nodes[i]);
      nodes[i]->parent = parent;
    } else {
      roots.push_back(nodes[i]);
    }
  }
  categoryTree->SetRootNodes(std::move(roots));
}

void SettingsPanel::SetPages(std::vector<Page> newPages, std::vector<SearchEntry> newEntries) {
  pages = std::move(newPages);
  entries = std::move(newEntries);
  RebuildNavigation();
  if (!FindPage(currentPageId)) currentPageId = pages.empty() ? std::u16string() : pages.front().id;
  pageOrder.clear();
  std::vector<std::u16string> titles;
  for (const Page& p : pages) {
    pageOrder.push_back(p.id);
    titles.push_back(p.title);
  }
  categoryPicker->SetItems(std::move(titles));
  categoryPicker->SetSelectedIndex(PageIndex(currentPageId), false);
  categoryTree->SetSelectedId(currentPageId, false);
  ApplySearch();
  if (searchText.empty() && !currentPageId.empty()) {
    UpdateHeader();
    if (onPageRequested) {
      auto callback = onPageRequested;
      callback(currentPageId);
    }
  }
}

void SettingsPanel::UpdateHeader() {
  const Page* page = FindPage(currentPageId);
  pageTitle->SetText(page ? page->title : std::u16string());
  pageHelp->SetText(page ? page->help : std::u16string());
}

bool SettingsPanel::ShowPage(const std::u16string& id, bool notify) {
  if (!FindPage(id)) return false;
  const std::shared_ptr<Element> keep = shared_from_this();
  if (!searchText.empty() || !searchBox->Text().empty()) {
    searchText.clear();
    searchBox->SetText(u"");
  }
  const bool changed = id != currentPageId;
  currentPageId = id;
  categoryTree->SetSelectedId(id, false);
  categoryPicker->SetSelectedIndex(PageIndex(id), false);
  pageHost->SetVisible(true);
  searchResults->SetVisible(false);
  noResults->SetVisible(false);
  UpdateHeader();
  if (notify && (changed || pageHost->Children().empty()) && onPageRequested) {
    auto callback = onPageRequested;
    callback(id);
  }
  return true;
}

void SettingsPanel::SetSearchText(std::u16string text) {
  if (text == searchText && text == searchBox->Text()) return;
  searchText = text;
  const bool boxChanges = searchBox->Text() != text;
  searchBox->SetText(std::move(text));
  // The box reports only a change of its own text; the search must follow either way.
  if (!boxChanges || searchBox->Text() != searchText) ApplySearch();
}

std::u16string SettingsPanel::PagePath(const std::u16string& pageId) const {
  std::vector<std::u16string> titles;
  std::unordered_set<std::u16string> visited;
  std::u16string id = pageId;
  while (!id.empty() && visited.insert(id).second) {
    const Page* page = FindPage(id);
    if (!page) break;
    titles.push_back(page->title);
    id = page->parentId;
  }
  std::u16string path;
  for (auto it = titles.rbegin(); it != titles.rend(); ++it) {
    if (!path.empty()) path += u" / ";
    path += *it;
  }
  return path;
}

void SettingsPanel::ApplySearch() {
  const std::shared_ptr<Element> keep = shared_from_this();
  if (onSearchTextChanged) {
    auto callback = onSearchTextChanged;
    callback(searchText);
  }
  if (!searchText.empty()) {
    searchBox->SetHighlight(1);
    const std::u16string query = NormalizeSettingsSearchText(searchText);
    resultIds.clear();
    for (const SearchEntry& e : entries) {
      std::u16string haystack = e.label + u" " + e.description + u" " + PagePath(e.pageId);
      for (const std::u16string& k : e.keywords) haystack += u" " + k;
      if (SettingsEntryMatches(NormalizeSettingsSearchText(haystack), query)) resultIds.push_back(e.id);
    }
    resultCount = resultIds.size();
    pageHost->SetVisible(false);
    RebuildSearchResults(resultIds);
    searchResults->SetVisible(resultCount > 0);
    noResults->SetVisible(resultCount == 0);
    pageTitle->SetText(u"Search Results");
    std::u16string count;
    for (const char c : std::to_string(resultCount)) count.push_back(static_cast<char16_t>(c));
    pageHelp->SetText(count + (resultCount == 1 ? u" setting matches " : u" settings match ") + u"\"" +
                      searchText + u"\".");
    Invalidate(kDirtyAll);
    return;
  }
  resultCount = 0;
  resultIds.clear();
  searchBox->SetHighlight(0);
  searchResults->SetVisible(false);
  noResults->SetVisible(false);
  pageHost->SetVisible(true);
  UpdateHeader();
}

void SettingsPanel::RebuildSearchResults(const std::vector<std::u16string>& ids) {
  searchResultsContent->ClearChildren();
  for (const std::u16string& id : ids) {
    const SearchEntry* entry = FindEntry(id);
    if (!entry) continue;
    auto card = std::make_shared<AnchorPanel>();
    card->SetAutomationId(u"SettingsSearchResult." + entry->id);
    card->SetPreferredSize({0, 102});
    card->backgroundToken = style_token::surface;
    card->borderColorToken = style_token::border;
    card->borderWidthToken = style_token::borderWidth;
    card->cornerRadiusToken = style_token::radiusMedium;
    auto open = std::make_shared<Button>(entry->label);
    open->SetAutomationId(u"SettingsSearchOpen." + entry->id);
    open->SetAccessibleName(entry->label + u". " + entry->description);
    open->SetLayout(PanelTopStrip(10, 8, 10, 34));
    open->focusable = true;
    const std::weak_ptr<Element> weakSelf = weak_from_this();
    open->onClick = [this, weakSelf, entryId = entry->id] {
      if (const auto self = weakSelf.lock()) OpenSearchResult(entryId);
    };
    auto description = std::make_shared<Label>(entry->description);
    description->SetWrap(true);
    description->foregroundToken = style_token::textSecondary;
    description->SetLayout(PanelTopStrip(14, 46, 14, 28));
    std::u16string pathText = PagePath(entry->pageId);
    if (!entry->keywords.empty()) {
      pathText += u"  |  ";
      for (size_t i = 0; i < entry->keywords.size(); ++i) {
        if (i) pathText += u", ";
        pathText += entry->keywords[i];
      }
    }
    auto path = std::make_shared<Label>(std::move(pathText));
    path->foregroundToken = style_token::textMuted;
    path->textSizeToken = style_token::smallFontSize;
    path->SetLayout(PanelBottomStrip(14, 14, 7, 22));
    card->AddChild(open);
    card->AddChild(description);
    card->AddChild(path);
    searchResultsContent->AddChild(card);
  }
  searchResults->ScrollTo(0, 0);
}

bool SettingsPanel::OpenSearchResult(const std::u16string& entryId) {
  const SearchEntry* found = FindEntry(entryId);
  if (!found) return false;
  const SearchEntry entry = *found;
  const std::shared_ptr<Element> keep = shared_from_this();
  SetSearchText(u"");
  ShowPage(entry.pageId, true);
  if (onSearchResultOpened) {
    auto callback = onSearchResultOpened;
    callback(entry.id);
  }
  if (pageHost->bounds.width > 0 && pageHost->bounds.height > 0) {
    const Rect b = pageHost->bounds;
    pageHost->Measure({b.width, b.width, b.height, b.height});
    pageHost->Arrange(b);
  }
  if (!entry.targetId.empty()) {
    if (const auto target = pageHost->FindById(entry.targetId)) {
      for (Element* e = target->Parent(); e && e != pageHost.get(); e = e->Parent()) {
        if (auto* viewer = dynamic_cast<ScrollViewer*>(e)) {
          const Rect viewport = viewer->bounds;
          const Rect t = target->bounds;
          if (t.y < viewport.y) {
            viewer->ScrollTo(viewer->offset.x, viewer->offset.y - (viewport.y - t.y));
          } else if (t.y + t.height > viewport.y + viewport.height) {
            viewer->ScrollTo(viewer->offset.x,
                             viewer->offset.y + (t.y + t.height - viewport.y - viewport.height));
          }
          break;
        }
      }
      target->Focus();
    }
  }
  if (Window()) Announce(entry.label + u" opened");
  return true;
}

bool SettingsPanel::OnKeyDown(KeyEvent& e) {
  const KeyMod chord = e.modifiers & (kModCtrl | kModShift | kModAlt);
  if (e.key == kPanelKeyF && chord == kModCtrl) {
    searchBox->Focus();
    searchBox->SelectAll();
    return true;
  }
  if (e.key == vk::kDown && chord == 0 && searchBox->HasFocus() && !resultIds.empty()) {
    const auto button = searchResultsContent->FindById(u"SettingsSearchOpen." + resultIds.front());
    return button && button->Focus();
  }
  return false;
}

void SettingsPanel::OnArrange(const Rect& r) {
  const Style& st = CurrentStyle();
  const float w = r.width;
  const bool narrow = w < st.settingsFieldMinWidth + st.settingsLabelWidth + st.spaceXL + st.spaceM;
  if (narrow) {
    const float strip = 2 * st.spaceS + st.controlHeightLarge;
    navigationPane->SetLayout(PanelTopStrip(0, 0, 0, strip));
    contentPane->SetLayout(PanelFill(0, strip + st.spaceXS, 0, 0));
    searchBox->SetPlaceholder(u"Search");
    searchBox->SetLayout(PanelColumns(0, 0.47f, st.spaceL, st.spaceS, st.spaceS, st.spaceS));
    categoryTree->SetVisible(false);
    categoryPicker->SetVisible(true);
    categoryPicker->SetLayout(PanelColumns(0.47f, 1, st.spaceS, st.spaceS, st.spaceL, st.spaceS));
    pageTitle->SetVisible(false);
    pageHelp->SetVisible(false);
    pageHost->SetLayout(PanelFill(0, 0, st.spaceL, 0));
    searchResults->SetLayout(PanelFill(0, 0, 0, 0));
    noResults->SetLayout(PanelFill(0, 0, st.spaceL, st.spaceM));
  } else {
    const float n = std::min(st.settingsLabelWidth, st.settingsLabelFraction * w);
    ElementLayout nav = PanelFill(0, 0, 0, 0);
    nav.anchorMax[0] = 0;
    nav.fixedSize[0] = n;
    navigationPane->SetLayout(nav);
    contentPane->SetLayout(PanelFill(n + st.spaceXL + st.spaceM, 0, 0, 0));
    searchBox->SetPlaceholder(u"Search settings");
    searchBox->SetLayout(PanelTopStrip(st.spaceL, st.spaceL, st.spaceL, st.controlHeightLarge));
    categoryTree->SetVisible(true);
    categoryTree->SetLayout(
        PanelFill(st.spaceM, 2 * st.spaceL + st.controlHeightLarge, st.spaceM, st.spaceM));
    categoryPicker->SetVisible(false);
    const float h = st.barHeight + st.controlHeightLarge + st.spaceM + st.spaceXS + st.spaceS + st.spaceXS;
    pageTitle->SetVisible(true);
    pageTitle->SetLayout(PanelTopStrip(0, st.spaceM, st.spaceL, st.controlHeightLarge));
    pageHelp->SetVisible(true);
    pageHelp->SetLayout(PanelTopStrip(0, st.controlHeightLarge + st.spaceM + st.spaceXS, st.spaceL,
                                      st.barHeight));
    pageHost->SetLayout(PanelFill(0, h, st.spaceL, 0));
    searchResults->SetLayout(PanelFill(0, h, 0, 0));
    noResults->SetLayout(PanelFill(0, h, st.spaceL, st.spaceM));
  }
  ArrangeChildren(r);
}

}  // namespace crl::ui
