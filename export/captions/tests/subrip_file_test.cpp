#include "export/captions/subrip_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "export/captions/tests/subrip_test_units.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/unprivileged.h"

namespace rhv::exporting {
namespace {

using crl::platform::testing::ReadText;
using crl::platform::testing::TempFolder;
using crl::platform::testing::WriteText;
using ::testing::ElementsAre;
using namespace std::string_view_literals;

constexpr int64_t kSecond = 1000 * kMs;

CaptionCue Cue(int64_t startMs, int64_t endMs, std::u16string text) {
  return {startMs * kMs, endMs * kMs, std::move(text)};
}

struct Parsed {
  bool ok = false;
  CaptionTrack track;
  std::string error;
  SubRipReadStats stats;
};

Parsed Parse(std::string_view bytes) {
  Parsed parsed;
  parsed.ok = ParseSubRip(bytes, &parsed.track, &parsed.error, &parsed.stats);
  return parsed;
}

std::string Utf16(std::u16string_view text, bool bigEndian, bool byteOrderMark) {
  std::string bytes;
  if (byteOrderMark) bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

TEST(SubRipParseTest, OneBlockInEveryLineEndStyle) {
  for (std::string_view bytes : {
           "1\n00:00:01,000 --> 00:00:02,500\nHello",
           "1\n00:00:01,000 --> 00:00:02,500\nHello\n",
           "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n\r\n",
           "\xEF\xBB\xBF"
           "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello",
           "\n\n  \t\n1\n00:00:01,000 --> 00:00:02,500\nHello\n\n\n",
           "00:00:01,000 --> 00:00:02,500\nHello",
           "first\n00:00:01,000 --> 00:00:02,500\nHello",
       }) {
    const Parsed parsed = Parse(bytes);
    ASSERT_TRUE(parsed.ok) << bytes;
    EXPECT_THAT(parsed.track.cues, ElementsAre(Cue(1000, 2500, u"Hello"))) << bytes;
    EXPECT_EQ(parsed.track.cues[0].start, 254016000000);
    EXPECT_EQ(parsed.stats, SubRipReadStats{}) << bytes;
  }
}

TEST(SubRipParseTest, TextLinesAreJoinedAndDecoded) {
  const Parsed parsed = Parse(
      "1\r\n00:00:01.5 --> 00:00:02.25 X1:10 X2:20 Y1:5 Y2:9\r\n"
      "Salt &amp; Pepper\r\n<b>live</b>\r\n&copy;\r\n  indented\ta\rb\r\n");
  ASSERT_TRUE(parsed.ok);
  EXPECT_THAT(parsed.track.cues,
              ElementsAre(Cue(1500, 2250, u"Salt & Pepper\nlive\n&copy;\n  indented\ta\rb")));
}

TEST(SubRipParseTest, SkippedBlocksAreCountedFromTheirFirstLine) {
  const Parsed parsed = Parse(
      "1\n00:00:01,000 --> 00:00:02,000\nbefore\n\n"
      "2\n00:00:03,000 --> 00:00:03,000\nequal times\n\n"
      "3\n00:00:04,000 --> 00:00:05,000\n<i></i>\n\n"
      "4\n00:00:06,000 --> 00:00:07,000\nafter\n");
  ASSERT_TRUE(parsed.ok);
  EXPECT_THAT(parsed.track.cues,
              ElementsAre(Cue(1000, 2000, u"before"), Cue(6000, 7000, u"after")));
  EXPECT_EQ(parsed.stats, (SubRipReadStats{2, 5}));
}

TEST(SubRipParseTest, OnlySkippedBlocksFailAndLeaveTheTrack) {
  CaptionTrack track{{Cue(1, 2, u"kept")}};
  std::string error;
  SubRipReadStats stats{9, 9};
  EXPECT_FALSE(ParseSubRip("1\n00:00:02,000 --> 00:00:01,000\nx\n\n2\nnot a time\ny\n", &track,
                           &error, &stats));
  EXPECT_EQ(error, "The SubRip file contains no caption cues.");
  EXPECT_THAT(track.cues, ElementsAre(Cue(1, 2, u"kept")));
  EXPECT_EQ(stats, (SubRipReadStats{2, 1}));
}

TEST(SubRipParseTest, CuesAreSortedStablyByStart) {
  const Parsed parsed = Parse(
      "00:00:05,000 --> 00:00:06,000\nlate\n\n"
      "00:00:01,000 --> 00:00:09,000\nfirst of two\n\n"
      "00:00:01,000 --> 00:00:02,000\nsecond of two\n");
  ASSERT_TRUE(parsed.ok);
  EXPECT_THAT(parsed.track.cues,
              ElementsAre(Cue(1000, 9000, u"first of two"), Cue(1000, 2000, u"second of two"),
                          Cue(5000, 6000, u"late")));
}

TEST(SubRipParseTest, Utf16InEitherByteOrder) {
  const std::u16string text = u"1\r\n00:00:01,000 --> 00:00:02,500\r\nH\u00E9llo \U0001F600\r\n";
  for (bool bigEndian : {false, true}) {
    for (bool byteOrderMark : {false, true}) {
      const Parsed parsed = Parse(Utf16(text, bigEndian, byteOrderMark));
      ASSERT_TRUE(parsed.ok) << bigEndian << byteOrderMark;
      EXPECT_THAT(parsed.track.cues, ElementsAre(Cue(1000, 2500, u"H\u00E9llo \U0001F600")));
    }
  }
  // A final odd byte is dropped; a lone surrogate becomes U+FFFD and the unit after it stays.
  const std::u16string broken = u"00:00:01,000 --> 00:00:02,500\n\xD800x\xDC00y";
  const Parsed parsed = Parse(Utf16(broken, false, true) + "z");
  ASSERT_TRUE(parsed.ok);
  EXPECT_THAT(parsed.track.cues, ElementsAre(Cue(1000, 2500, u"\uFFFDx\uFFFDy")));
}

TEST(SubRipParseTest, RefusedTexts) {
  struct Case {
    std::string_view bytes;
    std::string_view error;
  };
  const Case cases[] = {
      {"WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHi\n", "WebVTT is not supported. Use SRT."},
      {" \twebvtt", "WebVTT is not supported. Use SRT."},
      {"\xEF\xBB\xBFWEBVTT - title\n", "WebVTT is not supported. Use SRT."},
      {"1\n00:00:01,000 --> 00:00:02,000\nH\0i\n"sv,
       "The SubRip file must use UTF-8 or UTF-16 text."},
      // Mixed case is not WebVTT, and a leading empty line hides the header: both are read as
      // SubRip and hold no cue.
      {"WebVTT\n\n00:00:01.000 --> 00:00:02.000\nHi\n", ""},
      {"\nWEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHi\n", ""},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.bytes);
    if (c.error.empty()) {
      EXPECT_TRUE(parsed.ok) << c.bytes;
    } else {
      EXPECT_FALSE(parsed.ok) << c.bytes;
      EXPECT_EQ(parsed.error, c.error) << c.bytes;
    }
  }
  EXPECT_FALSE(ParseSubRip("00:00:01,000 --> 00:00:02,000\nx", nullptr, nullptr, nullptr));
  std::string error;
  EXPECT_FALSE(ParseSubRip("", nullptr, &error, nullptr));
  EXPECT_EQ(error, "The caption destination is unavailable.");
}

TEST(SubRipParseTest, MalformedAndTruncatedFiles) {
  constexpr std::string_view kGood = "1\n00:00:01,000 --> 00:00:02,000\nHello\n";
  struct Case {
    std::string_view name;
    std::string bytes;
    std::vector<CaptionCue> cues;  // empty: the parse fails
    SubRipReadStats stats;
  };
  const std::vector<Case> cases = {
      {"empty", "", {}, {}},
      {"blank lines only", "\n \r\n\t\n", {}, {}},
      {"index line only", "1", {}, {1, 1}},
      {"index and line end", "1\n", {}, {1, 1}},
      {"timing cut after the arrow", "1\n00:00:01,000 --> ", {}, {1, 1}},
      {"timing cut inside the end", "1\n00:00:01,000 --> 00:00:0", {}, {1, 1}},
      {"no text after the timing", "1\n00:00:01,000 --> 00:00:02,000\n", {}, {1, 1}},
      {"text cut short", "1\n00:00:01,000 --> 00:00:02,000\nHel", {Cue(1000, 2000, u"Hel")}, {}},
      {"bad timestamp between good cues",
       std::string(kGood) + "\n2\n00:00:0x,000 --> 00:00:04,000\nlost\n\n3\n00:00:05,000 --> "
                            "00:00:06,000\nkept\n",
       {Cue(1000, 2000, u"Hello"), Cue(5000, 6000, u"kept")},
       {1, 5}},
      {"noise block", std::string(kGood) + "\nnoise\n\n", {Cue(1000, 2000, u"Hello")}, {1, 5}},
      {"repeated index line",
       "1\n2\n00:00:01,000 --> 00:00:02,000\nHello\n",
       {Cue(1000, 2000, u"Hello")},
       {1, 1}},
      {"missing blank lines between cues",
       "1\n00:00:01,000 --> 00:00:02,000\nHello\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n"
       "00:00:05,000 --> 00:00:06,000\n4\n",
       {Cue(1000, 2000, u"Hello"), Cue(3000, 4000, u"World"), Cue(5000, 6000, u"4")},
       {}},
      {"missing blank line after a skipped block",
       "1\n00:00:09,000 --> 00:00:08,000\nbackwards\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n",
       {Cue(3000, 4000, u"World")},
       {1, 1}},
      {"text that only mentions an arrow stays text",
       "1\n00:00:01,000 --> 00:00:02,000\nA --> B\n12\n",
       {Cue(1000, 2000, u"A --> B\n12")},
       {}},
      {"carriage returns alone do not end lines",
       "1\r00:00:01,000 --> 00:00:02,000\rHello\r",
       {},
       {1, 1}},
      {"zero byte among many",
       std::string("1\n00:00:01,000 --> 00:00:02,000\nHel\0lo\n"sv),
       {},
       {}},
      {"binary noise", std::string("\x01\x02\xFF\xFE\x80-->\x00\x00"sv), {}, {}},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.bytes);
    EXPECT_EQ(parsed.ok, !c.cues.empty()) << c.name << ": " << parsed.error;
    if (parsed.ok) {
      EXPECT_EQ(parsed.track.cues, c.cues) << c.name;
    } else {
      EXPECT_FALSE(parsed.error.empty()) << c.name;
    }
    EXPECT_EQ(parsed.stats, c.stats) << c.name;
  }
}

TEST(SubRipParseTest, LongRunsOfMarkupStayLinear) {
  // A "<" with no ">" after it, over and over: searching afresh from each one would take
  // minutes here.
  std::string bytes = "00:00:01,000 --> 00:00:02,000\n";
  bytes += std::string(1 << 20, '<') + "\n";
  for (int i = 0; i < (1 << 18); ++i)
    bytes += "<b&a";
  const Parsed parsed = Parse(bytes);
  ASSERT_TRUE(parsed.ok);
  ASSERT_EQ(parsed.track.cues.size(), 1u);
  EXPECT_EQ(parsed.track.cues[0].text.size(), (1u << 20) + 1 + (1u << 20));
}

TEST(SubRipNamesTest, SidecarPathsExtensionsAndMessages) {
  EXPECT_EQ(SubRipSidecarPath("/a/movie.mp4"), "/a/movie.srt");
  EXPECT_EQ(SubRipSidecarPath("/a/movie"), "/a/movie.srt");
  EXPECT_EQ(SubRipSidecarPath("/a/b.c/movie.final.mov"), "/a/b.c/movie.final.srt");
  for (const char* path : {"x.vtt", "/a/X.VTT", "x.Vtt"})
    EXPECT_TRUE(HasWebVttExtension(path));
  for (const char* path : {"x.srt", "x.vtt.srt", "vtt", "/a.vtt/x", ""}) {
    EXPECT_FALSE(HasWebVttExtension(path)) << path;
  }
  EXPECT_EQ(SubRipInstallError(0), "");
  EXPECT_EQ(SubRipInstallError(1), "The SubRip destination path is invalid.");
  EXPECT_EQ(SubRipInstallError(2), "The SubRip destination folder is unavailable.");
  EXPECT_EQ(SubRipInstallError(3), "The temporary SubRip file could not be written.");
  EXPECT_EQ(SubRipInstallError(4), "The SubRip destination is in use by another application.");
  EXPECT_EQ(SubRipInstallError(5),
            "The SubRip destination changed while the export was being prepared. Try again.");
  EXPECT_EQ(SubRipInstallError(6),
            "The SubRip file was written, but it could not replace the destination.");
  EXPECT_EQ(SubRipInstallError(7), "The SubRip caption sidecar could not be installed.");
  EXPECT_EQ(SubRipInstallError(-1), "The SubRip caption sidecar could not be installed.");
}

class SubRipFileTest : public ::testing::Test {
 protected:
  struct Read {
    bool ok = false;
    CaptionTrack track{{Cue(1, 2, u"untouched")}};
    std::string error;
    SubRipReadStats stats;
  };
  Read ReadFile(const std::filesystem::path& path) {
    Read read;
    read.ok = ReadSubRipFile(path, &read.track, &read.error, &read.stats);
    return read;
  }

  TempFolder folder_;
};

TEST_F(SubRipFileTest, ReadsAFile) {
  WriteText(folder_ / "a.srt", "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n\r\nnoise\r\n");
  const Read read = ReadFile(folder_ / "a.srt");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_THAT(read.track.cues, ElementsAre(Cue(1000, 2500, u"Hello")));
  EXPECT_EQ(read.stats, (SubRipReadStats{1, 5}));
  CaptionTrack track;
  EXPECT_TRUE(ReadSubRipFile(folder_ / "a.srt", &track, nullptr, nullptr));
}

TEST_F(SubRipFileTest, FileErrors) {
  WriteText(folder_ / "empty.srt", "");
  WriteText(folder_ / "captions.VTT", "1\n00:00:01,000 --> 00:00:02,000\nHi\n");
  WriteText(folder_ / "webvtt.srt", "WEBVTT\n");
  std::filesystem::create_directory(folder_ / "folder.srt");
  WriteText(folder_ / "huge.srt", "");
  std::filesystem::resize_file(folder_ / "huge.srt", 16 * 1024 * 1024 + 1);
  ASSERT_EQ(mkfifo((folder_ / "fifo.srt").c_str(), 0600), 0);
  std::filesystem::create_symlink(folder_ / "gone.srt", folder_ / "dangling.srt");
  struct Case {
    std::string name;
    std::string error;
  };
  const Case cases[] = {
      {"missing.srt", "The SubRip caption file does not exist."},
      {"folder.srt", "The SubRip caption file does not exist."},
      {"fifo.srt", "The SubRip caption file does not exist."},
      {"dangling.srt", "The SubRip caption file does not exist."},
      {"captions.VTT", "WebVTT is not supported. Use SRT."},
      {"webvtt.srt", "WebVTT is not supported. Use SRT."},
      {"empty.srt", "The SubRip caption file is empty or larger than 16 MiB."},
      {"huge.srt", "The SubRip caption file is empty or larger than 16 MiB."},
  };
  for (const Case& c : cases) {
    const Read read = ReadFile(folder_ / c.name);
    EXPECT_FALSE(read.ok) << c.name;
    EXPECT_EQ(read.error, c.error) << c.name;
    EXPECT_THAT(read.track.cues, ElementsAre(Cue(1, 2, u"untouched"))) << c.name;
  }
}

TEST_F(SubRipFileTest, UnreadableFileCannotBeOpened) {
  const std::filesystem::path path = folder_ / "locked.srt";
  WriteText(path, "1\n00:00:01,000 --> 00:00:02,000\nHi\n");
  ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  EXPECT_TRUE(crl::platform::testing::RunUnprivileged([&] {
    CaptionTrack track;
    std::string error;
    return !ReadSubRipFile(path, &track, &error, nullptr) &&
           error == "The SubRip caption file could not be opened.";
  }));
}

TEST_F(SubRipFileTest, WritesTheClippedRangeAsStrictSubRip) {
  const CaptionTrack track{{
      Cue(8000, 12000, u"Salt &amp; Pepper\n<i>live</i>  "),
      Cue(12500, 13000, u" \r\n\t"),
      Cue(14000, 15000, u"caf\u00E9"),
      Cue(20000, 25000, u"after the range"),
  }};
  std::string error;
  ASSERT_TRUE(WriteCaptionSidecar(folder_ / "movie.mp4", track, 10 * kSecond, 20 * kSecond, &error))
      << error;
  EXPECT_EQ(ReadText(folder_ / "movie.srt"),
            "1\r\n00:00:00,000 --> 00:00:02,000\r\nSalt &amp;amp; Pepper\r\n&lt;i>live&lt;/i>\r\n"
            "\r\n2\r\n00:00:04,000 --> 00:00:05,000\r\ncaf\xC3\xA9\r\n\r\n");
  EXPECT_THAT(folder_.Names(), ElementsAre("movie.srt"));

  const Read read = ReadFile(folder_ / "movie.srt");
  ASSERT_TRUE(read.ok);
  EXPECT_THAT(read.track.cues, ElementsAre(Cue(0, 2000, u"Salt &amp; Pepper\n<i>live</i>"),
                                           Cue(4000, 5000, u"caf\u00E9")));
}

TEST_F(SubRipFileTest, WritingThenReadingGivesTheSameCues) {
  const CaptionTrack track{{
      Cue(0, 1, u"&lt; <b>bold</b> & <br> > &quot;"),
      Cue(1000, 2000, u"2\n00:00:05,000 --> 00:00:06,000\nnot a new cue"),
      Cue(1000, 1500, u"  leading spaces\n\U0001F600 \u00E9"),
      Cue(3723004, 36000000, u"WEBVTT\n1"),
  }};
  ASSERT_TRUE(WriteCaptionSidecar(folder_ / "out", track, 0, 100 * 3600 * kSecond, nullptr));
  const Read read = ReadFile(folder_ / "out.srt");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.track, track);
  EXPECT_EQ(read.stats, SubRipReadStats{});
}

TEST_F(SubRipFileTest, WriteErrorsLeaveTheDestinationAlone) {
  WriteText(folder_ / "movie.srt", "previous");
  const CaptionTrack track{{Cue(1000, 2000, u"x"), Cue(3000, 4000, u"\t")}};
  struct Case {
    std::filesystem::path exportPath;
    int64_t rangeStart;
    int64_t rangeEnd;
    std::string error;
  };
  const Case cases[] = {
      {folder_ / "movie.mp4", 5 * kSecond, 5 * kSecond, "The caption export range is invalid."},
      {folder_ / "movie.mp4", 6 * kSecond, 5 * kSecond, "The caption export range is invalid."},
      {folder_ / "movie.mp4", 2 * kSecond, 3 * kSecond,
       "No caption cues intersect the exported range."},
      {folder_ / "movie.mp4", 3 * kSecond, 4 * kSecond,
       "No caption cues intersect the exported range."},
      {"", 0, 10 * kSecond, "The SubRip destination path is invalid."},
      {folder_.path() / "", 0, 10 * kSecond, "The SubRip destination path is invalid."},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(WriteCaptionSidecar(c.exportPath, track, c.rangeStart, c.rangeEnd, &error));
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  EXPECT_FALSE(
      WriteCaptionSidecar(folder_ / "missing" / "movie.mp4", track, 0, 10 * kSecond, &error));
  EXPECT_THAT(error, ::testing::StartsWith("The "));
  EXPECT_EQ(ReadText(folder_ / "movie.srt"), "previous");
  EXPECT_THAT(folder_.Names(), ElementsAre("movie.srt"));
}

}  // namespace
}  // namespace rhv::exporting
