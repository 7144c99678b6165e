#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/core/element.h"
#include "ui/core/scroll_bar.h"
#include "ui/render/renderer.h"
#include "ui/views/markdown/markdown_parser.h"

namespace crl::ui {

// A read-only, vertically scrolling view of a text in the Markdown subset of the parser. The
// text is parsed when the view is first painted after a change and laid out again only when the
// text width moves by half a unit or more, or after an arrangement; painting measures nothing.
// No links, images or selection, and no events of its own.
class MarkdownView : public Element {
 public:
  struct LayoutPiece {
    std::u16string text;
    float x = 0;  // from the block's text origin
    bool bold = false;
    bool italic = false;
    bool code = false;
  };
  struct LayoutLine {
    std::vector<LayoutPiece> pieces;
    float height = 0;
  };
  struct LayoutCell {
    std::vector<LayoutLine> lines;
    float x = 0;  // from the table's left edge
    float width = 0;
  };
  struct LayoutRow {
    std::vector<LayoutCell> cells;
    float y = 0;  // from the table's top
    float height = 0;
  };
  struct LayoutBlock {
    markdown::BlockKind kind = markdown::BlockKind::Paragraph;
    std::u16string marker;
    std::vector<LayoutLine> lines;  // every kind but tables and rules
    std::vector<LayoutRow> rows;    // tables
    bool hasHeader = false;
    float y = 0;  // from the content's top
    float height = 0;
  };

  MarkdownView();
  ~MarkdownView() override;

  // A different text starts again at the top; the same text keeps the scroll position.
  void SetMarkdown(std::u16string text);
  const std::u16string& Markdown() const { return source_; }

  const std::vector<LayoutBlock>& Layout() const { return layout_; }
  float ContentHeight() const { return contentHeight_; }
  float ScrollOffset() const { return scrollOffset_; }
  const std::shared_ptr<ScrollBar>& VerticalBar() const { return bar_; }

  bool OnPointerWheel(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void PaintBackground(Renderer& renderer) override;

 private:
  void Parse();
  void LayoutFor(Renderer& renderer, float width);
  std::vector<LayoutLine> WrapRuns(Renderer& renderer, const std::vector<markdown::Run>& runs,
                                   float width, float size, float monoSize, bool bold) const;
  LayoutBlock LayoutTable(Renderer& renderer, const markdown::Block& block, float width,
                          float size, float monoSize) const;
  void UpdateScrollBar();
  void PaintLines(Renderer& renderer, const std::vector<LayoutLine>& lines, float left, float top,
                  float width, float size, const Color& color, float monoSize,
                  const Color& codeColor) const;

  std::u16string source_;
  bool parsed_ = false;
  std::vector<markdown::Block> blocks_;
  std::vector<LayoutBlock> layout_;
  float layoutWidth_ = -1;  // -1: stale
  float contentHeight_ = 0;
  float scrollOffset_ = 0;
  int32_t preferredLines_ = 8;
  std::shared_ptr<ScrollBar> bar_;
};

}  // namespace crl::ui
