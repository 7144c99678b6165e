#include "export/captions/caption_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/text/text_conversion.h"

namespace rhv::exporting {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(CaptionTextTest, FormattingTags) {
  struct Case {
    std::string_view line;
    bool tag;
    std::size_t closing;
  };
  const Case cases[] = {
      {"<i>", true, 2},       {"</I>", true, 3},
      {"<B>x", true, 2},      {"<font color=\"#ff0000\">", true, 21},
      {"<s\tlang>", true, 7}, {"<br>", false, 0},
      {"<bold>", false, 0},   {"<>", false, 0},
      {"</>", false, 0},      {"< i>", false, 0},
      {"<i", false, 0},       {"<b/>", false, 0},
      {"<1>", false, 0},
  };
  for (const Case& c : cases) {
    std::size_t closing = 0;
    EXPECT_EQ(IsCaptionFormattingTag(c.line, 0, &closing), c.tag) << c.line;
    if (c.tag) {
      EXPECT_EQ(closing, c.closing) << c.line;
    }
  }
  EXPECT_FALSE(IsCaptionFormattingTag("a<i>", 0));
  EXPECT_TRUE(IsCaptionFormattingTag("a<i>", 1));
  EXPECT_FALSE(IsCaptionFormattingTag("<i>", 7));
}

TEST(CaptionTextTest, DecodeDropsTagsAndDecodesFourEntities) {
  EXPECT_EQ(DecodeCaptionLine("Salt &amp; Pepper <b>live</b> &copy;"),
            u"Salt & Pepper live &copy;");
  EXPECT_EQ(DecodeCaptionLine("&lt;i&gt; &quot;q&quot; &amp"), u"<i> \"q\" &amp");
  EXPECT_EQ(DecodeCaptionLine("<font color=\"red\">red</font> a < b > c <br>"),
            u"red a < b > c <br>");
  EXPECT_EQ(DecodeCaptionLine("caf\xC3\xA9 \xFF"), u"caf\u00E9 \uFFFD");
}

TEST(CaptionTextTest, SubRipEscapingIsUndoneByDecoding) {
  struct Case {
    std::string_view line;
    std::string_view escaped;
  };
  const Case cases[] = {
      {"Salt &amp; Pepper", "Salt &amp;amp; Pepper"},
      {"<i>x</i>", "&lt;i>x&lt;/i>"},
      {"a < b & c > d <br> &copy;", "a < b & c > d <br> &copy;"},
      {"<<i>", "<&lt;i>"},
      {"&<b>&lt;", "&&lt;b>&amp;lt;"},
      {"a --> b", "a --> b"},
      // A whole timing line inside a cue would start a new cue when read back.
      {"00:00:01,000 --> 00:00:02,000", "00:00:01,000 --&gt; 00:00:02,000"},
      {"00:00:01,000 --> 00:00:02,000 <i>", "00:00:01,000 --&gt; 00:00:02,000 &lt;i>"},
  };
  for (const Case& c : cases) {
    const std::string escaped = EscapeCaptionLine(c.line, CaptionEscape::SubRip);
    EXPECT_EQ(escaped, c.escaped) << c.line;
    EXPECT_EQ(DecodeCaptionLine(escaped), crl::platform::WidenText(c.line)) << c.line;
  }
}

TEST(CaptionTextTest, WebVttEscapesEveryMarkupCharacter) {
  EXPECT_EQ(EscapeCaptionLine("a & b < c > d &amp;", CaptionEscape::WebVtt),
            "a &amp; b &lt; c &gt; d &amp;amp;");
}

TEST(CaptionTextTest, TextLinesSplitTrimAndDropEmptyLines) {
  EXPECT_THAT(CaptionTextLines(u"one\r\ntwo\rthree\nfour \t\n\n   \n  lead", CaptionEscape::SubRip),
              ElementsAre("one", "two", "three", "four", "  lead"));
  EXPECT_THAT(CaptionTextLines(u"<i>a</i> & b", CaptionEscape::WebVtt),
              ElementsAre("&lt;i&gt;a&lt;/i&gt; &amp; b"));
  EXPECT_THAT(CaptionTextLines(u" \t\r\n ", CaptionEscape::SubRip), IsEmpty());
  EXPECT_THAT(CaptionTextLines(u"", CaptionEscape::SubRip), IsEmpty());
  EXPECT_THAT(CaptionTextLines(u"\u00E9\xD800x", CaptionEscape::SubRip),
              ElementsAre("\xC3\xA9\xEF\xBF\xBDx"));
}

TEST(CaptionTextTest, TextLinesLeaveOutNulCharacters) {
  const std::u16string text{u'a', u'\0', u'b', u'\n', u'\0', u'\n', u'c'};
  EXPECT_THAT(CaptionTextLines(text, CaptionEscape::SubRip), ElementsAre("ab", "c"));
}

}  // namespace
}  // namespace rhv::exporting
