#include "ui/views/markdown/markdown_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/virtual_keys.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"
#include "ui/views/testing/call_list.h"

namespace crl::ui {
namespace {

using markdown::BlockKind;

// The recording renderer measures 0.5 x size per character and 1.25 x size high: body text
// (13) is 6.5 a character and 16.25 a line, monospace (12) 6 and 15.
constexpr float kBodyLine = 16.25f;
constexpr float kMonoLine = 15;

class MarkdownViewTest : public ::testing::Test {
 protected:
  MarkdownViewTest() { ApplyStyle(DefaultThemeStyle()); }
  // A view whose text width is `textWidth`, `height` high, painted once.
  std::vector<std::string> Show(const std::u16string& text, float textWidth, float height = 300) {
    view->SetMarkdown(text);
    view->Arrange({0, 0, textWidth + 24 + ScrollBarThickness(), height});
    return Paint();
  }
  std::vector<std::string> Paint() {
    renderer.TakeCalls();
    view->OnPaint(renderer);
    return renderer.TakeCalls();
  }
  bool Key(int32_t key) {
    KeyEvent e{key, 0, 0, false};
    return view->OnKeyDown(e);
  }

  RecordingRenderer renderer;
  std::shared_ptr<MarkdownView> view = std::make_shared<MarkdownView>();
};

TEST_F(MarkdownViewTest, BlocksStackWithTheirSizesAndGaps) {
  Show(u"# Title\n## Sub\n### Small\ntext\n\n- item\n\n1. first\n\n> \n\n- \n\n```\na\nbb\n```\n---\n"
       u"| A | B |\n|---|---|\n| x | y |\n",
       400);
  struct Case {
    BlockKind kind;
    float height;
    float advance;
  };
  const std::vector<Case> cases = {
      {BlockKind::Heading1, 18 * 1.25f, 18 * 1.25f + 8},  // heading size + 3
      {BlockKind::Heading2, 15 * 1.25f, 15 * 1.25f + 8},
      {BlockKind::Heading3, 14 * 1.25f, 14 * 1.25f + 8},  // body size + 1
      {BlockKind::Paragraph, kBodyLine, kBodyLine + 8},
      {BlockKind::BulletItem, kBodyLine, kBodyLine + 8},
      {BlockKind::NumberedItem, kBodyLine, kBodyLine + 8},
      {BlockKind::Quote, kBodyLine, kBodyLine + 8},  // no text: one "Mg" line
      {BlockKind::Paragraph, kBodyLine, kBodyLine + 8},
      {BlockKind::Code, 2 * kMonoLine + 16, 2 * kMonoLine + 16 + 8},
      {BlockKind::Rule, 16, 16},  // no gap after a rule
      {BlockKind::Table, 2 * (kBodyLine + 8), 2 * (kBodyLine + 8) + 8},
  };
  const auto& layout = view->Layout();
  ASSERT_EQ(layout.size(), cases.size());
  float y = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(layout[i].kind, cases[i].kind) << i;
    EXPECT_FLOAT_EQ(layout[i].y, y) << i;
    EXPECT_FLOAT_EQ(layout[i].height, cases[i].height) << i;
    y += cases[i].advance;
  }
  EXPECT_FLOAT_EQ(view->ContentHeight(), y);
  // Items are indented 18; their pieces start there.
  EXPECT_FLOAT_EQ(layout[4].lines[0].pieces[0].x, 18);
  EXPECT_EQ(view->accessibleName.find(u'#'), std::u16string::npos);
  EXPECT_EQ(view->accessibleName.substr(0, 6), u" Title");
}

TEST_F(MarkdownViewTest, WordsWrapAtSpacesAndALongWordTakesItsOwnLine) {
  // 100 wide: "aaaaaaa " and "bbbbbbb " are 52 each, so the second starts a line; the long word
  // (130) gets a line of its own and runs past the edge.
  Show(u"aaaaaaa bbbbbbb ccc " + std::u16string(20, u'x') + u" **d** `e`", 100);
  const auto& lines = view->Layout().at(0).lines;
  std::vector<std::vector<std::u16string>> texts;
  for (const auto& line : lines) {
    texts.emplace_back();
    for (const auto& piece : line.pieces) texts.back().push_back(piece.text);
  }
  EXPECT_EQ(texts, (std::vector<std::vector<std::u16string>>{
                       {u"aaaaaaa "}, {u"bbbbbbb ", u"ccc "}, {std::u16string(20, u'x') + u" "},
                       {u"d", u" ", u"e"}}));
  EXPECT_FLOAT_EQ(lines[1].pieces[1].x, 52);
  EXPECT_TRUE(lines[3].pieces[0].bold);
  EXPECT_TRUE(lines[3].pieces[2].code);
  // The code piece is drawn at the monospace size in the inline code colour.
  const std::vector<std::string> calls = Paint();
  EXPECT_EQ(testing::CountCalls(calls, "DrawText \"e\""), 1u);
  const auto e = std::find_if(calls.begin(), calls.end(),
                              [](const std::string& c) { return c.rfind("DrawText \"e\"", 0) == 0; });
  EXPECT_NE(e->find(FormatCallColor(CurrentStyle().palette5) + " 12 h0 v1 kind1 literal"),
            std::string::npos)
      << *e;
}

TEST_F(MarkdownViewTest, TableColumnsFitNaturallyOrShareWhatIsLeft) {
  const std::u16string table = u"| aaaa bb | cccccccc dddd |\n|---|---|\n| a | b |\n";
  struct Case {
    float textWidth;
    float first, second;
  };
  // Natural widths 45.5 and 84.5, minimums 26 and 52 (the widest words), 14 between columns.
  for (const Case& c : {Case{200, 45.5f, 84.5f},  // both natural
                        // 100 left: each gets its minimum and a share of the 22 beyond them in
                        // proportion to natural minus minimum (19.5 : 32.5).
                        Case{14 + 100, 26 + 19.5f * 22 / 52, 52 + 32.5f * 22 / 52},
                        // 60 left, less than the minimums: the narrow column keeps its 26 and
                        // the other takes the remaining 34.
                        Case{14 + 60, 26, 34}}) {
    Show(table, c.textWidth);
    const auto& row = view->Layout().at(0).rows.at(0);
    EXPECT_NEAR(row.cells.at(0).width, c.first, 1e-3) << c.textWidth;
    EXPECT_NEAR(row.cells.at(1).width, c.second, 1e-3) << c.textWidth;
    EXPECT_FLOAT_EQ(row.cells.at(1).x, row.cells.at(0).width + 14);
  }
  // A short row still has every cell, and its divider spans the whole table.
  Show(u"| a | b | c |\n| d |\n", 400);
  const auto& block = view->Layout().at(0);
  ASSERT_EQ(block.rows.size(), 2u);
  EXPECT_EQ(block.rows[1].cells.size(), 3u);
  const std::vector<std::string> calls = Paint();
  const float right = 12 + block.rows[0].cells[2].x + block.rows[0].cells[2].width;
  EXPECT_EQ(testing::CountCalls(calls, "DrawLine 12 " + FormatCallNumber(12 + kBodyLine + 8) + " " +
                             FormatCallNumber(right)),
            1u);
}

TEST_F(MarkdownViewTest, PaintsMarkersBarsCodeAndRulesAndNothingForAnEmptyText) {
  std::vector<std::string> calls = Show(u"", 400);
  EXPECT_TRUE(calls.size() <= 2u);  // the clip only
  EXPECT_EQ(view->ContentHeight(), 0);
  EXPECT_TRUE(Key(vk::kEnd));
  EXPECT_EQ(view->ScrollOffset(), 0);
  calls = Show(u"- one\n\n- \n\n> said\n\n1. first\n\n```\ncode\n```\n\n---", 400);
  EXPECT_EQ(testing::CountCalls(calls, "DrawText \"\xE2\x80\xA2\""), 1u);  // the empty item has no bullet
  EXPECT_EQ(testing::CountCalls(calls, "DrawText \"1.\" 12"), 1u);
  EXPECT_EQ(testing::CountCalls(calls, "FillRect 12 "), 1u);  // the quote's bar
  EXPECT_EQ(testing::CountCalls(calls, "FillRoundedRect 12 "), 1u);
  EXPECT_EQ(testing::CountCalls(calls, "DrawText \"code\" 20 "), 1u);  // 8 into the box
  EXPECT_EQ(testing::CountCalls(calls, "DrawLine 12 "), 1u);
  EXPECT_EQ(renderer.ClipDepth(), 0u);
  // Too low to show anything.
  view->Arrange({0, 0, 400, 24});
  EXPECT_TRUE(Paint().empty());
}

TEST_F(MarkdownViewTest, KeysAndTheWheelScrollWithinTheContent) {
  std::u16string text;
  for (int i = 0; i < 60; ++i) text += u"line\n\n";
  Show(text, 400, 200);
  const float max = view->ContentHeight() - 200;
  ASSERT_GT(max, 400);
  struct Step {
    int32_t key;
    float offset;
  };
  for (const Step& step : {Step{vk::kDown, 20.8f}, Step{vk::kDown, 41.6f}, Step{vk::kUp, 20.8f},
                           Step{vk::kPageDown, 220.8f}, Step{vk::kPageUp, 20.8f},
                           Step{vk::kEnd, max}, Step{vk::kDown, max}, Step{vk::kHome, 0},
                           Step{vk::kUp, 0}}) {
    EXPECT_TRUE(Key(step.key));
    EXPECT_NEAR(view->ScrollOffset(), step.offset, 1e-3) << step.key;
  }
  EXPECT_FALSE(Key(vk::kLeft));
  PointerEvent wheel;
  wheel.wheelDelta[0] = -1;  // toward the user: down by 3 body lines
  EXPECT_TRUE(view->OnPointerWheel(wheel));
  EXPECT_FLOAT_EQ(view->ScrollOffset(), 39);
  wheel.precise = true;
  wheel.pixelDelta[0] = -48;
  EXPECT_TRUE(view->OnPointerWheel(wheel));
  EXPECT_FLOAT_EQ(view->ScrollOffset(), 87);
  wheel.pixelDelta[0] = 0;
  EXPECT_FALSE(view->OnPointerWheel(wheel));
  // The same text keeps the place; another text starts at the top.
  view->SetMarkdown(text);
  EXPECT_FLOAT_EQ(view->ScrollOffset(), 87);
  view->SetMarkdown(u"short");
  EXPECT_FLOAT_EQ(view->ScrollOffset(), 0);
  Paint();
  EXPECT_TRUE(Key(vk::kPageDown));
  EXPECT_FLOAT_EQ(view->ScrollOffset(), 0);
}

TEST_F(MarkdownViewTest, LayoutIsReusedUntilTheWidthMovesOrTheViewIsArranged) {
  Show(u"some words to wrap", 400);
  const uint64_t before = renderer.Stats().measures;
  Paint();
  EXPECT_EQ(renderer.Stats().measures, before);  // painting alone measures nothing
  view->Arrange({0, 0, 400 + 24 + ScrollBarThickness(), 300});
  Paint();
  EXPECT_GT(renderer.Stats().measures, before);
}

TEST_F(MarkdownViewTest, MeasuresItsPreferredLines) {
  const Size size = view->Measure({0, 1000, 0, 1000});
  EXPECT_FLOAT_EQ(size.width, 320);
  EXPECT_FLOAT_EQ(size.height, 8 * 1.6f * 13);
  EXPECT_FLOAT_EQ(view->Measure({0, 200, 0, 100}).height, 100);
}

}  // namespace
}  // namespace crl::ui
