// The shared values of the project file: build stamps, ids, title animation times, rationals and
// the paths media are found by.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/text/text_conversion.h"
#include "project/file/build_stamp.h"
#include "project/file/media_paths.h"
#include "project/file/project_ids.h"
#include "project/file/rational_encoding.h"
#include "project/file/testing/file_checks.h"

namespace rhv::project {
namespace {

using testing::ParseJson;

TEST(BuildStamp, FormsTheStampOfACompilerDateAndTime) {
  struct Case {
    const char* date;
    const char* time;
    const char* stamp;
  };
  const Case cases[] = {
      {"Sep 16 2026", "12:29:06", "2026-09-16T12:29:06"},
      {"Jan  1 1970", "00:00:00", "1970-01-01T00:00:00"},
      {"Dec 31 9999", "23:59:60", "9999-12-31T23:59:60"},
      {"Feb 31 2025", "01:02:03", "2025-02-31T01:02:03"},  // no check of the day
      {"Sept 16 2026", "12:29:06", ""},
      {"Sep 16 1969", "12:29:06", ""},
      {"sep 16 2026", "12:29:06", ""},
      {"Sep 32 2026", "12:29:06", ""},
      {"Sep 16 2026", "24:00:00", ""},
      {"Sep 16 2026", "12:60:00", ""},
      {"Sep 16 2026", "12:29", ""},
      {"Sep 16 2026 extra", "12:29:06", ""},
      {"Sep 16 99999999999", "12:29:06", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatBuildStamp(c.date, c.time), c.stamp) << c.date << " " << c.time;
  }
  EXPECT_EQ(EditorBuildStamp().size(), 19u);
}

TEST(BuildStamp, NewerOnlyBetweenWellFormedStamps) {
  EXPECT_TRUE(IsNewerBuildStamp("2026-09-16T12:29:06", "2026-09-16T12:29:05"));
  EXPECT_FALSE(IsNewerBuildStamp("2026-09-16T12:29:05", "2026-09-16T12:29:06"));
  EXPECT_FALSE(IsNewerBuildStamp("2026-09-16T12:29:06", "2026-09-16T12:29:06"));
  EXPECT_FALSE(IsNewerBuildStamp("2026-09-16T12:29:06", ""));
  EXPECT_FALSE(IsNewerBuildStamp("2026-09-16T12:29:06", "2026-9-16T12:29:06"));
  EXPECT_FALSE(IsNewerBuildStamp("", "2026-09-16T12:29:06"));
  EXPECT_FALSE(IsNewerBuildStamp("2026-09-16 12:29:06", "2025-09-16T12:29:06"));
  EXPECT_FALSE(IsNewerBuildStamp("2026-09-16T12:29:0x", "2025-09-16T12:29:06"));
  EXPECT_EQ(ReadEditorBuild(ParseJson(R"({"editorBuild": "2026-09-16T12:29:06"})")),
            "2026-09-16T12:29:06");
  EXPECT_EQ(ReadEditorBuild(ParseJson(R"({"editorBuild": 5})")), "");
}

TEST(ProjectId, ReadsWithinTheRangeAProjectHolds) {
  struct Case {
    const char* text;
    bool ok;
    std::uint64_t id;
    const char* message;
  };
  const Case cases[] = {
      {"281474976710656", true, 281474976710656u, ""},
      {"281474976710657", false, 0, "A clip has an id outside the range a project can hold."},
      {"18446744073709551615", false, 0, "A clip has an id outside the range a project can hold."},
      {"-1", false, 0, "A clip has a negative id, which is not an id."},
      {"-0.4", true, 0, ""},
      {"12.5", true, 13, ""},
      {"null", true, 0, ""},
      {"\"7\"", true, 0, ""},
      {"true", true, 1, ""},
  };
  for (const Case& c : cases) {
    std::uint64_t id = 99;
    std::string message;
    EXPECT_EQ(ReadProjectId(ParseJson(c.text), "clip", &id, &message), c.ok) << c.text;
    EXPECT_EQ(id, c.ok ? c.id : 99u) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
  }
}

TEST(ProjectId, NotedIdsRaiseTheCounterAndRepeatsAreTold) {
  Project project;
  const std::uint64_t before = project->lastIssuedId;
  NoteUniqueId note(&project);
  EXPECT_TRUE(note(40));
  EXPECT_EQ(project->lastIssuedId, 40u);
  EXPECT_TRUE(note(7));
  EXPECT_EQ(project->lastIssuedId, 40u);
  EXPECT_FALSE(note(40));
  EXPECT_TRUE(note(kMaxProjectId + 5));
  EXPECT_EQ(project->lastIssuedId, kMaxProjectId);
  EXPECT_GE(project->lastIssuedId, before);
  NoteUniqueId other(&project);
  EXPECT_TRUE(other(40));
}

TEST(TitleAnimationTime, ReadsWithinOneHundredDays) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t time;
  };
  const Case cases[] = {
      {"2194698240000000000", true, 2194698240000000000},
      {"-2194698240000000000", true, -2194698240000000000},
      {"2194698240000000001", false, 0},
      {"-2194698240000000001", false, 0},
      {"null", true, 17},
      {"\"5\"", true, 17},
      {"-9223372036854775808", false, 0},
  };
  for (const Case& c : cases) {
    std::int64_t time = -3;
    std::string message;
    EXPECT_EQ(ReadTitleAnimationTime(ParseJson(c.text), "begin", &time, &message, 17), c.ok)
        << c.text;
    EXPECT_EQ(time, c.ok ? c.time : -3) << c.text;
    EXPECT_EQ(message,
              c.ok ? "" : "A title animation begin is outside the range a project can hold.")
        << c.text;
  }
}

TEST(Rational, ReadsReducedWithTheSignOnTheNumerator) {
  struct Case {
    const char* text;
    bool ok;
    crl::Rational rational;
    const char* message;
  };
  const Case cases[] = {
      {R"({"num": 50, "den": -2})", true, {-25, 1}, ""},
      {R"({"num": 6, "den": -4})", true, {-3, 2}, ""},
      {R"({"num": 3})", true, {3, 1}, ""},
      {R"({"den": 5})", true, {0, 1}, ""},
      {R"({"num": 0, "den": -7})", true, {0, 1}, ""},
      {R"({"num": 30000, "den": 1001})", true, {30000, 1001}, ""},
      {R"({"num": 9223372036854775807, "den": -9223372036854775807})", true, {-1, 1}, ""},
      {R"({"num": 4, "den": "4"})", true, {4, 1}, ""},
      {R"({"den": 0})", false, {}, "A rational denominator is zero."},
      {"[1, 2]", false, {}, "Expected a rational object."},
      {R"({"num": -9223372036854775808, "den": -1})",
       false,
       {},
       "A rational is outside the range a project can hold."},
      {R"({"num": 1, "den": -9223372036854775808})",
       false,
       {},
       "A rational is outside the range a project can hold."},
  };
  for (const Case& c : cases) {
    crl::Rational rational{7, 9};
    std::string message;
    EXPECT_EQ(ReadRational(ParseJson(c.text), &rational, &message), c.ok) << c.text;
    EXPECT_EQ(rational, (c.ok ? c.rational : crl::Rational{7, 9})) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
  }
  EXPECT_EQ(WriteRational({-3, 2}).Dump(), R"({"den":2,"num":-3})");
}

TEST(Rational, OptionalMemberChangesOnlyWhenValid) {
  crl::Rational rational{7, 9};
  ReadOptionalRational(ParseJson(R"({"a": {"den": 0}})"), "a", &rational);
  ReadOptionalRational(ParseJson(R"({"b": {"num": 1}})"), "a", &rational);
  EXPECT_EQ(rational, (crl::Rational{7, 9}));
  ReadOptionalRational(ParseJson(R"({"a": {"num": 4, "den": 2}})"), "a", &rational);
  EXPECT_EQ(rational, (crl::Rational{2, 1}));
}

TEST(MediaPaths, RelativeToTheProjectFolderWithinFourClimbs) {
  struct Case {
    const char16_t* media;
    const char16_t* project;
    const char16_t* relative;
  };
  const Case cases[] = {
      {u"/work/film/media/a.mov", u"/work/film/film.rhvproj", u"media/a.mov"},
      {u"/a/b/c/d/x.mov", u"/a/b/c/d/p/q/r/s/film.rhvproj", u"../../../../x.mov"},
      {u"/a/b/c/x.mov", u"/a/b/c/d/p/q/r/s/film.rhvproj", u""},
      {u"/work/film/film.rhvproj", u"/work/film/film.rhvproj", u"film.rhvproj"},
      {u"/work/film", u"/work/film/film.rhvproj", u""},
      {u"relative/a.mov", u"/work/film.rhvproj", u""},
      {u"/a.mov", u"film.rhvproj", u""},
      {u"", u"/work/film.rhvproj", u""},
      {u"/a.mov", u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RelativeMediaPath(c.media, c.project), c.relative)
        << crl::platform::NarrowText(c.media);
  }
}

TEST(MediaPaths, ExistingFileOnlyForRegularFiles) {
  const std::filesystem::path folder = ::testing::TempDir() + "existing_file_path";
  std::filesystem::create_directories(folder / "sub");
  std::ofstream(folder / "a.mov") << "x";
  std::filesystem::path out = "unchanged";
  EXPECT_TRUE(ExistingFilePath(folder / "sub" / ".." / "a.mov", &out));
  EXPECT_EQ(out, folder / "a.mov");
  out = "unchanged";
  EXPECT_FALSE(ExistingFilePath(folder / "sub", &out));
  EXPECT_FALSE(ExistingFilePath(folder / "missing.mov", &out));
  EXPECT_FALSE(ExistingFilePath("", &out));
  EXPECT_FALSE(ExistingFilePath(folder / "a.mov", nullptr));
  EXPECT_EQ(out, "unchanged");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace rhv::project
