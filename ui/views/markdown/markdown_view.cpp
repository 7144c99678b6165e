#include "ui/views/markdown/markdown_view.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "ui/core/virtual_keys.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

using markdown::BlockKind;

constexpr float kMargin = 12;
constexpr float kBlockGap = 8;
constexpr float kItemIndent = 18;
constexpr float kMarkerWidth = 14;
constexpr float kMinTextWidth = 40;
constexpr float kCodeInset = 8;
constexpr float kRuleHeight = 16;
constexpr float kColumnGap = 14;
constexpr float kCellPadding = 4;
constexpr float kLineSpacing = 1.6f;
constexpr float kUnboundedMeasure = 1000000;

// Help pages are shown as written: their text is content, not interface text to translate.
constexpr bool kLiteral = true;

Size MeasurePiece(Renderer& r, std::u16string_view text, float size, bool bold, bool italic,
                  bool code) {
  return r.MeasureText(text, size, bold, kUnboundedMeasure, code ? kTextMono : kTextInterface,
                       italic, kLiteral);
}

float MgHeight(Renderer& r, float size, TextKind kind) {
  return r.MeasureText(u"Mg", size, false, kUnboundedMeasure, kind, false, kLiteral).height;
}

std::u16string WithoutMarkup(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    if (c != u'#' && c != u'*' && c != u'`') out.push_back(c);
  }
  return out;
}

}  // namespace

MarkdownView::MarkdownView() : bar_(std::make_shared<ScrollBar>(0)) {
  focusable = true;
  clipChildren = true;
  accessibleName = u"Document";
  AddChild(bar_);
  bar_->onValueChanged = [this](float value) {
    if (std::fabs(value - scrollOffset_) < 0.01f) return;
    scrollOffset_ = value;
    Invalidate(kDirtyPaint);
  };
  Invalidate(kDirtyPaint);
}

// The bar may be held elsewhere; it must not call back into a view that is gone.
MarkdownView::~MarkdownView() { bar_->onValueChanged = nullptr; }

void MarkdownView::SetMarkdown(std::u16string text) {
  if (text == source_) return;
  source_ = std::move(text);
  parsed_ = false;
  layoutWidth_ = -1;
  scrollOffset_ = 0;
  accessibleName = WithoutMarkup(source_);
  Invalidate(kDirtyMeasure);
}

void MarkdownView::Parse() {
  if (parsed_) return;
  blocks_ = markdown::Parse(source_);
  parsed_ = true;
}

std::vector<MarkdownView::LayoutLine> MarkdownView::WrapRuns(Renderer& r,
                                                             const std::vector<markdown::Run>& runs,
                                                             float width, float size,
                                                             float monoSize, bool bold) const {
  std::vector<LayoutLine> lines;
  LayoutLine line;
  float lineWidth = 0;
  auto finish = [&] {
    if (!(line.height > 0)) line.height = MgHeight(r, size, kTextInterface);
    lines.push_back(std::move(line));
    line = {};
    lineWidth = 0;
  };
  for (const markdown::Run& run : runs) {
    const float runSize = run.code ? monoSize : size;
    const bool runBold = bold || run.bold;
    const std::u16string& text = run.text;
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t space = text.find(u' ', pos);
      const size_t end = space == std::u16string::npos ? text.size() : space + 1;
      std::u16string piece = text.substr(pos, end - pos);
      pos = end;
      if (piece.empty()) continue;
      const Size measured = MeasurePiece(r, piece, runSize, runBold, run.italic, run.code);
      if (lineWidth > 0 && lineWidth + measured.width > width) finish();
      line.pieces.push_back({std::move(piece), lineWidth, runBold, run.italic, run.code});
      lineWidth += measured.width;
      line.height = std::max(line.height, measured.height);
    }
  }
  if (!line.pieces.empty() || line.height != 0) finish();
  return lines;
}

MarkdownView::LayoutBlock MarkdownView::LayoutTable(Renderer& r, const markdown::Block& block,
                                                    float width, float size,
                                                    float monoSize) const {
  LayoutBlock out;
  out.kind = BlockKind::Table;
  out.hasHeader = block.hasHeader;
  size_t columns = 0;
  for (const markdown::Row& row : block.rows) columns = std::max(columns, row.size());
  std::vector<float> natural(columns, 0), minimum(columns, 0);
  for (size_t i = 0; i < block.rows.size(); ++i) {
    const bool header = block.hasHeader && i == 0;
    for (size_t c = 0; c < block.rows[i].size(); ++c) {
      float cellNatural = 0, cellMinimum = 0;
      for (const markdown::Run& run : block.rows[i][c]) {
        const float runSize = run.code ? monoSize : size;
        const bool runBold = header || run.bold;
        cellNatural += MeasurePiece(r, run.text, runSize, runBold, run.italic, run.code).width;
        size_t pos = 0;
        while (pos <= run.text.size()) {
          const size_t space = std::min(run.text.find(u' ', pos), run.text.size());
          if (space > pos) {
            const std::u16string_view word = std::u16string_view(run.text).substr(pos, space - pos);
            cellMinimum = std::max(
                cellMinimum, MeasurePiece(r, word, runSize, runBold, run.italic, run.code).width);
          }
          pos = space + 1;
        }
      }
      natural[c] = std::max(natural[c], cellNatural);
      minimum[c] = std::max(minimum[c], cellMinimum);
    }
  }
  const float available =
      std::max(width - static_cast<float>(columns > 0 ? columns - 1 : 0) * kColumnGap, kMinTextWidth);
  const float naturalSum = std::accumulate(natural.begin(), natural.end(), 0.0f);
  const float minimumSum = std::accumulate(minimum.begin(), minimum.end(), 0.0f);
  std::vector<float> widths(columns, 0);
  if (available >= naturalSum) {
    widths = natural;
  } else if (available <= minimumSum && minimumSum > 0) {
    // The narrowest columns keep their minimums; the rest share what is left equally.
    std::vector<size_t> order(columns);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return minimum[a] < minimum[b]; });
    float remaining = available;
    for (size_t k = 0; k < columns; ++k) {
      const size_t c = order[k];
      widths[c] = std::min(remaining / static_cast<float>(columns - k), minimum[c]);
      remaining -= widths[c];
    }
  } else {
    const float spread = naturalSum - minimumSum;
    for (size_t c = 0; c < columns; ++c) {
      widths[c] = spread > 0 ? minimum[c] + (natural[c] - minimum[c]) * (available - minimumSum) / spread
                             : minimum[c];
    }
  }
  float y = 0;
  for (size_t i = 0; i < block.rows.size(); ++i) {
    const bool header = block.hasHeader && i == 0;
    LayoutRow row;
    row.y = y;
    float x = 0;
    float tallest = 0;
    for (size_t c = 0; c < columns; ++c) {
      LayoutCell cell;
      cell.x = x;
      cell.width = widths[c];
      if (c < block.rows[i].size()) {
        cell.lines = WrapRuns(r, block.rows[i][c], std::max(widths[c], 1.0f), size, monoSize, header);
      }
      float height = 0;
      for (const LayoutLine& line : cell.lines) height += line.height;
      tallest = std::max(tallest, height);
      row.cells.push_back(std::move(cell));
      x += widths[c] + kColumnGap;
    }
    if (!(tallest > 0)) tallest = MgHeight(r, size, kTextInterface);
    row.height = tallest + 2 * kCellPadding;
    y += row.height;
    out.rows.push_back(std::move(row));
  }
  out.height = y;
  return out;
}

void MarkdownView::LayoutFor(Renderer& r, float width) {
  Parse();
  if (!layout_.empty() && std::fabs(layoutWidth_ - width) < 0.5f) return;
  layout_.clear();
  layoutWidth_ = width;
  const Style& st = CurrentStyle();
  const float body = st.fontSize, heading = st.titleFontSize, mono = st.monoFontSize;
  float y = 0;
  for (const markdown::Block& block : blocks_) {
    LayoutBlock out;
    float advance = 0;
    switch (block.kind) {
      case BlockKind::Code: {
        out.kind = block.kind;
        const std::u16string text = block.runs.empty() ? std::u16string() : block.runs.front().text;
        const float lineHeight = MgHeight(r, mono, kTextMono);
        size_t pos = 0;
        while (true) {
          const size_t feed = text.find(u'\n', pos);
          LayoutLine line;
          line.height = lineHeight;
          line.pieces.push_back({text.substr(pos, feed == std::u16string::npos ? std::u16string::npos : feed - pos),
                                 kCodeInset, false, false, true});
          out.lines.push_back(std::move(line));
          if (feed == std::u16string::npos) break;
          pos = feed + 1;
        }
        out.height = static_cast<float>(out.lines.size()) * lineHeight + 2 * kCodeInset;
        advance = out.height + kBlockGap;
        break;
      }
      case BlockKind::Rule:
        out.kind = block.kind;
        out.height = kRuleHeight;
        advance = kRuleHeight;
        break;
      case BlockKind::Table:
        out = LayoutTable(r, block, width, body, mono);
        advance = out.height + kBlockGap;
        break;
      default: {
        out.kind = block.kind;
        float size = body;
        bool bold = false;
        float indent = 0;
        if (block.kind == BlockKind::Heading1) {
          size = heading + 3;
          bold = true;
        } else if (block.kind == BlockKind::Heading2) {
          size = heading;
          bold = true;
        } else if (block.kind == BlockKind::Heading3) {
          size = body + 1;
          bold = true;
        } else if (block.kind != BlockKind::Paragraph) {
          indent = kItemIndent;
        }
        out.lines = WrapRuns(r, block.runs, std::max(width - indent, kMinTextWidth), size, mono, bold);
        for (LayoutLine& line : out.lines) {
          for (LayoutPiece& piece : line.pieces) piece.x += indent;
          out.height += line.height;
        }
        if (out.lines.empty()) out.height = MgHeight(r, size, kTextInterface);
        advance = out.height + kBlockGap;
        break;
      }
    }
    out.marker = block.marker;
    out.y = y;
    y += advance;
    layout_.push_back(std::move(out));
  }
  contentHeight_ = y;
  UpdateScrollBar();
}

void MarkdownView::UpdateScrollBar() {
  const float body = CurrentStyle().fontSize;
  bar_->SetRange(contentHeight_, std::max(bounds.height, 0.0f));
  bar_->lineStep = std::max(kLineSpacing * body, 1.0f);
  bar_->SetValue(std::clamp(scrollOffset_, 0.0f, std::max(bar_->range - bar_->page, 0.0f)), false);
  scrollOffset_ = bar_->value;
}

bool MarkdownView::OnKeyDown(KeyEvent& e) {
  const float line = kLineSpacing * CurrentStyle().fontSize;
  switch (e.key) {
    case vk::kPageUp: bar_->PageBy(-1, true); return true;
    case vk::kPageDown: bar_->PageBy(1, true); return true;
    case vk::kHome: bar_->SetValue(0, true); return true;
    case vk::kEnd: bar_->SetValue(std::max(bar_->range - bar_->page, 0.0f), true); return true;
    case vk::kUp: bar_->ScrollBy(-line, true); return true;
    case vk::kDown: bar_->ScrollBy(line, true); return true;
    default: return false;
  }
}

bool MarkdownView::OnPointerWheel(PointerEvent& e) {
  const float distance =
      e.precise ? e.pixelDelta[0] : 3 * CurrentStyle().fontSize * e.wheelDelta[0];
  if (distance == 0) return false;
  // A turn away from the user moves toward the top.
  bar_->ScrollBy(-distance, true);
  return true;
}

Size MarkdownView::OnMeasure(const SizeConstraints& c) {
  const float body = CurrentStyle().fontSize;
  const float width = std::min(std::max(c.minWidth, 320.0f), c.maxWidth);
  const float height = std::min(
      std::max(static_cast<float>(preferredLines_) * kLineSpacing * body, c.minHeight), c.maxHeight);
  return {width, height};
}

void MarkdownView::OnArrange(const Rect&) {
  const float t = ScrollBarThickness();
  bar_->Arrange({bounds.x + bounds.width - t, bounds.y, t, bounds.height});
  layoutWidth_ = -1;
}

void MarkdownView::PaintBackground(Renderer& r) {
  r.FillRect(bounds, CurrentStyle().chromeSurface);
}

void MarkdownView::PaintLines(Renderer& r, const std::vector<LayoutLine>& lines, float left,
                              float top, float width, float size, const Color& color,
                              float monoSize, const Color& codeColor) const {
  float lineTop = top;
  for (const LayoutLine& line : lines) {
    for (const LayoutPiece& piece : line.pieces) {
      r.DrawText(piece.text, {left + piece.x, lineTop, std::max(width - piece.x, 1.0f), line.height},
                 piece.code ? codeColor : color, piece.code ? monoSize : size, piece.bold,
                 kAlignLeading, kAlignMiddle, false, piece.code ? kTextMono : kTextInterface,
                 piece.italic, kLiteral);
    }
    lineTop += line.height;
  }
}

void MarkdownView::OnPaint(Renderer& r) {
  const Style& st = CurrentStyle();
  const Rect b = bounds;
  const float t = ScrollBarThickness();
  const float width = std::max(b.width - 2 * kMargin - t, kMinTextWidth);
  if (!(b.height - 2 * kMargin > 0)) return;
  LayoutFor(r, width);
  UpdateScrollBar();
  r.PushClip({b.x, b.y, b.width - t, b.height});
  const float left = b.x + kMargin;
  const float bottom = b.y + b.height;
  for (const LayoutBlock& block : layout_) {
    const float top = b.y + kMargin + block.y - scrollOffset_;
    if (top > bottom) break;
    if (top + block.height < b.y) continue;
    switch (block.kind) {
      case BlockKind::Rule:
        r.DrawLine({left, top + block.height / 2}, {left + width, top + block.height / 2},
                   st.separator, 1);
        break;
      case BlockKind::Code:
        r.FillRoundedRect({left, top, width, block.height}, st.radiusSmall, st.codeBlockFill);
        // Code is drawn in the primary colour, not the inline code colour.
        PaintLines(r, block.lines, left, top + kCodeInset, width, st.monoFontSize, st.text,
                   st.monoFontSize, st.text);
        break;
      case BlockKind::Table: {
        const float tableWidth = block.rows.empty() || block.rows.front().cells.empty()
                                     ? 0
                                     : block.rows.front().cells.back().x +
                                           block.rows.front().cells.back().width;
        for (size_t i = 0; i < block.rows.size(); ++i) {
          const LayoutRow& row = block.rows[i];
          const float rowTop = top + row.y;
          if (rowTop > bottom) break;
          if (rowTop + row.height < b.y) continue;
          for (const LayoutCell& cell : row.cells) {
            PaintLines(r, cell.lines, left + cell.x, rowTop + kCellPadding, cell.width, st.fontSize,
                       st.text, st.monoFontSize, st.palette5);
          }
          if (i + 1 < block.rows.size()) {
            r.DrawLine({left, rowTop + row.height}, {left + tableWidth, rowTop + row.height},
                       st.separator, 1);
          }
        }
        break;
      }
      default: {
        float size = st.fontSize;
        if (block.kind == BlockKind::Heading1) size = st.titleFontSize + 3;
        if (block.kind == BlockKind::Heading2) size = st.titleFontSize;
        if (block.kind == BlockKind::Heading3) size = st.fontSize + 1;
        const bool quote = block.kind == BlockKind::Quote;
        if (quote) r.FillRect({left, top, 2, block.height}, st.accentMuted);
        if (!block.lines.empty() &&
            (block.kind == BlockKind::BulletItem || block.kind == BlockKind::NumberedItem)) {
          const std::u16string marker =
              block.kind == BlockKind::BulletItem ? std::u16string(u"\u2022") : block.marker;
          r.DrawText(marker, {left, top, kMarkerWidth, block.lines.front().height},
                     st.textSecondary, st.fontSize, false, kAlignLeading, kAlignMiddle, false,
                     kTextInterface, false, kLiteral);
        }
        PaintLines(r, block.lines, left, top, width, size, quote ? st.textSecondary : st.text,
                   st.monoFontSize, st.palette5);
        break;
      }
    }
  }
  r.PopClip();
}

}  // namespace crl::ui
