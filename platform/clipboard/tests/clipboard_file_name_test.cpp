#include "platform/clipboard/clipboard_file_name.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

struct NameCase {
  std::u16string given;
  std::u16string expected;
};

TEST(ClipboardFileNameTest, HostileNamesCannotLeaveTheTargetFolder) {
  const NameCase cases[] = {
      {u"holiday.mp4", u"holiday.mp4"},
      {u"../../etc/passwd", u"passwd"},
      {u"/etc/passwd", u"passwd"},
      {u"a/b", u"b"},
      {u"a/", u"Clipboard"},
      {u"", u"Clipboard"},
      {u".", u"Clipboard"},
      {u"..", u"Clipboard"},
      {u"x/..", u"Clipboard"},
      {u"...", u"..."},
      {std::u16string(u"a\0b.png", 7), u"a_b.png"},
      {u"line\nbreak\t\x7F.txt", u"line_break__.txt"},
      {u"c1\u0085control", u"c1_control"},
      {u"\x01", u"_"},
      {u"..\\..\\windows", u"..\\..\\windows"},
      {u"\U0001F600 smile.png", u"\U0001F600 smile.png"},
      {std::u16string(1, char16_t{0xD800}) + u".png", u"\uFFFD.png"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(SafeClipboardFileName(c.given), c.expected) << NarrowText(c.given);
  }
}

TEST(ClipboardFileNameTest, LongNamesAreCutAtACharacterBoundaryKeepingTheExtension) {
  // 100 three-byte characters: 300 bytes, cut to whole characters within 255 - 4 bytes.
  const std::u16string stem(100, u'\u20AC');
  const std::string kept = NarrowText(SafeClipboardFileName(stem + u".mp4"));
  EXPECT_EQ(kept, NarrowText(std::u16string(83, u'\u20AC')) + ".mp4");

  const std::string noExtension = NarrowText(SafeClipboardFileName(stem));
  EXPECT_EQ(noExtension, NarrowText(std::u16string(85, u'\u20AC')));

  // Surrogate pairs (four bytes in UTF-8) are never split.
  std::u16string emoji;
  for (int i = 0; i < 70; ++i)
    emoji += u"\U0001F600";
  EXPECT_EQ(NarrowText(SafeClipboardFileName(emoji)).size(), 252u);

  // An "extension" too long to be one is cut like the rest of the name.
  const std::u16string longTail = u"a." + std::u16string(300, u'b');
  EXPECT_EQ(SafeClipboardFileName(longTail), u"a." + std::u16string(253, u'b'));

  const std::u16string exact(255, u'x');
  EXPECT_EQ(SafeClipboardFileName(exact), exact);
}

}  // namespace
}  // namespace crl::platform
