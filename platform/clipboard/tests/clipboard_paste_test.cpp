#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/clipboard/bitmap_file.h"
#include "platform/clipboard/clipboard.h"
#include "platform/clipboard/tests/acting_clipboard.h"
#include "platform/clipboard/tests/bitmap_fixture.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

using clipboard_detail::PasteLimits;
using test::ActingClipboard;
using test::Bytes;

class ClipboardPasteTest : public ::testing::Test {
 protected:
  void Put(ClipboardFormats formats, bool withVirtualFiles = false) {
    ClipboardContents contents{std::move(formats), std::nullopt};
    if (withVirtualFiles) {
      contents.virtualFiles =
          std::vector<ClipboardVirtualFile>{{u"from-mail.mov", false, Bytes("movie")}};
    }
    clipboard.store.SetContents(std::move(contents));
  }

  ClipboardMedia Read() { return clipboard_detail::ReadClipboardMedia(clipboard, limits); }

  static std::string UriList(int count) {
    std::string list;
    for (int i = 0; i < count; ++i)
      list += "file:///media/clip" + std::to_string(i) + ".mp4\r\n";
    return list;
  }

  ActingClipboard clipboard;
  PasteLimits limits;
};

TEST_F(ClipboardPasteTest, FileListOfUpTo32PathsIsReadAnd33AreRefused) {
  Put({{"text/uri-list", Bytes(UriList(32))}, {"text/plain;charset=utf-8", Bytes("x")}});
  ClipboardMedia read = Read();
  EXPECT_EQ(read.error, u"");
  ASSERT_EQ(read.files.size(), 32u);
  EXPECT_EQ(read.files[31], u"/media/clip31.mp4");
  EXPECT_TRUE(read.text.empty());
  EXPECT_EQ(read.sequenceNumber, clipboard.SequenceNumber());

  Put({{"text/uri-list", Bytes(UriList(33))}});
  read = Read();
  EXPECT_EQ(read.error, u"Paste up to 32 files at a time.");
  EXPECT_TRUE(read.files.empty());
}

TEST_F(ClipboardPasteTest, FileListsComeFromEitherListFormatAndDecodeToPaths) {
  Put({{"x-special/gnome-copied-files", Bytes("copy\nfile:///home/u/My%20Clip.mov")}});
  EXPECT_EQ(Read().files, std::vector<std::u16string>{u"/home/u/My Clip.mov"});

  // Web addresses alone are no file list: the text copied with them is pasted instead.
  Put({{"text/uri-list", Bytes("https://example.com/a\r\n")},
       {"text/plain;charset=utf-8", Bytes("https://example.com/a")}});
  const ClipboardMedia read = Read();
  EXPECT_TRUE(read.files.empty());
  EXPECT_EQ(read.text, u"https://example.com/a");
}

TEST_F(ClipboardPasteTest, DroppedPathsWinOverVirtualFilesWhichAreNotRead) {
  Put({{"text/uri-list", Bytes("file:///a.png\r\n")}}, /*withVirtualFiles=*/true);
  const ClipboardMedia read = Read();
  EXPECT_EQ(read.files, std::vector<std::u16string>{u"/a.png"});
  EXPECT_TRUE(read.media.empty());
  EXPECT_EQ(clipboard.providerOpenings, 0);
}

TEST_F(ClipboardPasteTest, VirtualFilesOutrankMediaBitmapAndText) {
  Put({{"image/png", Bytes("png")}, {"text/plain;charset=utf-8", Bytes("preview")}},
      /*withVirtualFiles=*/true);
  const ClipboardMedia read = Read();
  EXPECT_EQ(read.error, u"");
  ASSERT_EQ(read.media.size(), 1u);
  EXPECT_EQ(read.media[0], (ClipboardMediaFile{u"from-mail.mov", "", Bytes("movie")}));
  EXPECT_TRUE(read.text.empty());
}

TEST_F(ClipboardPasteTest, FirstMediaFormatOfTheTableDecides) {
  const std::vector<std::uint8_t> bmp = DibToBmpFile(test::MakeDib({}));
  struct Case {
    const char* what;
    ClipboardFormats formats;
    ClipboardMediaFile expected;
  };
  const Case cases[] = {
      {"PNG before image/png",
       {{"image/png", Bytes("second")}, {"PNG", Bytes("first")}},
       {u"Clipboard.png", "image/png", Bytes("first")}},
      {"svg before a bitmap",
       {{"image/svg", Bytes("<svg/>")}, {"image/bmp", bmp}},
       {u"Clipboard.svg", "image/svg+xml", Bytes("<svg/>")}},
      {"lottie json",
       {{"application/x-lottie+json", Bytes("{}")}, {"video/mp4", Bytes("mp4")}},
       {u"Clipboard.json", "application/json", Bytes("{}")}},
      {"quicktime",
       {{"video/quicktime", Bytes("mov")}},
       {u"Clipboard.mov", "video/quicktime", Bytes("mov")}},
      {"jpeg before text",
       {{"image/jpeg", Bytes("jpg")}, {"text/plain;charset=utf-8", Bytes("t")}},
       {u"Clipboard.jpg", "image/jpeg", Bytes("jpg")}},
      {"bitmap when no media format",
       {{"image/bmp", bmp}, {"text/plain;charset=utf-8", Bytes("t")}},
       {u"Clipboard.bmp", "image/bmp", bmp}},
  };
  for (const Case& c : cases) {
    Put(c.formats);
    const ClipboardMedia read = Read();
    EXPECT_EQ(read.error, u"") << c.what;
    ASSERT_EQ(read.media.size(), 1u) << c.what;
    EXPECT_EQ(read.media[0], c.expected) << c.what;
    EXPECT_TRUE(read.text.empty()) << c.what;
  }
}

TEST_F(ClipboardPasteTest, EmptyOrOversizedMediaEndsThePasteWithItsMessage) {
  limits.maxMediaBytes = 8;
  const std::u16string kMessage = u"Clipboard media is empty or exceeds the 512 MB paste limit.";
  const std::vector<std::uint8_t> bmp = DibToBmpFile(test::MakeDib({}));

  Put({{"image/gif", {}}, {"image/bmp", bmp}, {"text/plain;charset=utf-8", Bytes("t")}});
  ClipboardMedia read = Read();
  EXPECT_EQ(read.error, kMessage);
  EXPECT_TRUE(read.media.empty());
  EXPECT_TRUE(read.text.empty());

  Put({{"video/webm", Bytes("123456789")}, {"image/gif", Bytes("gif")}});
  EXPECT_EQ(Read().error, kMessage);

  Put({{"video/webm", Bytes("12345678")}});
  read = Read();
  EXPECT_EQ(read.error, u"");
  ASSERT_EQ(read.media.size(), 1u);
  EXPECT_EQ(read.media[0].bytes, Bytes("12345678"));
}

TEST_F(ClipboardPasteTest, BadBitmapsAreRefusedWithTheImageMessage) {
  const std::u16string kMessage = u"The clipboard image is invalid or too large to paste.";
  const test::DibSpec bad[] = {
      {.bitCount = 8, .compression = 1},
      {.bitCount = 32, .compression = 3, .pixelBytesMissing = 1},
  };
  for (const test::DibSpec& spec : bad) {
    // The file header a writer would put in front of it, without any checking.
    std::vector<std::uint8_t> file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
    const std::vector<std::uint8_t> dib = test::MakeDib(spec);
    file.insert(file.end(), dib.begin(), dib.end());
    Put({{"image/bmp", file}, {"text/plain;charset=utf-8", Bytes("t")}});
    const ClipboardMedia read = Read();
    EXPECT_EQ(read.error, kMessage);
    EXPECT_TRUE(read.media.empty());
    EXPECT_TRUE(read.text.empty());
  }

  limits.maxMediaBytes = DibToBmpFile(test::MakeDib({})).size() - 1;
  Put({{"image/bmp", DibToBmpFile(test::MakeDib({}))}});
  EXPECT_EQ(Read().error, kMessage);
}

TEST_F(ClipboardPasteTest, TextIsCutAtItsFirstNulAndOversizedTextReadsAsNothing) {
  struct Case {
    std::string utf8;
    std::u16string expected;
  };
  const Case cases[] = {
      {"Title \xE2\x80\x94 \xF0\x9F\x98\x80", u"Title \u2014 \U0001F600"},
      {std::string("cut\0here", 8), u"cut"},
      {std::string("\0", 1), u""},
      {"a", u"a"},
      {"", u""},
      {"bad \xFF byte", u"bad \uFFFD byte"},
  };
  for (const Case& c : cases) {
    Put({{"text/plain;charset=utf-8", Bytes(c.utf8)}});
    const ClipboardMedia read = Read();
    EXPECT_EQ(read.error, u"");
    EXPECT_EQ(read.text, c.expected) << c.utf8;
  }

  limits.maxTextBytes = 8;
  Put({{"text/plain;charset=utf-8", Bytes("\xE2\x82\xAC"
                                          "abc")}});
  EXPECT_EQ(Read().text, u"\u20ACabc");
  Put({{"text/plain;charset=utf-8", Bytes("abcde")}});
  const ClipboardMedia read = Read();
  EXPECT_EQ(read.error, u"");
  EXPECT_TRUE(read.text.empty());
}

TEST_F(ClipboardPasteTest, BusyClipboardIsReportedAtOnce) {
  Put({{"text/plain;charset=utf-8", Bytes("t")}});
  clipboard.busy = true;
  const ClipboardMedia read = Read();
  EXPECT_EQ(read.error, u"The clipboard is busy. Try Paste again.");
  EXPECT_TRUE(read.text.empty());
}

TEST_F(ClipboardPasteTest, ChangeDuringThePasteDropsWhatWasRead) {
  const std::u16string kMessage = u"The clipboard changed during Paste. Try again.";
  Put({{"text/uri-list", Bytes(UriList(2))}});
  clipboard.beforeRead = [this] { clipboard.store.SetContents({}); };
  ClipboardMedia read = Read();
  EXPECT_EQ(read.error, kMessage);
  EXPECT_TRUE(read.files.empty());

  // It replaces an earlier error too.
  clipboard.beforeRead = nullptr;
  Put({{"text/uri-list", Bytes(UriList(40))}});
  clipboard.beforeRead = [this] { clipboard.store.SetContents({}); };
  EXPECT_EQ(Read().error, kMessage);
}

TEST_F(ClipboardPasteTest, NothingUsableGivesAnEmptyRecord) {
  Put({{"application/x-unknown", Bytes("?")}});
  const ClipboardMedia read = Read();
  EXPECT_TRUE(read.files.empty() && read.media.empty() && read.text.empty() && read.error.empty());
}

TEST(ClipboardPasteDefaultsTest, InstalledBackendAndLimitsServeThePublicReader) {
  const PasteLimits limits;
  EXPECT_EQ(limits.maxListedFiles, 32u);
  EXPECT_EQ(limits.maxVirtualFiles, 32u);
  EXPECT_EQ(limits.virtualFileBudget, 512u * 1024 * 1024);
  EXPECT_EQ(limits.maxMediaBytes, 512u * 1024 * 1024);
  EXPECT_EQ(limits.maxTextBytes, 16u * 1024 * 1024);
  EXPECT_EQ(limits.streamChunkBytes, 64u * 1024);

  auto store = std::make_shared<InProcessClipboard>();
  const auto previous = SetClipboardBackend(store);
  store->SetContents({{{"text/plain;charset=utf-8", Bytes("hello")}}, std::nullopt});
  const ClipboardMedia read = ReadClipboardMedia();
  EXPECT_EQ(read.text, u"hello");
  EXPECT_EQ(read.sequenceNumber, ClipboardSequenceNumber());
  SetClipboardBackend(previous);
}

}  // namespace
}  // namespace crl::platform
