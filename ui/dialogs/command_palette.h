#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/element.h"
#include "ui/text_editing/text_box.h"
#include "ui/views/list/list_view.h"

namespace crl::ui {

// The searchable command list: a modal card with a query box, at most ten ranked results and a
// footer. Commands come as a fixed list or from a provider asked again for every query.
class CommandPaletteDialog : public Element {
 public:
  struct Command {
    std::u16string title;
    std::u16string detail;  // a shortcut or a kind tag such as "PANEL"
    std::u16string keywords;
    std::function<void()> action;
    bool enabled = true;
    int32_t priority = 0;     // added to the match score
    std::u16string searchText;  // normalised; filled from title, detail and keywords when empty
    std::u16string id;
    bool titleVerbatim = false;
    bool detailVerbatim = false;
    std::u16string disabledReason;
  };
  using Provider = std::function<std::vector<Command>(std::u16string_view)>;
  struct SelectionState {
    std::u16string query;
    std::u16string commandId;
    std::u16string commandTitle;
    int32_t index = -1;
  };

  // The query box: a text box whose key filter sees every key first.
  using PaletteInput = KeyFilteredTextBox;

  // An invisible mirror of the rows for assistive technology: a list view that paints nothing and
  // never takes the pointer, with one row per shown result, its selection following the
  // palette's and its activation running the row.
  class ResultsList : public ListView {
   public:
    explicit ResultsList(CommandPaletteDialog& owner);
    uint64_t AccessibleItemCount() const override;
    std::u16string AccessibleItemName(uint64_t index) const override;
    bool IsAccessibleItemNameLiteral(uint64_t index) const override;
    Rect AccessibleItemRect(uint64_t index) const override;
    bool IsAccessibleItemSelected(uint64_t index) const override;
    bool IsAccessibleItemEnabled(uint64_t index) const override;
    void InvokeAccessibleItem(uint64_t index) override;
    Element* HitTest(Point) override { return nullptr; }
    void OnPaint(Renderer&) override {}
    void PaintBackground(Renderer&) override {}
    void PaintOverlay(Renderer&) override {}

   private:
    CommandPaletteDialog& owner_;
  };

  CommandPaletteDialog();

  void Open(std::vector<Command> list, std::u16string titleText, std::u16string hintText,
            std::u16string placeholder, std::u16string empty, bool browseEmpty);
  void OpenWithProvider(Provider source, std::u16string titleText, std::u16string hintText,
                        std::u16string placeholder, std::u16string empty, bool browseEmpty);
  void SetCommands(std::vector<Command> list);
  void UpdateResults();
  void RefreshResults() { UpdateResults(); }
  void SyncResultsList();
  int32_t RowAt(Point p) const;
  int32_t ResultIndexAt(Point p) const { return RowAt(p); }
  void RunCommand(int32_t row);
  void RunResult(int32_t row) { RunCommand(row); }
  void RunSelected();
  bool TrySubmitHook();
  bool SubmitQuery() { return TrySubmitHook(); }
  void Dismiss();
  bool HandleNavigationKey(const KeyEvent& e);
  KeyFilteredTextBox& InputBox() { return *input; }
  SelectionState CurrentSelection() const;
  void RestoreState(const SelectionState& state);
  bool IsOpen() const { return open; }
  const Command* ShownCommand(int32_t row) const;

  Element* HitTest(Point point) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent&) override { return true; }
  bool OnPointerUp(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void PaintBackground(Renderer& renderer) override;

  std::function<void()> onDismissed;
  std::function<bool(std::u16string_view)> submitHook;
  std::shared_ptr<ResultsList> results;
  bool open = false;
  std::shared_ptr<KeyFilteredTextBox> input;
  std::vector<Command> commands;
  Provider provider;
  std::vector<size_t> shown;
  int32_t selected = 0;
  int32_t hovered = -1;
  Rect cardRect;
  Rect listRect;
  std::u16string title = u"Command Palette";
  std::u16string hint = u"Up/Down select   Enter run   Esc close";
  std::u16string status;
  std::u16string emptyText = u"No matching commands";
  bool browseWhenEmpty = false;

 protected:
  void OpenList(std::vector<Command> list, std::u16string titleText, std::u16string hintText,
                std::u16string placeholder, std::u16string empty, bool browseEmpty);
};

// Whether the current look draws dialogs as small captioned windows, and the caption it needs.
bool IsClassicLook();
float ClassicCaptionHeight();

}  // namespace crl::ui
