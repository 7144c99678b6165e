#include "project/commands/transcript_lines/transcript_cut.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::FrameSpan;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;

LineRange FrameRange(std::int64_t start, std::int64_t end) {
  return {Frames(start), Frames(end)};
}

// Frames 0 to 100 of picture on V1, sound on A1 and a transcript on T1, and two groups of lines:
// "inner" over frames 10 to 20 and "outer" over 30 to 60.
struct CutProject : TimelineProject {
  std::uint64_t t1 = 0;
  std::uint64_t sound = 0;
  std::uint64_t transcript = 0;
  std::uint64_t inner = 0;
  std::uint64_t outer = 0;

  CutProject() {
    t1 = AddTrack(TrackKind::Transcript);
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100);
    transcript = Place(t1, ClipKind::Transcript, 0, 100);
    inner = project.NextId();
    outer = project.NextId();
    project.MutableSequence(sequenceId)->MutableTranscriptGroups() = {
        {inner, u"inner", 0, false, Frames(10), Frames(20)},
        {outer, u"outer", 0, false, Frames(30), Frames(60)}};
    project.SetModified(false);
  }

  void Lock(std::uint64_t trackId) {
    SetTrack(trackId, [](Track::Data& t) { t.locked = true; });
  }
  void LockAll() {
    for (std::uint64_t id : {videoTrackId, audioTrackId, t1})
      Lock(id);
  }
  // The clips of V1, A1 and T1.
  std::vector<std::vector<Span>> Tracks() const {
    return {Spans(videoTrackId), Spans(audioTrackId), Spans(t1)};
  }
  // Each group's name and frames.
  std::vector<std::tuple<std::u16string, std::int64_t, std::int64_t>> Groups() const {
    std::vector<std::tuple<std::u16string, std::int64_t, std::int64_t>> groups;
    for (const TranscriptGroup& g : *Seq()->transcriptGroups)
      groups.emplace_back(g.name, g.start / testing::kFrame, g.end / testing::kFrame);
    return groups;
  }
};

using Spans = std::vector<Span>;
using TranscriptCutLayout = std::vector<Spans>;
using Groups = std::vector<std::tuple<std::u16string, std::int64_t, std::int64_t>>;

TranscriptCutLayout Everywhere(const Spans& spans) {
  return {spans, spans, spans};
}

const auto kTracks = [](const auto& d) { return d.Tracks(); };
const auto kGroups = [](const auto& d) { return d.Groups(); };

const EditCase<CutProject> kDeleteCases[] = {
    {"a line is cut out of every track and the gap closed",
     [](auto& d) { return DeleteTranscriptLines(d.sequenceId, {FrameRange(20, 40)}); },
     Applies{kTracks, Everywhere({FrameSpan(0, 20), FrameSpan(20, 60)})}},
    {"bounds inside a frame are floored to it",
     [](auto& d) {
       return DeleteTranscriptLines(d.sequenceId, {{Frames(20) + 5, Frames(40) + 5}});
     },
     Applies{kTracks, Everywhere({FrameSpan(0, 20), FrameSpan(20, 60)})}},
    {"two lines go at once, the later first",
     [](auto& d) {
       return DeleteTranscriptLines(d.sequenceId, {FrameRange(80, 90), FrameRange(0, 10)});
     },
     Applies{kTracks, Everywhere({FrameSpan(0, 70), FrameSpan(70, 10)})}},
    {"a locked track keeps its clips and the others close up",
     [](auto& d) {
       d.Lock(d.audioTrackId);
       return DeleteTranscriptLines(d.sequenceId, {FrameRange(20, 40)});
     },
     Applies{kTracks, TranscriptCutLayout{{FrameSpan(0, 20), FrameSpan(20, 60)},
                             {FrameSpan(0, 100)},
                             {FrameSpan(0, 20), FrameSpan(20, 60)}}}},
    {"a group inside the lines goes, one across them shortens",
     [](auto& d) {
       return DeleteTranscriptLines(d.sequenceId, {FrameRange(5, 25), FrameRange(50, 70)});
     },
     Applies{kGroups, Groups{{u"outer", 10, 30}}}},
    {"every track locked",
     [](auto& d) {
       d.LockAll();
       return DeleteTranscriptLines(d.sequenceId, {FrameRange(20, 40)});
     },
     Refuses{}},
    {"only empty lines",
     [](auto& d) { return DeleteTranscriptLines(d.sequenceId, {FrameRange(20, 20)}); }, Refuses{}},
    {"lines past every clip",
     [](auto& d) { return DeleteTranscriptLines(d.sequenceId, {FrameRange(200, 300)}); },
     ChangesNothing{}},
};

TEST(DeleteTranscriptLinesTest, Cases) {
  CheckEdits(kDeleteCases);
}

const EditCase<CutProject> kMoveCases[] = {
    {"a line moved later is dropped into the material there",
     [](auto& d) { return MoveTranscriptLines(d.sequenceId, {FrameRange(20, 40)}, Frames(80)); },
     Applies{kTracks, Everywhere({FrameSpan(0, 20), FrameSpan(20, 40), FrameSpan(60, 20),
                                  FrameSpan(80, 20)})},
     [](const auto& d) {
       EXPECT_EQ(d.ClipAt(d.videoTrackId, 0).id, d.clipId) << "the head keeps its clip";
     }},
    {"a destination before 0 is the start",
     [](auto& d) { return MoveTranscriptLines(d.sequenceId, {FrameRange(20, 40)}, -Frames(50)); },
     Applies{kTracks, Everywhere({FrameSpan(0, 20), FrameSpan(20, 20), FrameSpan(40, 60)})}},
    {"two lines land as one block in their order",
     [](auto& d) {
       return MoveTranscriptLines(d.sequenceId, {FrameRange(60, 70), FrameRange(10, 20)}, 0);
     },
     Applies{kTracks, Everywhere({FrameSpan(0, 10), FrameSpan(10, 10), FrameSpan(20, 10),
                                  FrameSpan(30, 40), FrameSpan(70, 30)})}},
    {"to its own end the line goes back, leaving its cuts",
     [](auto& d) { return MoveTranscriptLines(d.sequenceId, {FrameRange(20, 40)}, Frames(40)); },
     Applies{kTracks, Everywhere({FrameSpan(0, 20), FrameSpan(20, 20), FrameSpan(40, 60)})}},
    {"groups move with their material and make room for it",
     [](auto& d) { return MoveTranscriptLines(d.sequenceId, {FrameRange(5, 25)}, Frames(80)); },
     Applies{kGroups, Groups{{u"outer", 10, 40}, {u"inner", 65, 75}}}},
    {"to its own start",
     [](auto& d) { return MoveTranscriptLines(d.sequenceId, {FrameRange(20, 40)}, Frames(20)); },
     ChangesNothing{}},
    {"into itself",
     [](auto& d) {
       return MoveTranscriptLines(d.sequenceId, {FrameRange(20, 40), FrameRange(60, 70)},
                                  Frames(65));
     },
     Refuses{}},
    {"lines that hold no clip",
     [](auto& d) { return MoveTranscriptLines(d.sequenceId, {FrameRange(200, 220)}, 0); },
     ChangesNothing{}},
    {"every track locked",
     [](auto& d) {
       d.LockAll();
       return MoveTranscriptLines(d.sequenceId, {FrameRange(20, 40)}, Frames(80));
     },
     Refuses{}},
};

TEST(MoveTranscriptLinesTest, Cases) {
  CheckEdits(kMoveCases);
}

const auto kGroupAt = [](std::size_t index) {
  return [index](const auto& d) {
    const auto& groups = *d.Seq()->transcriptGroups;
    if (index >= groups.size()) return std::tuple{std::u16string(u"-"), 0, false};
    return std::tuple{groups[index].name, groups[index].color, groups[index].collapsed};
  };
};

const EditCase<CutProject> kGroupCases[] = {
    {"a group without a name spans its first to its last line",
     [](auto& d) {
       return GroupTranscriptLines(d.sequenceId, {FrameRange(70, 80), FrameRange(50, 60)}, u"",
                                   nullptr);
     },
     Applies{kGroups, Groups{{u"inner", 10, 20}, {u"outer", 30, 60}, {u"Group", 50, 80}}}},
    {"only empty lines",
     [](auto& d) { return GroupTranscriptLines(d.sequenceId, {FrameRange(5, 5)}, u"x", nullptr); },
     Refuses{}},
    {"locked tracks do not matter to a group",
     [](auto& d) {
       d.LockAll();
       return GroupTranscriptLines(d.sequenceId, {FrameRange(0, 5)}, u"x", nullptr);
     },
     Applies{[](const auto& d) { return d.Groups().size(); }, std::size_t{3}}},
    {"ungrouping keeps the others in order",
     [](auto& d) { return UngroupTranscriptGroup(d.sequenceId, d.inner); },
     Applies{kGroups, Groups{{u"outer", 30, 60}}}},
    {"ungrouping a group that is not there",
     [](auto& d) { return UngroupTranscriptGroup(d.sequenceId, 999); }, Refuses{}},
    {"renaming", [](auto& d) { return SetTranscriptGroupName(d.sequenceId, d.outer, u"Intro"); },
     Applies{kGroupAt(1), std::tuple{std::u16string(u"Intro"), 0, false}}},
    {"the same name",
     [](auto& d) { return SetTranscriptGroupName(d.sequenceId, d.outer, u"outer"); },
     ChangesNothing{}},
    {"a colour", [](auto& d) { return SetTranscriptGroupColor(d.sequenceId, d.inner, 5); },
     Applies{kGroupAt(0), std::tuple{std::u16string(u"inner"), 5, false}}},
    {"the colour of a group that is not there",
     [](auto& d) { return SetTranscriptGroupColor(d.sequenceId, 999, 5); }, Refuses{}},
    {"collapsing", [](auto& d) { return SetTranscriptGroupCollapsed(d.sequenceId, d.inner, true); },
     Applies{kGroupAt(0), std::tuple{std::u16string(u"inner"), 0, true}}},
    {"expanding an expanded group",
     [](auto& d) { return SetTranscriptGroupCollapsed(d.sequenceId, d.inner, false); },
     ChangesNothing{}},
};

TEST(TranscriptGroupTest, Cases) {
  CheckEdits(kGroupCases);
}

TEST(TranscriptGroupTest, CreatedIdsAndLabels) {
  CutProject d;
  const auto id = std::make_shared<std::uint64_t>(0);
  ASSERT_TRUE(GroupTranscriptLines(d.sequenceId, {FrameRange(0, 5)}, u"", id)->Apply(d.project));
  EXPECT_EQ(d.Seq()->transcriptGroups->back().id, *id);
  EXPECT_NE(*id, 0u);

  for (bool collapsed : {true, false}) {
    const auto command = SetTranscriptGroupCollapsed(1, 2, collapsed);
    EXPECT_EQ(command->Label(), u"Collapse Group");
    EXPECT_FALSE(command->AffectsPlayback()) << "collapsing changes nothing that plays";
  }
  EXPECT_EQ(SetTranscriptGroupName(1, 0, u"x"), nullptr);
  EXPECT_EQ(DeleteTranscriptLines(1, {}), nullptr);
  EXPECT_EQ(MoveTranscriptLines(1, {}, 0), nullptr);
}

TEST(CreateTranscriptCutSequenceTest, Cases) {
  const std::int64_t length = Frames(1000);
  const EditCase<CutProject> cases[] = {
      {"a 30 fps sequence of the item's picture, sound and transcript, linked",
       [](auto& d) { return CreateTranscriptCutSequence(d.avMediaId, 0, u"", nullptr); },
       Applies{[](const auto& d) { return d.project.sequences().size(); }, std::size_t{2}},
       [length](const auto& d) {
         const Sequence& made = d.project.sequences().back();
         EXPECT_EQ(made->kind, SequenceKind::TranscriptCut);
         EXPECT_EQ(made->settings.frameRate, (crl::Rational{30, 1}));
         EXPECT_EQ(made->settings.width, 1920);
         EXPECT_EQ(made->settings.sampleRate, 48000);
         std::vector<std::tuple<TrackKind, ClipKind, std::int64_t>> clips;
         std::set<std::uint64_t> links;
         for (const Track* track : made.Tracks()) {
           for (const ClipHandle& clip : *(*track)->clips) {
             clips.emplace_back((*track)->kind, clip->kind, clip->sourceOut);
             links.insert(clip->linkGroupId);
           }
         }
         EXPECT_EQ(clips, (std::vector<std::tuple<TrackKind, ClipKind, std::int64_t>>{
                              {TrackKind::Video, ClipKind::Video, length},
                              {TrackKind::Transcript, ClipKind::Transcript, length},
                              {TrackKind::Audio, ClipKind::Audio, length}}));
         EXPECT_EQ(links.size(), 1u);
         EXPECT_NE(*links.begin(), 0u);
         EXPECT_EQ(made->transcriptTracks.front()->name, u"Transcript");
       }},
      {"a name given, and the id handed back",
       [](auto& d) {
         return CreateTranscriptCutSequence(d.avMediaId, 0, u"Cut",
                                            std::make_shared<std::uint64_t>());
       },
       Applies{[](const auto& d) { return d.project.sequences().back()->settings.name; },
               std::u16string(u"Cut")}},
      {"an item without sound",
       [](auto& d) { return CreateTranscriptCutSequence(d.mediaId, 0, u"", nullptr); }, Refuses{}},
      {"an item of no length",
       [](auto& d) {
         d.project.MutableMedia(d.avMediaId)->duration = 0;
         d.project.SetModified(false);
         return CreateTranscriptCutSequence(d.avMediaId, 0, u"", nullptr);
       },
       Refuses{}},
  };
  CheckEdits(cases);
}

TEST(TranscriptCutPlanTest, StatusesAndFigures) {
  struct Case {
    const char* name;
    std::vector<LineRange> ranges;
    std::int64_t destination;  // -1: a delete
    bool lockAudio;
    bool lockAll;
    TranscriptCutStatus status;
    std::int64_t removedFrames;
    std::int64_t durationFrames;
    std::uint64_t lockedKept;
  };
  const Case cases[] = {
      {"no lines", {}, -1, false, false, TranscriptCutStatus::NoLines, 0, 100, 0},
      {"only empty lines",
       {FrameRange(4, 4)},
       -1,
       false,
       false,
       TranscriptCutStatus::NothingToRemove,
       0,
       100,
       0},
      {"every track locked",
       {FrameRange(0, 10)},
       -1,
       false,
       true,
       TranscriptCutStatus::TrackLocked,
       0,
       100,
       3},
      {"a delete",
       {FrameRange(10, 12), FrameRange(12, 15)},
       -1,
       false,
       false,
       TranscriptCutStatus::Ready,
       5,
       95,
       0},
      {"a delete past the locked sound",
       {FrameRange(10, 30)},
       -1,
       true,
       false,
       TranscriptCutStatus::Ready,
       20,
       100,
       1},
      {"a move", {FrameRange(10, 30)}, 90, false, false, TranscriptCutStatus::Ready, 20, 100, 0},
      {"a move into the lines",
       {FrameRange(10, 30)},
       20,
       false,
       false,
       TranscriptCutStatus::BadDestination,
       20,
       100,
       0},
      {"a move onto its own start",
       {FrameRange(10, 30)},
       10,
       false,
       false,
       TranscriptCutStatus::NothingToRemove,
       20,
       100,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CutProject d;
    if (c.lockAudio) d.Lock(d.audioTrackId);
    if (c.lockAll) d.LockAll();
    const TranscriptCutPlan plan =
        c.destination < 0 ? PlanTranscriptLineDelete(d.Seq(), c.ranges)
                          : PlanTranscriptLineMove(d.Seq(), c.ranges, Frames(c.destination));
    EXPECT_EQ(plan.status, c.status);
    EXPECT_EQ(plan.removed, Frames(c.removedFrames));
    EXPECT_EQ(plan.resultingDuration, Frames(c.durationFrames));
    EXPECT_EQ(plan.lockedTracksKept, c.lockedKept);
  }
}

TEST(TranscriptCutPlanTest, RangesAreFlooredSortedAndJoined) {
  const std::int64_t f = testing::kFrame;
  const std::pair<std::vector<LineRange>, std::vector<LineRange>> cases[] = {
      {{{10 * f, 12 * f}, {12 * f, 15 * f}}, {{10 * f, 15 * f}}},
      {{{20 * f, 30 * f}, {5 * f, 8 * f}, {25 * f, 40 * f}}, {{5 * f, 8 * f}, {20 * f, 40 * f}}},
      {{{7 * f, 3 * f}, {9 * f + 1, 9 * f + 2}}, {}},
      {{{-5 * f, 2 * f + 7}}, {{0, 2 * f}}},
  };
  for (const auto& [given, normal] : cases)
    EXPECT_EQ(NormalizeLineRanges(given, testing::kFps25), normal);
  EXPECT_EQ(NormalizeLineRanges({{10, 20}}, crl::Rational{0, 0}), std::vector<LineRange>{})
      << "without a frame grid every time floors to 0";
}

TEST(TranscriptCutPlanTest, StatusTexts) {
  const std::pair<int, std::u16string> cases[] = {
      {0, u"Ready"},
      {1, u"Open a sequence first"},
      {2, u"Select a line"},
      {3, u"Nothing to remove"},
      {4, u"Unlock a track to edit"},
      {5, u"Move the lines somewhere outside themselves"},
      {6, u"Nothing to do"},
  };
  for (const auto& [value, text] : cases)
    EXPECT_EQ(TranscriptCutStatusText(static_cast<TranscriptCutStatus>(value)), text);
}

}  // namespace
}  // namespace rhv::project::commands
