#include "app/context/editor_context.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "project/commands/edits.h"

namespace rhv::app {
namespace {

using crl::platform::testing::ReadFile;
using crl::platform::testing::TempFolder;
using project::Clip;
using project::ClipKind;
using project::Project;
using project::Sequence;
using project::command_detail::EditResult;
using project::command_detail::SequenceEdit;

constexpr std::int64_t kFrame = 254016000000 / 25;

// A context whose active sequence holds two clips on its video track.
struct ContextFixture {
  TempFolder folder{"rhv-context"};
  std::string tracePath = (folder / "trace.log").string();
  CommandOriginTrace trace{tracePath.c_str()};
  EditorContext context{&trace};
  std::uint64_t sequenceId = 0;
  std::uint64_t trackId = 0;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::vector<std::string> events;

  ContextFixture() {
    Project& project = context.MutableProject();
    sequenceId = project.sequences().at(0)->id;
    project.SetActiveSequenceId(sequenceId);
    MediaAndClips();
    project.SetModified(false);
    context.History().MarkSaved(project);
    for (auto [event, name] : {std::pair{EditorEvent::Document, "document"},
                               std::pair{EditorEvent::Selection, "selection"},
                               std::pair{EditorEvent::SourceViewer, "source"},
                               std::pair{EditorEvent::ProgramViewer, "program"}}) {
      context.Subscribe(event, [this, name = std::string(name)] { events.push_back(name); });
    }
  }

  void MediaAndClips() {
    Project& project = context.MutableProject();
    project::MediaItem item;
    item.path = u"/footage/a.mov";
    item.duration = kFrame * 1000;
    item.videoStreams = 1;
    const std::uint64_t media = project.AddMedia(item, 0).id;
    Sequence& sequence = *project.MutableSequence(sequenceId);
    trackId = sequence->videoTracks.at(0)->id;
    for (std::uint64_t* id : {&first, &second}) {
      Clip clip;
      clip.id = *id = project.NextId();
      clip.sourceId = media;
      clip.sourceOut = kFrame * 100;
      clip.timelineStart = id == &first ? 0 : kFrame * 100;
      clip.timelineDuration = kFrame * 100;
      EXPECT_TRUE(project.MutableSequence(sequenceId)->MutableTrack(trackId)->InsertClip(clip));
    }
  }

  std::unique_ptr<SequenceEdit> Edit(SequenceEdit::Mutator mutator) {
    return std::make_unique<SequenceEdit>(u"Move", sequenceId, std::move(mutator), true);
  }
  std::unique_ptr<SequenceEdit> Move(std::uint64_t clipId, std::int64_t to) {
    return Edit([clipId, to](Project&, Sequence& s) {
      s.MutableClip(clipId)->timelineStart = to;
      return EditResult::Applied;
    });
  }
  std::unique_ptr<SequenceEdit> Refuse() {
    return Edit([](Project&, Sequence&) { return EditResult::Refused; });
  }
  void Lock(std::uint64_t id, bool locked) {
    context.MutableProject().MutableSequence(sequenceId)->MutableTrack(id)->Detach().locked =
        locked;
  }
};

TEST(EditorContextTest, StartsWithOneUnmodifiedSequence) {
  EditorContext context(nullptr);
  ASSERT_EQ(context.Project().sequences().size(), 1u);
  const Sequence& sequence = context.Project().sequences()[0];
  EXPECT_EQ(sequence->settings.name, u"Sequence 01");
  EXPECT_FALSE(context.Project()->modified);
  EXPECT_EQ(context.History().MaxCount(), 200u);
  EXPECT_EQ(context.History().MemoryBudget(), 0u);
}

TEST(EditorContextTest, AppliedEditAdvancesCountersAndRaisesEvents) {
  ContextFixture f;
  f.context.SetSelectedClipIds({f.second});
  ASSERT_EQ(f.context.ExecuteCommand(f.Move(f.second, kFrame * 300)), crl::kCommandApplied);
  EXPECT_EQ(f.context.Counters().edit, 1u);
  EXPECT_EQ(f.context.Counters().historyEdit, 1u);
  EXPECT_EQ(f.context.Counters().playbackChanges, 1u);
  EXPECT_EQ(f.events, (std::vector<std::string>{"document", "selection", "source", "program"}));
  EXPECT_EQ((*f.context.Project().FindSequence(f.sequenceId))->selection,
            std::vector<std::uint64_t>{f.second});
  EXPECT_EQ(f.context.SelectionHistory().size(), 2u);
  EXPECT_TRUE(f.context.Project()->modified);
  EXPECT_TRUE(f.context.Project().IsValid());
  EXPECT_NE(ReadFile(f.tracePath).find("] applied Move\r\n"), std::string::npos);
  ASSERT_TRUE(f.context.History().Undo(f.context.MutableProject()));
  EXPECT_EQ(f.context.Project().FindSequence(f.sequenceId)->FindClip(f.second)->timelineStart,
            kFrame * 100);
  EXPECT_FALSE(f.context.Project()->modified);
}

TEST(EditorContextTest, MergeWindowFlowsThroughExecuteCommand) {
  ContextFixture f;
  std::uint64_t now = 5000;
  f.context.History().SetClock([&now] { return now; });
  // Plain sequence edits never merge, whatever the clock says.
  ASSERT_EQ(f.context.ExecuteCommand(f.Move(f.second, kFrame * 300)), crl::kCommandApplied);
  now += 10;
  ASSERT_EQ(f.context.ExecuteCommand(f.Move(f.second, kFrame * 400)), crl::kCommandApplied);
  EXPECT_EQ(f.context.History().Count(), 2u);
  EXPECT_FALSE(f.context.History().LastMerged());
}

TEST(EditorContextTest, NoChangeShowsOnlyTheCallersText) {
  for (const std::u16string text : {u"There is already a marker on this frame", u""}) {
    ContextFixture f;
    f.context.SetStatus(u"before");
    EXPECT_EQ(
        f.context.ExecuteCommand(
            f.Edit([](Project&, Sequence&) { return EditResult::NothingToChange; }), u"", text),
        crl::kCommandNoChange);
    EXPECT_EQ(f.context.Status(), text.empty() ? u"before" : text);
    EXPECT_EQ(f.context.Counters().edit, 0u);
    EXPECT_EQ(f.context.History().Count(), 0u);
    EXPECT_TRUE(f.events.empty());
    EXPECT_NE(ReadFile(f.tracePath).find("] no-change Move"), std::string::npos);
  }
}

TEST(EditorContextTest, RefusalTexts) {
  struct Case {
    const char* name;
    std::u16string callerText;
    bool lockFirstTrack;
    std::vector<int> selected;  // 1 first, 2 second, 3 a clip on an unlocked track
    std::u16string expected;
  };
  const Case cases[] = {
      {"caller text wins", u"No room here", true, {1}, u"No room here"},
      {"one locked clip",
       u"",
       true,
       {1},
       u"That clip is on a locked track. Unlock the track to edit it."},
      {"two locked clips",
       u"",
       true,
       {1, 2},
       u"Those clips are on locked tracks. Unlock them to edit."},
      {"one unlocked clip", u"", true, {1, 3}, u""},
      {"nothing selected", u"", true, {}, u""},
      {"unlocked track", u"", false, {1}, u""},
  };
  for (const Case& c : cases) {
    ContextFixture f;
    // A third clip on a second, unlocked video track.
    Project& project = f.context.MutableProject();
    const std::uint64_t otherTrack = project.NextId();
    project.MutableSequence(f.sequenceId)->AddVideoTrack(otherTrack, u"V2");
    Clip third = *project.FindSequence(f.sequenceId)->FindClip(f.first);
    third.id = project.NextId();
    ASSERT_TRUE(project.MutableSequence(f.sequenceId)->MutableTrack(otherTrack)->InsertClip(third));
    f.Lock(f.trackId, c.lockFirstTrack);
    std::vector<std::uint64_t> ids;
    for (int s : c.selected)
      ids.push_back(s == 1 ? f.first : s == 2 ? f.second : third.id);
    f.context.SetSelectedClipIds(ids);
    EXPECT_EQ(f.context.ExecuteCommand(f.Refuse(), c.callerText), crl::kCommandRefused) << c.name;
    EXPECT_EQ(f.context.Status(), c.expected) << c.name;
    EXPECT_EQ(f.context.SelectedClipIds(), ids) << c.name;
  }
}

TEST(EditorContextTest, EmptyCommandIsRefusedSilently) {
  ContextFixture f;
  EXPECT_EQ(f.context.ExecuteCommand(nullptr, u"text"), crl::kCommandRefused);
  EXPECT_EQ(f.context.Status(), u"");
  EXPECT_EQ(ReadFile(f.tracePath), "");
}

TEST(EditorContextTest, ShorterEasySequencePullsThePlayheadBack) {
  ContextFixture f;
  Sequence& sequence = *f.context.MutableProject().MutableSequence(f.sequenceId);
  sequence.Detach().kind = project::SequenceKind::Easy;
  sequence.Detach().playhead = kFrame * 190;
  const std::uint64_t second = f.second;
  ASSERT_EQ(f.context.ExecuteCommand(f.Edit([second](Project&, Sequence& s) {
    s.MutableTrackOfClip(second)->RemoveClip(second);
    return EditResult::Applied;
  })),
            crl::kCommandApplied);
  EXPECT_EQ((*f.context.Project().FindSequence(f.sequenceId))->playhead, kFrame * 100);
  EXPECT_EQ(f.context.Counters().playheadChanges, 1u);
}

TEST(EditorContextTest, PlaybackInvalidationFollowsTheChangedRanges) {
  ContextFixture f;
  f.context.MutableProject().MutableSequence(f.sequenceId)->Detach().playhead = 0;
  f.context.History().ResetPendingRanges();
  f.context.History().PendingRanges().ranges.push_back({f.sequenceId, kFrame * 100, kFrame * 200});
  f.context.InvalidatePlayback(false);
  EXPECT_EQ(f.context.Counters().activeSequence, 1u);
  EXPECT_EQ(f.context.Counters().frame, 0u);
  f.context.InvalidatePlayback(true);
  EXPECT_EQ(f.context.Counters().frame, 1u);
  EXPECT_EQ(f.context.Counters().playbackChanges, 2u);
}

TEST(EditorContextTest, ReplaceProjectSetsTheSavedState) {
  ContextFixture f;
  ASSERT_EQ(f.context.ExecuteCommand(f.Move(f.second, kFrame * 300)), crl::kCommandApplied);
  Project opened;
  f.context.ReplaceProject(opened);
  EXPECT_EQ(f.context.History().Count(), 0u);
  EXPECT_TRUE(f.context.History().SavedValid());
  EXPECT_FALSE(f.context.Project()->modified);
  Project recovered;
  recovered.SetModified(true);
  f.context.ReplaceProject(recovered);
  EXPECT_FALSE(f.context.History().SavedValid());
  EXPECT_TRUE(f.context.Project()->modified);
}

TEST(EditorContextTest, DiscardTakeAndCloseWithoutSavingKeepsItsFiles) {
  TempFolder folder("rhv-take");
  const std::filesystem::path file = folder / "take.wav";
  crl::platform::testing::WriteText(file, "RIFF");
  {
    ContextFixture f;
    project::MediaItem item;
    item.path = crl::platform::WidenText(file.string());
    const std::uint64_t media = f.context.MutableProject().AddMedia(item, 0).id;
    ASSERT_TRUE(f.context.DiscardTake(u"Voice", {media}, {item.path}, u""));
    EXPECT_EQ(f.context.Status(), u"Discarded take");
    EXPECT_EQ(f.context.Project().FindMedia(media), nullptr);
  }
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(EditorContextTest, CanEditSourceIntoSequenceTexts) {
  ContextFixture f;
  std::u16string message;
  EXPECT_FALSE(f.context.CanEditSourceIntoSequence(&message));
  EXPECT_EQ(message, u"Load a source and open a sequence first");
  f.context.SetSourceSequenceId(f.sequenceId);
  EXPECT_FALSE(f.context.CanEditSourceIntoSequence(&message));
  EXPECT_EQ(message, u"A sequence cannot be edited into itself");
  Project& project = f.context.MutableProject();
  const std::uint64_t empty =
      project.AddSequence(u"Empty", {25, 1}, 1920, 1080, 48000, project::SequenceKind::Timeline, 0)
          ->id;
  f.context.SetSourceSequenceId(empty);
  EXPECT_FALSE(f.context.CanEditSourceIntoSequence(&message));
  EXPECT_EQ(message, u"The source sequence is empty");
  // The source nests the active sequence: editing it in would loop.
  Clip nest;
  nest.id = project.NextId();
  nest.kind = ClipKind::Nested;
  nest.sourceId = f.sequenceId;
  nest.sourceOut = kFrame * 10;
  nest.timelineDuration = kFrame * 10;
  Sequence& source = *project.MutableSequence(empty);
  ASSERT_TRUE(source.MutableTracksOfKind(project::TrackKind::Video)[0].InsertClip(nest));
  EXPECT_FALSE(f.context.CanEditSourceIntoSequence(&message));
  EXPECT_EQ(message, u"That sequence already contains this one, so nesting it here would loop");
  f.context.SetSourceSequenceId(f.sequenceId);
  project.SetActiveSequenceId(empty);
  EXPECT_TRUE(f.context.CanEditSourceIntoSequence(nullptr));
}

}  // namespace
}  // namespace rhv::app
