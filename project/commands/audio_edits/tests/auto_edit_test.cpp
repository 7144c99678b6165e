#include "project/commands/audio_edits/auto_edit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Frames;
using testing::kSecond;
using testing::TimelineProject;

AutoEditRange Range(std::int64_t start, std::int64_t end, AutoEditRangeKind kind,
                    std::u16string text = {}) {
  return {start, end, kind, std::move(text)};
}

TEST(AutoEditTest, StatusNamesAndTexts) {
  struct Row {
    std::uint32_t code;
    std::string_view name;
    std::u16string_view text;
  };
  const Row table[] = {
      {0, "ready", u"Ready"},
      {1, "no_selection", u"Select a clip with audio"},
      {2, "no_audio", u"The selection has no audio"},
      {3, "no_analysis", u"Audio analysis is required"},
      {4, "analyzing", u"Analyzing audio..."},
      {5, "no_transcript", u"Transcribe the audio to remove words"},
      {6, "nothing_found", u"Nothing matched these settings"},
      {7, "all_silent", u"The selected clip is entirely silent"},
      {8, "locked", u"Unlock the selected track"},
      {9, "nothing_to_do", u"Choose something to remove"},
      {10, "nothing_to_do", u"Nothing to do"},
      {4000000000u, "nothing_to_do", u"Nothing to do"},
  };
  for (const Row& row : table) {
    const auto status = static_cast<AutoEditStatus>(row.code);
    EXPECT_EQ(AutoEditStatusName(status), row.name) << row.code;
    EXPECT_EQ(AutoEditStatusText(status), row.text) << row.code;
  }
  EXPECT_EQ(AutoEditRangeKindName(AutoEditRangeKind::Silence), "silence");
  EXPECT_EQ(AutoEditRangeKindName(AutoEditRangeKind::Filler), "filler");
  EXPECT_EQ(AutoEditRangeKindName(AutoEditRangeKind::Repeat), "repeat");
  EXPECT_EQ(AutoEditRangeKindName(static_cast<AutoEditRangeKind>(7)), "silence");
}

TEST(AutoEditTest, NormalisingRangesJoinsOverlapsAndGathersTheirWords) {
  std::vector<AutoEditRange> ranges{
      Range(50, 60, AutoEditRangeKind::Silence),
      Range(10, 20, AutoEditRangeKind::Filler, u"um"),
      Range(20, 25, AutoEditRangeKind::Repeat, u"I"),
      Range(22, 24, AutoEditRangeKind::Silence),
      Range(30, 30, AutoEditRangeKind::Filler, u"gone"),
      Range(40, 35, AutoEditRangeKind::Filler, u"backwards"),
      Range(55, 70, AutoEditRangeKind::Filler, u"uh"),
  };
  NormalizeAutoEditRanges(ranges);
  EXPECT_EQ(ranges, (std::vector<AutoEditRange>{
                        Range(10, 25, AutoEditRangeKind::Filler, u"um, I"),
                        Range(50, 70, AutoEditRangeKind::Silence, u"uh"),
                    }));
}

// Picture and sound of one file linked on V1 and A1 over frames 0 to 100, music alone on A2
// over 0 to 150, and a title on V2 grouped with the picture.
struct Remix : TimelineProject {
  std::uint64_t sound = 0;
  std::uint64_t music = 0;
  std::uint64_t a2 = 0;
  std::uint64_t v2 = 0;
  std::uint64_t title = 0;

  Remix() {
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100);
    a2 = AddTrack(TrackKind::Audio);
    music = Place(a2, ClipKind::Audio, 0, 150);
    v2 = AddTrack(TrackKind::Video);
    title = Place(v2, ClipKind::Title, 200, 10);
    Modify(clipId, [](Clip& c) {
      c.linkGroupId = 7;
      c.groupId = 9;
    });
    Modify(sound, [](Clip& c) { c.linkGroupId = 7; });
    Modify(title, [](Clip& c) { c.groupId = 9; });
  }
};

TEST(AutoEditTest, ClipsGroupThroughChainsOfLinksAndGroups) {
  Remix d;
  d.SetTrack(d.v2, [](Track::Data& t) { t.locked = true; });
  const std::vector<AutoEditClipGroup> groups =
      GroupClipsByLinkAndGroup(d.Seq(), {d.sound, d.music, 999, d.title, d.clipId});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].clipIds, (std::vector<std::uint64_t>{d.sound, d.title, d.clipId}))
      << "the sound reaches the title through the picture";
  EXPECT_TRUE(groups[0].locked);
  EXPECT_EQ(groups[1].clipIds, std::vector<std::uint64_t>{d.music});
  EXPECT_FALSE(groups[1].locked);
}

TEST(AutoEditTest, TheSequenceLengthAfterACut) {
  Remix d;
  const std::vector<AutoEditRange> ranges{Range(Frames(10), Frames(20), AutoEditRangeKind::Silence),
                                          Range(Frames(90), Frames(120), AutoEditRangeKind::Silence)};
  EXPECT_EQ(TrackEndAfterRemoval(d.TrackById(d.audioTrackId), ranges), Frames(80))
      << "the sound ends inside the second range";
  EXPECT_EQ(TrackEndAfterRemoval(d.TrackById(d.a2), ranges), Frames(110));
  EXPECT_EQ(ResultingDurationAfterRemoval(d.Seq(), {d.audioTrackId, d.videoTrackId}, ranges),
            Frames(210))
      << "the title on V2 and the music on A2 keep their places";
  EXPECT_EQ(ResultingDurationAfterRemoval(d.Seq(), {d.audioTrackId, d.videoTrackId, d.a2, d.v2},
                                          ranges),
            Frames(170));
  EXPECT_EQ(TrackEndAfterRemoval(d.TrackById(d.a2), {}), Frames(150));
}

TEST(AutoEditTest, TheLinkedTranscriptOfASoundClip) {
  Remix d;
  const std::uint64_t t1 = d.AddTrack(TrackKind::Transcript);
  const std::uint64_t words = d.Place(t1, ClipKind::Transcript, 0, 100);
  EXPECT_EQ(FindLinkedTranscriptClip(d.Seq(), *d.FindClip(d.sound)), nullptr);
  d.Modify(words, [](Clip& c) { c.linkGroupId = 7; });
  ASSERT_NE(FindLinkedTranscriptClip(d.Seq(), *d.FindClip(d.sound)), nullptr);
  EXPECT_EQ(FindLinkedTranscriptClip(d.Seq(), *d.FindClip(d.sound))->id, words);
  EXPECT_EQ(FindLinkedTranscriptClip(d.Seq(), *d.FindClip(d.music)), nullptr);
}

}  // namespace
}  // namespace rhv::project::commands
