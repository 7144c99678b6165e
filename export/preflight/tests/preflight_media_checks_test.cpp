#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "export/preflight/export_preflight.h"
#include "media/probe/stream_probe.h"
#include "project/testing/document_fixtures.h"

namespace rhv::exporting {
namespace {

using project::ClipKind;
using project::testing::Frames;

// A sequence with a video track and an audio track, and media added by name.
struct MediaDocument {
  project::Project project;
  std::uint64_t sequence = 0;
  std::uint64_t video = 0;
  std::uint64_t audio = 0;

  MediaDocument() {
    sequence = project::testing::AddPlainSequence(project, u"Main");
    video = project::testing::VideoTrackOf(project, sequence);
    audio = project::testing::AudioTrackOf(project, sequence);
  }
  std::uint64_t Media(std::u16string name, std::u16string path, bool offline = false) {
    project::MediaItem item;
    item.name = std::move(name);
    item.path = std::move(path);
    item.duration = Frames(1000);
    item.videoStreams = 1;
    const std::uint64_t id = project.AddMedia(std::move(item), 0).id;
    project::MediaItem* stored = project.MutableMedia(id);
    stored->offline = offline;
    if (stored->name.empty()) stored->name.clear();
    return id;
  }
  project::Clip& Clip(std::uint64_t track, std::uint64_t source, std::int64_t start,
                      std::int64_t frames, ClipKind kind = ClipKind::Video,
                      std::uint64_t sequenceId = 0) {
    const std::uint64_t in = sequenceId == 0 ? sequence : sequenceId;
    project::Clip clip =
        project::testing::FrameClip(project.NextId(), kind, start, frames, source);
    project::Track* t = project.MutableSequence(in)->MutableTrack(track);
    t->AppendClip(clip);
    return *t->MutableClip(clip.id);
  }
  project::Track& Track(std::uint64_t id) { return *project.MutableSequence(sequence)->MutableTrack(id); }
  const project::Sequence& Seq() const { return *project.FindSequence(sequence); }
  std::vector<PreflightFinding> Availability(std::int64_t start = 0,
                                             std::int64_t end = Frames(10000)) const {
    return MediaAvailabilityFindings(project, Seq(), start, end);
  }
};

TEST(PreflightMediaChecksTest, TextHelpers) {
  EXPECT_EQ(JoinPreflightNames({u"a", u"b"}, 2), u"a, b");
  EXPECT_EQ(JoinPreflightNames({u"a", u"b", u"c", u"d"}, 6), u"a, b, c, d, and 2 more");
  EXPECT_EQ(JoinPreflightNames({}, 3), u"and 3 more");
  EXPECT_EQ(CountPhrase(1, u"source is offline:", u"sources are offline:"), u"1 source is offline:");
  EXPECT_EQ(CountPhrase(3, u"source is offline:", u"sources are offline:"),
            u"3 sources are offline:");
  project::Clip clip;
  clip.id = 42;
  EXPECT_EQ(ClipDisplayName(clip), u"Clip 42");
  clip.name = u"Interview";
  EXPECT_EQ(ClipDisplayName(clip), u"Interview");
  project::MediaItem item;
  EXPECT_EQ(MediaDisplayName(item), u"");
  item.path = u"/footage/b.mov";
  EXPECT_EQ(MediaDisplayName(item), u"b.mov");
  item.name = u"Broll";
  EXPECT_EQ(MediaDisplayName(item), u"Broll");
  EXPECT_EQ(FileNameText(u"/a/b/c.wav"), u"c.wav");

  const std::int64_t second = crl::kTicksPerSecond;
  const struct {
    std::int64_t ticks;
    const char16_t* text;
  } durations[] = {{0, u"0:00"},          {-5, u"0:00"},          {1, u"0:01"},
                   {61 * second, u"1:01"}, {59 * second + 1, u"1:00"}, {3600 * second, u"1:00:00"},
                   {3661 * second, u"1:01:01"}, {INT64_MAX, u"10086:10:02"}};
  for (const auto& d : durations)
    EXPECT_EQ(FormatTickDuration(d.ticks), d.text) << d.ticks;
  EXPECT_EQ(TwoDigitText(3), u"03");
  EXPECT_EQ(TwoDigitText(12), u"12");
  EXPECT_EQ(TwoDigitText(123), u"123");
}

TEST(PreflightMediaChecksTest, NameListKeepsFirstSeenUniqueNames) {
  PreflightNameList list;
  list.Add(u"b");
  list.Add(u"a");
  list.Add(u"b");
  list.Add(u"");
  list.Add(u"");
  list.Add(u"B");
  list.Add(u"c");
  EXPECT_EQ(list.Count(), 5u);
  EXPECT_EQ(list.FirstFour(), (std::vector<std::u16string>{u"b", u"a", u"(unnamed)", u"B"}));
}

// Every sentence of the media findings, for one name and for several.
TEST(PreflightMediaChecksTest, EverySentence) {
  struct Case {
    const char* what;
    PreflightIssueCode code;
    int count;  // offline items, clips reading deleted items, files gone, or files changed
    std::u16string message;
    std::u16string correction;
  };
  const Case cases[] = {
      {"one offline", PreflightIssueCode::kMediaOffline, 1, u"1 source is offline: M0.",
       u"Double-click it in the Project panel to Link Media..., then export again."},
      {"six offline", PreflightIssueCode::kMediaOffline, 6,
       u"6 sources are offline: M0, M1, M2, M3, and 2 more.",
       u"Double-click them in the Project panel to Link Media..., then export again."},
      {"one missing", PreflightIssueCode::kMediaMissing, 1,
       u"1 clip reads something the project no longer holds: C0.",
       u"Replace or remove it in the timeline, then export again."},
      {"two missing", PreflightIssueCode::kMediaMissing, 2,
       u"2 clips read something the project no longer holds: C0, C1.",
       u"Replace or remove them in the timeline, then export again."},
      {"one gone", PreflightIssueCode::kMediaFileMissing, 1,
       u"1 source file is no longer on disk: f0.mov.",
       u"Double-click it in the Project panel to Link Media..., then export again."},
      {"five gone", PreflightIssueCode::kMediaFileMissing, 5,
       u"5 source files are no longer on disk: f0.mov, f1.mov, f2.mov, f3.mov, and 1 more.",
       u"Double-click them in the Project panel to Link Media..., then export again."},
      {"one changed", PreflightIssueCode::kMediaFileChanged, 1,
       u"1 source file has changed since import: f0.mov.",
       u"Link it in the Project panel to confirm the replacement, then export again."},
      {"three changed", PreflightIssueCode::kMediaFileChanged, 3,
       u"3 source files have changed since import: f0.mov, f1.mov, f2.mov.",
       u"Link them in the Project panel to confirm the replacement, then export again."},
  };
  for (const Case& c : cases) {
    MediaDocument d;
    std::set<std::u16string> gone;
    for (int i = 0; i < c.count; ++i) {
      const std::u16string n = std::u16string(1, static_cast<char16_t>(u'0' + i));
      const std::u16string path = u"/footage/f" + n + u".mov";
      if (c.code == PreflightIssueCode::kMediaMissing) {
        d.Clip(d.video, 999000 + i, i * 10, 10).name = u"C" + n;  // names no media item
        continue;
      }
      const std::uint64_t id = d.Media(u"M" + n, path, c.code == PreflightIssueCode::kMediaOffline);
      d.project.MutableMedia(id)->fileSize = 100;  // the file had 100 bytes at import
      d.Clip(d.video, id, i * 10, 10);
      if (c.code == PreflightIssueCode::kMediaFileMissing) gone.insert(path);
    }
    PreflightFileSystem files;
    files.exists = [&](const std::filesystem::path& p) { return !gone.count(p.u16string()); };
    files.identity = [](const std::filesystem::path&) {
      crl::platform::FileIdentity identity;
      identity.valid = true;
      identity.size = 200;
      return identity;
    };
    std::vector<PreflightFinding> findings = d.Availability();
    for (PreflightFinding& f : SourceFileFindings(d.project, d.Seq(), 0, Frames(10000), files))
      findings.push_back(std::move(f));
    if (c.code == PreflightIssueCode::kMediaOffline || c.code == PreflightIssueCode::kMediaMissing) {
      // Offline sources are left to their own finding; sources the project lost have no path.
      findings.erase(std::remove_if(findings.begin(), findings.end(),
                                    [&](const PreflightFinding& f) { return f.code != c.code; }),
                     findings.end());
    } else if (c.code == PreflightIssueCode::kMediaFileMissing) {
      findings.erase(std::remove_if(findings.begin(), findings.end(),
                                    [&](const PreflightFinding& f) {
                                      return f.code == PreflightIssueCode::kMediaFileChanged;
                                    }),
                     findings.end());
    }
    ASSERT_EQ(findings.size(), 1u) << c.what;
    const PreflightFinding& f = findings[0];
    EXPECT_EQ(f.code, c.code) << c.what;
    EXPECT_EQ(f.severity, PreflightSeverity::kBlocking) << c.what;
    EXPECT_EQ(f.field, "media") << c.what;
    EXPECT_EQ(f.message, c.message) << c.what;
    EXPECT_EQ(f.correction, c.correction) << c.what;
    EXPECT_EQ(f.subjects.size(), std::min<size_t>(c.count, 4)) << c.what;
    EXPECT_EQ(f.subjectCount, static_cast<std::uint64_t>(c.count)) << c.what;
  }
}

TEST(PreflightMediaChecksTest, OnlyTheClipsTheRangeRendersAreExamined) {
  MediaDocument d;
  const std::uint64_t a = d.Media(u"A", u"/f/a.mov", true);
  const std::uint64_t b = d.Media(u"B", u"/f/b.mov", true);
  const std::uint64_t c = d.Media(u"C", u"/f/c.mov", true);
  const std::uint64_t e = d.Media(u"E", u"/f/e.mov", true);
  d.Clip(d.video, a, 0, 10);                             // ends exactly at the range start
  d.Clip(d.video, b, 10, 10).enabled = false;            // disabled clip
  d.Clip(d.video, a, 20, 10);                            // the same item again: one name
  d.Clip(d.audio, c, 10, 10, ClipKind::Audio);           // on a muted track below
  d.Clip(d.video, e, 40, 10);                            // after the range
  d.Track(d.audio).Detach().muted = true;
  std::vector<PreflightFinding> f = d.Availability(Frames(10), Frames(40));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].subjects, std::vector<std::u16string>{u"A"});

  d.Track(d.audio).Detach().muted = false;
  f = d.Availability(Frames(10), Frames(40));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].subjects, (std::vector<std::u16string>{u"A", u"C"}));

  // A soloed audio track silences the others; video tracks are still examined.
  project::Track& soloed = d.project.MutableSequence(d.sequence)->AddAudioTrack(d.project.NextId(), u"A2");
  soloed.Detach().soloed = true;
  f = d.Availability(Frames(10), Frames(40));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].subjects, std::vector<std::u16string>{u"A"});

  d.Track(d.video).Detach().enabled = false;
  EXPECT_TRUE(d.Availability(Frames(10), Frames(40)).empty());
  EXPECT_TRUE(d.Availability(Frames(40), Frames(40)).empty());
}

TEST(PreflightMediaChecksTest, NestedSequencesAreFollowedButNeverIntoThemselves) {
  MediaDocument d;
  const std::uint64_t inner = project::testing::AddPlainSequence(d.project, u"Inner");
  const std::uint64_t inner_video = project::testing::VideoTrackOf(d.project, inner);
  const std::uint64_t offline = d.Media(u"Deep", u"/f/deep.mov", true);
  d.Clip(inner_video, offline, 0, 50, ClipKind::Video, inner);
  d.Clip(inner_video, d.sequence, 50, 50, ClipKind::Nested, inner).name = u"Back Out";
  project::Clip& nest = d.Clip(d.video, inner, 0, 100, ClipKind::Nested);
  nest.name = u"Nest";
  const std::vector<PreflightFinding> f = d.Availability();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].subjects, std::vector<std::u16string>{u"Deep"});
  EXPECT_EQ(f[1].code, PreflightIssueCode::kMediaMissing);
  EXPECT_EQ(f[1].subjects, std::vector<std::u16string>{u"Back Out"});
  // Only the nested part the range shows: frames 60 to 70 of the outer range read frames 60 to
  // 70 of Inner, where only the clip leading back out lies.
  const std::vector<PreflightFinding> part = d.Availability(Frames(60), Frames(70));
  ASSERT_EQ(part.size(), 1u);
  EXPECT_EQ(part[0].code, PreflightIssueCode::kMediaMissing);

  std::vector<std::u16string> paths;
  std::set<std::uint64_t> visited{d.sequence};
  CollectUsedMediaFiles(d.project, d.Seq(), 0, Frames(100), visited, 0, paths);
  EXPECT_EQ(paths, std::vector<std::u16string>{u"/f/deep.mov"});
}

TEST(PreflightMediaChecksTest, ChangedFilesByTheirRecordedIdentity) {
  struct Case {
    const char* what;
    std::uint64_t volume, hash, size;
    std::int64_t write, change;
    bool changed;
  };
  // The file now: volume 7, id "0a", 100 bytes, written at 50, changed at 60.
  const std::uint64_t id_hash = media::HashFileIdText(u"0a");
  const Case cases[] = {
      {"nothing recorded", 0, 0, 0, 0, 0, false},
      {"all equal", 7, id_hash, 100, 50, 60, false},
      {"another size", 7, id_hash, 99, 50, 60, true},
      {"another size on another volume", 8, id_hash, 99, 50, 60, true},
      {"another volume", 8, id_hash, 100, 40, 61, false},
      {"another file id, same size and write time", 7, id_hash + 1, 100, 50, 60, false},
      {"another write time", 7, id_hash, 100, 49, 60, true},
      {"only the change time, identity complete", 7, id_hash, 100, 50, 61, false},
      {"only the change time, no volume recorded", 0, id_hash, 100, 50, 61, true},
      {"only the change time, no hash recorded", 7, 0, 100, 50, 61, true},
      {"only the change time, no size recorded", 7, id_hash, 0, 50, 61, true},
  };
  for (const Case& c : cases) {
    MediaDocument d;
    const std::uint64_t m = d.Media(u"M", u"/f/m.mov");
    project::MediaItem* item = d.project.MutableMedia(m);
    item->identityHigh = c.volume;
    item->identityLow = c.hash;
    item->fileSize = c.size;
    item->sourceWriteStamp = c.write;
    item->sourceChangeStamp = c.change;
    d.Clip(d.video, m, 0, 10);
    PreflightFileSystem files;
    files.exists = [](const std::filesystem::path&) { return true; };
    files.identity = [](const std::filesystem::path&) {
      crl::platform::FileIdentity now;
      now.volume_serial = 7;
      now.file_id = u"0a";
      now.size = 100;
      now.last_write_time = 50;
      now.change_time = 60;
      now.valid = true;
      return now;
    };
    const std::vector<PreflightFinding> f =
        SourceFileFindings(d.project, d.Seq(), 0, Frames(10), files);
    EXPECT_EQ(!f.empty(), c.changed) << c.what;
    // Without the exists query, or for an empty range, nothing is checked.
    files.exists = nullptr;
    EXPECT_TRUE(SourceFileFindings(d.project, d.Seq(), 0, Frames(10), files).empty());
  }
}

}  // namespace
}  // namespace rhv::exporting
