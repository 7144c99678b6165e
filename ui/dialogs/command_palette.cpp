#include "ui/dialogs/command_palette.h"

#include <algorithm>

#include "platform/search/search_text.h"
#include "ui/dialogs/overlay_frame.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int32_t kPaletteTab = 9, kPaletteEnter = 13, kPaletteEscape = 27, kPalettePageUp = 33,
                  kPalettePageDown = 34, kPaletteEnd = 35, kPaletteHome = 36, kPaletteUp = 38,
                  kPaletteDown = 40;
constexpr size_t kMostResults = 10;
constexpr float kRowHeight = 38;

std::u16string_view TrimSpaces(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return text;
}

}  // namespace

bool IsClassicLook() { return CurrentChromePainter().ClassicLook(); }

float ClassicCaptionHeight() { return IsClassicLook() ? CurrentStyle().titleBarHeight : 0.0f; }

// --- ResultsList ---------------------------------------------------------------------------------

CommandPaletteDialog::ResultsList::ResultsList(CommandPaletteDialog& owner) : owner_(owner) {
  SetAutomationId(u"CommandPalette.Results");
  SetAccessibleName(u"Results");
  hitTestable = false;
  focusable = false;
  typeAheadEnabled = false;
  headerHeight = 0;
  rowHeight = kRowHeight;
  SetColumns({Column{u"label", u"", 120, 40}, Column{u"shortcut", u"", 120, 40}});
  // The palette owns the list, so it outlives every call of these callbacks.
  cellText = [this](size_t row, const std::u16string& key) -> std::u16string {
    const Command* command = owner_.open && Parent() == &owner_
                                 ? owner_.ShownCommand(static_cast<int32_t>(row))
                                 : nullptr;
    if (!command) return {};
    return key == u"label" ? command->title : command->detail;
  };
  cellTextKind = [this](size_t row, const std::u16string& key) -> TextKind {
    const Command* command = owner_.ShownCommand(static_cast<int32_t>(row));
    if (!command) return kTextInterface;
    return (key == u"label" ? command->titleVerbatim : command->detailVerbatim) ? TextKind{1} : kTextInterface;
  };
  onSelectionChanged = [this](int32_t row) {
    if (!owner_.open || row < 0 || static_cast<size_t>(row) >= owner_.shown.size()) return;
    owner_.selected = row;
    owner_.hovered = -1;
    owner_.Invalidate(kDirtyPaint);
  };
  onRowActivated = [this](int32_t row) { owner_.RunCommand(row); };
}

uint64_t CommandPaletteDialog::ResultsList::AccessibleItemCount() const { return RowCount(); }

std::u16string CommandPaletteDialog::ResultsList::AccessibleItemName(uint64_t index) const {
  const Command* command = owner_.ShownCommand(static_cast<int32_t>(index));
  return command ? command->title : std::u16string();
}

bool CommandPaletteDialog::ResultsList::IsAccessibleItemNameLiteral(uint64_t index) const {
  const Command* command = owner_.ShownCommand(static_cast<int32_t>(index));
  return command && command->titleVerbatim;
}

Rect CommandPaletteDialog::ResultsList::AccessibleItemRect(uint64_t index) const {
  if (index >= AccessibleItemCount()) return {};
  return RowRect(static_cast<int32_t>(index));
}

bool CommandPaletteDialog::ResultsList::IsAccessibleItemSelected(uint64_t index) const {
  return index < AccessibleItemCount() && IsRowSelected(static_cast<int32_t>(index));
}

bool CommandPaletteDialog::ResultsList::IsAccessibleItemEnabled(uint64_t index) const {
  const Command* command = owner_.ShownCommand(static_cast<int32_t>(index));
  return command && command->enabled && command->action;
}

void CommandPaletteDialog::ResultsList::InvokeAccessibleItem(uint64_t index) {
  if (index < AccessibleItemCount()) ActivateRow(static_cast<int32_t>(index));
}

// --- The palette ---------------------------------------------------------------------------------

CommandPaletteDialog::CommandPaletteDialog() {
  visible = false;
  focusable = true;
  focusScope = true;
  SetAccessibleName(u"Command palette");
  input = std::make_shared<KeyFilteredTextBox>();
  input->SetPlaceholder(u"Type a command or shortcut...");
  input->SetAccessibleName(u"Search commands");
  input->onChange = [this](const std::u16string&) {
    selected = 0;
    UpdateResults();
  };
  input->onSubmit = [this] { RunSelected(); };
  input->keyFilter = [this](const KeyEvent& e) { return HandleNavigationKey(e); };
  AddChild(input);
  results = std::make_shared<ResultsList>(*this);
  AddChild(results);
}

const CommandPaletteDialog::Command* CommandPaletteDialog::ShownCommand(int32_t row) const {
  if (row < 0 || static_cast<size_t>(row) >= shown.size()) return nullptr;
  const size_t index = shown[static_cast<size_t>(row)];
  return index < commands.size() ? &commands[index] : nullptr;
}

void CommandPaletteDialog::SetCommands(std::vector<Command> list) {
  commands = std::move(list);
  for (Command& c : commands) {
    if (c.searchText.empty()) {
      c.searchText = platform::NormalizeSearchText(c.title + u" " + c.detail + u" " + c.keywords);
    }
  }
}

void CommandPaletteDialog::OpenList(std::vector<Command> list, std::u16string titleText,
                                    std::u16string hintText, std::u16string placeholder,
                                    std::u16string empty, bool browseEmpty) {
  SetCommands(std::move(list));
  title = std::move(titleText);
  hint = std::move(hintText);
  emptyText = std::move(empty);
  browseWhenEmpty = browseEmpty;
  SetAccessibleName(title);
  input->SetPlaceholder(std::move(placeholder));
  const bool hadText = !input->Text().empty();
  input->SetText(u"");
  selected = 0;
  hovered = -1;
  if (!hadText) UpdateResults();
  OpenOverlay(*this, open);
  SyncResultsList();
  input->Focus();
}

void CommandPaletteDialog::Open(std::vector<Command> list, std::u16string titleText,
                                std::u16string hintText, std::u16string placeholder,
                                std::u16string empty, bool browseEmpty) {
  provider = nullptr;
  OpenList(std::move(list), std::move(titleText), std::move(hintText), std::move(placeholder),
           std::move(empty), browseEmpty);
}

void CommandPaletteDialog::OpenWithProvider(Provider source, std::u16string titleText,
                                            std::u16string hintText, std::u16string placeholder,
                                            std::u16string empty, bool browseEmpty) {
  provider = std::move(source);
  OpenList({}, std::move(titleText), std::move(hintText), std::move(placeholder), std::move(empty),
           browseEmpty);
}

void CommandPaletteDialog::UpdateResults() {
  status.clear();
  const std::u16string query = input ? input->Text() : std::u16string();
  if (provider) {
    auto source = provider;
    SetCommands(source(query));
  }
  shown.clear();
  if (!query.empty() || !browseWhenEmpty) {
    const std::u16string q = platform::NormalizeSearchText(query);
    struct Candidate {
      int64_t rank;
      size_t index;
    };
    std::vector<Candidate> kept;
    const auto before = [this](const Candidate& a, const Candidate& b) {
      if (a.rank != b.rank) return a.rank > b.rank;
      const std::u16string& ta = commands[a.index].title;
      const std::u16string& tb = commands[b.index].title;
      if (ta != tb) return ta < tb;
      return a.index < b.index;
    };
    for (size_t i = 0; i < commands.size(); ++i) {
      const int score = platform::FuzzyMatchScore(q, commands[i].searchText);
      if (score < 0) continue;
      const Candidate c{static_cast<int64_t>(score) + commands[i].priority - (commands[i].enabled ? 0 : 40), i};
      const auto at = std::upper_bound(kept.begin(), kept.end(), c, before);
      if (at == kept.end() && kept.size() >= kMostResults) continue;
      kept.insert(at, c);
      if (kept.size() > kMostResults) kept.pop_back();
    }
    for (const Candidate& c : kept) shown.push_back(c.index);
  } else {
    for (size_t i = 0; i < std::min(commands.size(), kMostResults); ++i) shown.push_back(i);
  }
  selected = shown.empty() ? -1 : std::clamp(selected, 0, static_cast<int32_t>(shown.size()) - 1);
  SyncResultsList();
  Invalidate(kDirtyAll);
}

void CommandPaletteDialog::SyncResultsList() {
  if (!results) return;
  const size_t rows = open ? shown.size() : 0;
  if (results->RowCount() != rows) results->SetRowCount(rows);
  const int32_t row = rows > 0 ? selected : -1;
  if (results->CurrentRow() != row || results->SelectedCount() != (row >= 0 ? 1u : 0u)) {
    results->SelectRow(row, false);
  }
}

int32_t CommandPaletteDialog::RowAt(Point p) const {
  if (shown.empty() || !RectContains(listRect, p)) return -1;
  const auto row = static_cast<int32_t>((p.y - listRect.y) / (kRowHeight * UiScale()));
  return row >= 0 && static_cast<size_t>(row) < shown.size() ? row : -1;
}

void CommandPaletteDialog::RunCommand(int32_t row) {
  if (!open || !ShownCommand(row)) return;
  const Command command = *ShownCommand(row);
  if (command.enabled) {
    if (!command.action) return;
    const auto self = weak_from_this().lock();
    Dismiss();
    command.action();
    return;
  }
  status = !command.disabledReason.empty() ? command.disabledReason
                                           : u"That command is not available right now.";
  Announce(status);
  Invalidate(kDirtyPaint);
}

bool CommandPaletteDialog::TrySubmitHook() {
  if (!submitHook || !input) return false;
  auto hook = submitHook;
  if (!hook(TrimSpaces(input->Text()))) return false;
  Dismiss();
  return true;
}

void CommandPaletteDialog::RunSelected() {
  if (TrySubmitHook()) return;
  RunCommand(selected);
}

void CommandPaletteDialog::Dismiss() {
  const auto self = weak_from_this().lock();
  if (!CloseOverlay(*this, open)) return;
  SyncResultsList();
  if (onDismissed) {
    auto callback = onDismissed;
    callback();
  }
}

bool CommandPaletteDialog::HandleNavigationKey(const KeyEvent& e) {
  if (!open) return false;
  if (e.key == kPaletteEscape) {
    Dismiss();
    return true;
  }
  const bool shift = (e.modifiers & kModShift) != 0;
  const bool back = e.key == kPaletteUp || (e.key == kPaletteTab && shift);
  const bool forward = e.key == kPaletteDown || (e.key == kPaletteTab && !shift);
  if (!back && !forward && e.key != kPalettePageUp && e.key != kPalettePageDown &&
      e.key != kPaletteEnd && e.key != kPaletteHome) {
    return false;
  }
  if (shown.empty()) return true;
  const auto count = static_cast<int32_t>(shown.size());
  const int32_t current = std::max(selected, 0);
  if (e.key == kPaletteHome) selected = 0;
  else if (e.key == kPaletteEnd) selected = count - 1;
  else if (e.key == kPalettePageUp) selected = std::max(current - 5, 0);
  else if (e.key == kPalettePageDown) selected = std::min(current + 5, count - 1);
  else if (back) selected = (current + count - 1) % count;
  else selected = (current + 1) % count;
  hovered = -1;
  status.clear();
  SyncResultsList();
  Invalidate(kDirtyPaint);
  return true;
}

CommandPaletteDialog::SelectionState CommandPaletteDialog::CurrentSelection() const {
  SelectionState state;
  state.query = input->Text();
  state.index = selected;
  if (const Command* c = ShownCommand(selected)) {
    state.commandId = c->id;
    state.commandTitle = c->title;
  }
  return state;
}

void CommandPaletteDialog::RestoreState(const SelectionState& state) {
  input->SetText(state.query);
  int32_t found = -1;
  for (size_t row = 0; row < shown.size() && found < 0; ++row) {
    const Command& c = commands[shown[row]];
    if (!state.commandId.empty() ? c.id == state.commandId
                                 : !state.commandTitle.empty() && c.title == state.commandTitle) {
      found = static_cast<int32_t>(row);
    }
  }
  if (found < 0) {
    found = shown.empty() ? -1 : std::clamp(state.index, 0, static_cast<int32_t>(shown.size()) - 1);
  }
  selected = found;
  hovered = -1;
  SyncResultsList();
  Invalidate(kDirtyAll);
}

Element* CommandPaletteDialog::HitTest(Point point) {
  if (!open || !RectContains(bounds, point)) return nullptr;
  if (RectContains(input->bounds, point)) return input.get();
  return this;
}

bool CommandPaletteDialog::OnPointerMove(PointerEvent& e) {
  if (!open) return false;
  const int32_t row = RowAt(e.position);
  if (row != hovered) {
    hovered = row;
    Invalidate(kDirtyPaint);
  }
  return true;
}

bool CommandPaletteDialog::OnPointerUp(PointerEvent& e) {
  if (!open || e.button != 1) return true;
  if (!RectContains(cardRect, e.position)) {
    Dismiss();
    return true;
  }
  const int32_t row = RowAt(e.position);
  if (row >= 0) {
    selected = row;
    SyncResultsList();
    RunSelected();
  }
  return true;
}

bool CommandPaletteDialog::OnKeyDown(KeyEvent& e) {
  if (!open) return false;
  if (!HandleNavigationKey(e) && e.key == kPaletteEnter) RunSelected();
  return true;
}

Size CommandPaletteDialog::OnMeasure(const SizeConstraints& c) {
  const float s = UiScale();
  const float w = c.maxWidth < kUnbounded ? c.maxWidth : 900 * s;
  const float h = c.maxHeight < kUnbounded ? c.maxHeight : 700 * s;
  return {std::max(c.minWidth, std::min(w, c.maxWidth)), std::max(c.minHeight, std::min(h, c.maxHeight))};
}

void CommandPaletteDialog::OnArrange(const Rect& r) {
  const float s = UiScale();
  const float width = std::min(std::max(r.width - 32 * s, 320 * s), 720 * s);
  const float rows = static_cast<float>(std::max<size_t>(shown.size(), 1));
  const float listHeight = rows * kRowHeight * s;
  const float height = std::min(36 * s + 104 * s + listHeight, 548 * s);
  cardRect = {r.x + (r.width - width) / 2, r.y + std::min((r.height - height) * 0.25f, 96 * s), width, height};
  const Rect box{cardRect.x + 18 * s, cardRect.y + 48 * s, width - 36 * s, 36 * s};
  input->Measure({box.width, box.width, box.height, box.height});
  input->Arrange(box);
  listRect = {cardRect.x + 10 * s, cardRect.y + 94 * s, width - 20 * s, listHeight};
  results->Measure({listRect.width, listRect.width, listRect.height, listRect.height});
  results->Arrange(listRect);
}

void CommandPaletteDialog::PaintBackground(Renderer& renderer) { PaintOverlayScrim(renderer, *this, open); }

void CommandPaletteDialog::OnPaint(Renderer& renderer) {
  if (!open) return;
  const Style& st = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  const float s = UiScale();
  PaintDialogCardHeading(
      renderer, cardRect, title,
      {cardRect.x + 18 * s, cardRect.y + 12 * s, cardRect.width - 36 * s, 28 * s}, false);
  if (shown.empty()) {
    renderer.DrawText(emptyText, listRect, st.textSecondary, st.fontSize, false, kAlignCentre,
                      kAlignMiddle, true, kTextInterface, false, false);
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    const Command& c = commands[shown[i]];
    const auto row = static_cast<int32_t>(i);
    const Rect r{listRect.x, listRect.y + static_cast<float>(i) * kRowHeight * s, listRect.width, kRowHeight * s};
    const bool chosen = row == selected;
    if (chosen || row == hovered) {
      ChromeParams back;
      back.bounds = r;
      back.state = chosen ? kChromeSelected : kChromeHovered;
      back.fill = chosen ? st.selectionFill : st.hoverFill;
      back.borderColor = Color{0, 0, 0, 0};
      back.cornerRadius = st.radiusMedium;
      painter.Paint(renderer, chosen ? kChromeSelection : kChromeButton, back);
    }
    const Color titleColour = chosen ? st.textOnSelection : c.enabled ? st.text : st.textMuted;
    renderer.DrawText(c.title, {r.x + 12 * s, r.y, r.width - 190 * s, r.height}, titleColour,
                      st.fontSize, chosen, kAlignLeading, kAlignMiddle, true, kTextInterface, false,
                      c.titleVerbatim);
    if (!c.detail.empty()) {
      const Color detailColour = chosen ? st.textOnSelection : c.enabled ? st.textSecondary : st.textMuted;
      renderer.DrawText(c.detail, {r.x + r.width - 172 * s, r.y, 156 * s, r.height}, detailColour,
                        st.fontSize, false, kAlignTrailing, kAlignMiddle, true, kTextInterface,
                        false, c.detailVerbatim);
    }
  }
  renderer.DrawText(status.empty() ? hint : status,
                    {cardRect.x + 18 * s, cardRect.y + cardRect.height - 28 * s, cardRect.width - 36 * s, 18 * s},
                    status.empty() ? st.textMuted : st.error, st.smallFontSize, false, kAlignLeading,
                    kAlignMiddle, true, kTextInterface, false, false);
}

}  // namespace crl::ui
