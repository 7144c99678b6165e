#include "ui/dialogs/quick_access.h"

#include <algorithm>

#include "ui/controls/basic/button.h"
#include "ui/decorations/decoration_painting.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int32_t kQuickP = 80;

constexpr char kPaletteGlyph[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"white\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<path d=\"M12 3a9 9 0 1 0 0 18c1.1 0 1.7-.8 1.7-1.7 0-.5-.2-.9-.5-1.2-.3-.3-.5-.7-.5-1.2 "
    "0-.9.8-1.7 1.7-1.7H16a5 5 0 0 0 5-5c0-4-4-7.2-9-7.2z\"/>"
    "<circle cx=\"7.5\" cy=\"11\" r=\"1\"/><circle cx=\"10\" cy=\"7\" r=\"1\"/>"
    "<circle cx=\"15\" cy=\"7.5\" r=\"1\"/></svg>";
constexpr char kGearGlyph[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"white\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<circle cx=\"12\" cy=\"12\" r=\"3\"/><path d=\"M12 2v3M12 19v3M2 12h3M19 12h3"
    "M4.9 4.9l2.1 2.1M17 17l2.1 2.1M4.9 19.1 7 17M17 7l2.1-2.1\"/></svg>";
constexpr char kSearchGlyph[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"white\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<circle cx=\"11\" cy=\"11\" r=\"8\"/><path d=\"m21 21-4.3-4.3\"/></svg>";

// The bar above the workspace: at least a toolbar high, on chrome glass when that is in force.
class QuickAccessBar : public StackPanel {
 public:
  QuickAccessBar() : StackPanel(0) {}
  Size OnMeasure(const SizeConstraints& c) override {
    Size size = StackPanel::OnMeasure(c);
    size.height = std::max(size.height, CurrentStyle().barHeight);
    if (respectsSafeArea) size.height += SafeAreaInsets()[1];
    return {std::max(c.minWidth, std::min(size.width, c.maxWidth)),
            std::max(c.minHeight, std::min(size.height, c.maxHeight))};
  }
  void PaintBackground(Renderer& renderer) override {
    const Color fill = ResolveColorToken(backgroundToken, backgroundColor);
    Element* root = RootOf();
    const Rect wallpaper = root ? root->bounds : bounds;
    if (PaintChromeGlass(renderer, wallpaper, bounds, fill)) return;
    StackPanel::PaintBackground(renderer);
  }
};

void RightMargin(Element& e) {
  e.margin[0] = e.margin[1] = e.margin[3] = 0;
  e.margin[2] = 6 * UiScale();
}

}  // namespace

void MergePanelCommand(std::vector<CommandPaletteDialog::Command>& list,
                       CommandPaletteDialog::Command panel) {
  const std::u16string& t = panel.title;
  const std::u16string_view open = u"Open ", suffix = u" Panel";
  if (t.size() >= 12 && t.starts_with(open) && t.ends_with(suffix)) {
    const std::u16string name = t.substr(open.size(), t.size() - open.size() - suffix.size());
    const std::u16string aliases[] = {name, u"Focus " + name, u"Show " + name, u"Open " + name, t};
    std::erase_if(list, [&](const CommandPaletteDialog::Command& c) {
      if (std::find(std::begin(aliases), std::end(aliases), c.title) == std::end(aliases)) return false;
      if (!c.detail.empty()) panel.detail = c.detail;
      return true;
    });
  }
  list.push_back(std::move(panel));
}

QuickAccessOverlay::QuickAccessOverlay() {
  SetAutomationId(u"QuickAccess.Overlay");
  onDismissed = [this] { Closed(); };
}

void QuickAccessOverlay::Closed() {
  mode = kClosed;
  const std::shared_ptr<Element> previous = restoreFocus.lock();
  restoreFocus.reset();
  if (previous && previous->Focus()) RequestWindowFrame();
  if (onClosed) {
    auto callback = onClosed;
    callback();
  }
}

bool QuickAccessOverlay::BeginOpening(int32_t which, bool toggle) {
  if (which == kClosed) return false;
  if (!open) {
    Element* focused = FocusedElement();
    if (focused && focused != this && focused != input.get()) restoreFocus = focused->weak_from_this();
  } else if (which == mode && toggle) {
    Dismiss();
    return false;
  }
  mode = which;
  return true;
}

void QuickAccessOverlay::FinishOpening(std::u16string query) {
  if (!query.empty()) input->SetText(std::move(query));
  input->Focus();
  RequestWindowFrame();
  Invalidate(kDirtyAll);
}

void QuickAccessOverlay::OpenMode(int32_t which, Commands list, std::u16string query, bool toggle) {
  if (!BeginOpening(which, toggle)) return;
  if (which == kQuickOpen) {
    Open(std::move(list), u"Quick Open", u"Up/Down select   Enter open   Esc close",
         u"Search items, documents, and panels...", u"No matching items", true);
  } else {
    Open(std::move(list), u"Quick Commands", u"Up/Down or Tab select   Enter run   Esc close",
         u"Search commands...", u"No matching commands", false);
  }
  FinishOpening(std::move(query));
}

void QuickAccessOverlay::OpenQuickOpenProvider(int32_t which, Provider source, std::u16string query,
                                               bool toggle) {
  if (which == kClosed || !source || !BeginOpening(which, toggle)) return;
  OpenWithProvider(std::move(source), u"Quick Open", u"Up/Down select   Enter open   Esc close",
                   u"Search items, documents, and panels...", u"No matching items", true);
  FinishOpening(std::move(query));
}

void QuickAccessOverlay::Show(int32_t which, std::u16string query, bool toggle) {
  if (which == kQuickOpen && quickOpenProvider) {
    OpenQuickOpenProvider(kQuickOpen, quickOpenProvider, std::move(query), toggle);
    return;
  }
  const std::function<Commands()>& builder = which == kQuickOpen ? quickOpenItems : commandSource;
  if (which != kQuickCommands && !builder) return;
  if (which == kQuickCommands && !builder && !panelCommands && !settingsCommands) return;
  Commands list = builder ? builder() : Commands{};
  if (which == kQuickCommands) {
    for (const auto& source : extraCommandSources) {
      if (!source) continue;
      for (Command& c : source()) list.push_back(std::move(c));
    }
    if (panelCommands) {
      for (Command& panel : panelCommands()) MergePanelCommand(list, std::move(panel));
    }
    if (settingsCommands) {
      for (Command& c : settingsCommands()) list.push_back(std::move(c));
    }
  }
  OpenMode(which, std::move(list), std::move(query), toggle);
}

void QuickAccessOverlay::BindPanels(const dock::PanelRegistry& registry,
                                    std::function<void(const std::u16string&)> openPanel) {
  panelCommands = [&registry, openPanel] {
    Commands list;
    for (const dock::PanelEntry& entry : registry.Entries()) {
      Command c;
      c.title = u"Open " + entry.title + u" Panel";
      c.detail = u"PANEL";
      c.keywords = u"panel window view " + entry.title + u" " + entry.id;
      c.action = [openPanel, id = entry.id] {
        if (openPanel) openPanel(id);
      };
      list.push_back(std::move(c));
    }
    return list;
  };
}

void QuickAccessOverlay::BindSettings(std::function<std::vector<SettingsSearchEntry>()> entries,
                                      std::function<std::vector<SettingsSearchSection>()> sections,
                                      std::function<void(const std::u16string&)> openSetting) {
  settingsCommands = [entries, sections, openSetting] {
    Commands list;
    if (!entries) return list;
    const std::vector<SettingsSearchSection> all = sections ? sections() : std::vector<SettingsSearchSection>{};
    for (const SettingsSearchEntry& entry : entries()) {
      Command c;
      c.title = u"Preferences: " + entry.label;
      c.detail = u"SETTING";
      c.keywords = u"settings preferences " + entry.id + u" " + entry.sectionId + u" " + entry.note;
      for (const std::u16string& word : entry.keywords) c.keywords += u" " + word;
      const auto section = std::find_if(all.begin(), all.end(),
                                        [&](const SettingsSearchSection& s) { return s.id == entry.sectionId; });
      if (section != all.end()) c.keywords += u" " + section->title;
      c.action = [openSetting, id = entry.id] {
        if (openSetting) openSetting(id);
      };
      list.push_back(std::move(c));
    }
    return list;
  };
}

bool QuickAccessOverlay::OnKeyDown(KeyEvent& e) {
  const KeyMod chord = e.modifiers & (kModCtrl | kModShift | kModAlt);
  if (e.key == kQuickP && (chord == kModCtrl || chord == (kModCtrl | kModShift))) {
    const bool wasOpen = open;
    const int32_t wasMode = mode;
    Show(chord == kModCtrl ? kQuickOpen : kQuickCommands, u"", true);
    return open != wasOpen || mode != wasMode;
  }
  if (!open || ((e.modifiers & kModCtrl) && (e.modifiers & kModAlt))) return false;
  return CommandPaletteDialog::OnKeyDown(e);
}

std::shared_ptr<TextBox> QuickAccessOverlay::CreateMenuSearchBox() {
  auto box = std::make_shared<TextBox>();
  box->SetAutomationId(u"QuickAccess.Search");
  box->icon = kSearchGlyph;
  box->SetPreferredSize({0, 30 * UiScale()});
  box->SetPlaceholder(u"Search commands (Ctrl+Shift+P)");
  box->SetAccessibleName(u"Search all commands");
  box->SetTooltip(u"Find and run any command");
  const std::weak_ptr<Element> weakSelf = weak_from_this();
  const std::weak_ptr<TextBox> weakBox = box;
  box->onChange = [this, weakSelf, weakBox](const std::u16string& text) {
    const auto self = weakSelf.lock();
    const auto owner = weakBox.lock();
    if (!self || !owner || text.empty() || forwardingSearch) return;
    forwardingSearch = true;
    Show(kQuickCommands, text, false);
    owner->SetText(u"");
    forwardingSearch = false;
  };
  box->onSubmit = [this, weakSelf] {
    if (const auto self = weakSelf.lock()) Show(kQuickCommands, u"", true);
  };
  return box;
}

std::shared_ptr<StackPanel> QuickAccessOverlay::CreateTopBar(std::vector<std::shared_ptr<Element>> leading,
                                                             std::vector<std::shared_ptr<Element>> trailing,
                                                             bool withButtons) {
  auto bar = std::make_shared<QuickAccessBar>();
  bar->SetAutomationId(u"QuickAccess.Bar");
  bar->SetAccessibleName(u"Quick access");
  bar->crossAlignment = 1;
  bar->SetSpacing(0);
  bar->padding[0] = bar->padding[2] = 8;
  bar->padding[1] = bar->padding[3] = 4;
  bar->backgroundToken = style_token::surface;
  for (const auto& e : leading) {
    if (!e) continue;
    RightMargin(*e);
    bar->AddChild(e);
  }
  auto spacer = std::make_shared<Element>();
  spacer->SetAutomationId(u"QuickAccess.Spacer");
  spacer->SetPreferredSize({CurrentStyle().spaceXS, CurrentStyle().toolButtonSize});
  spacer->SetFlex(1, 1, -1);
  bar->AddChild(spacer);
  for (const auto& e : trailing) {
    if (!e) continue;
    RightMargin(*e);
    bar->AddChild(e);
  }
  if (withButtons) {
    const std::weak_ptr<Element> weakSelf = shared_from_this();
    const auto button = [&](const char16_t* id, const char* icon, const char16_t* name,
                            const char16_t* tip, std::function<void()> QuickAccessOverlay::*callback) {
      auto b = std::make_shared<IconButton>(u"", 30);
      b->SetAutomationId(id);
      b->SetIconSvg(icon);
      b->SetAccessibleName(name);
      b->SetTooltip(tip);
      b->focusable = true;
      RightMargin(*b);
      b->onClick = [this, weakSelf, callback] {
        const auto self = weakSelf.lock();
        if (!self || !(this->*callback)) return;
        auto run = this->*callback;
        run();
      };
      bar->AddChild(b);
    };
    if (onOpenThemes) {
      button(u"QuickAccess.Themes", kPaletteGlyph, u"Themes", u"Open Themes", &QuickAccessOverlay::onOpenThemes);
    }
    button(u"QuickAccess.Settings", kGearGlyph, u"Preferences", u"Open Preferences",
           &QuickAccessOverlay::onOpenPreferences);
  }
  bar->AddChild(CreateMenuSearchBox());
  return bar;
}

}  // namespace crl::ui
