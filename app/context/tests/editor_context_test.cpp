#include "app/context/editor_context.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "media/probe/import_probe.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "project/commands/edits.h"
#include "project/commands/testing/edit_check.h"
#include "project/testing/document_fixtures.h"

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
using project::testing::Applies;
using project::testing::ChangesNothing;
using project::testing::CheckEdits;
using project::testing::EditCase;
using project::testing::Frames;
using project::testing::Refuses;

// A context whose active sequence holds two clips on its video track, run as an edit session:
// commands go through ExecuteCommand with the fixture's caller texts, and the sentence the user
// is given is the status line.
struct ContextFixture {
  TempFolder folder{"rhv-context"};
  std::string tracePath = (folder / "trace.log").string();
  CommandOriginTrace trace{tracePath.c_str()};
  EditorContext context{&trace};
  std::uint64_t sequenceId = 0;
  std::uint64_t trackId = 0;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::u16string refusalText;
  std::u16string noChangeText;
  std::vector<std::uint64_t> selected;
  std::vector<std::string> events;
  std::vector<EditorContext::Subscription> subscriptions;
  EditorContext::Revisions opened;

  ContextFixture() {
    project::testing::SmallProject document;
    sequenceId = document.sequenceId;
    trackId = document.videoTrackId;
    first = document.clipId;
    second = document.AddClip(trackId, 100, 100);
    document.project.SetModified(false);
    context.ReplaceProject(document.project);
    opened = context.Counters();
    for (auto [event, name] : {std::pair{EditorEvent::ProjectChanged, "document"},
                               std::pair{EditorEvent::SelectionChanged, "selection"},
                               std::pair{EditorEvent::SourceViewerChanged, "source"},
                               std::pair{EditorEvent::ProgramViewerChanged, "program"}}) {
      subscriptions.push_back(
          context.Subscribe(event, [this, name = std::string(name)] { events.push_back(name); }));
    }
  }

  const Project& Document() const { return context.Project(); }
  std::int32_t Execute(std::unique_ptr<crl::Command<Project>> command) {
    return context.ExecuteCommand(std::move(command), refusalText, noChangeText);
  }
  bool Undo() { return context.History().Undo(context.MutableProject()); }
  bool Redo() { return context.History().Redo(context.MutableProject()); }
  std::uint64_t HistoryCount() { return context.History().Count(); }
  // What the edit posted: the line still reads "Ready" when it posted nothing.
  std::u16string Sentence() const {
    return context.Status() == u"Ready" ? std::u16string() : context.Status();
  }
  // Counters as the edit left them, less what opening the fixture's project counted.
  EditorContext::Revisions Counted() const {
    EditorContext::Revisions now = context.Counters();
    now.edit -= opened.edit;
    now.historyEdit -= opened.historyEdit;
    now.playbackChanges -= opened.playbackChanges;
    now.activeSequence -= opened.activeSequence;
    now.frame -= opened.frame;
    return now;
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
  std::unique_ptr<SequenceEdit> NothingToChange() {
    return Edit([](Project&, Sequence&) { return EditResult::NothingToChange; });
  }
  void Lock(std::uint64_t id, bool locked) {
    context.MutableProject().MutableSequence(sequenceId)->MutableTrack(id)->Detach().locked =
        locked;
  }
  // A copy of the first clip on a second, unlocked video track.
  std::uint64_t AddClipOnAnotherTrack() {
    Project& project = context.MutableProject();
    const std::uint64_t otherTrack = project.NextId();
    project.MutableSequence(sequenceId)->AddVideoTrack(otherTrack, u"V2");
    Clip third = *project.FindSequence(sequenceId)->FindClip(first);
    third.id = project.NextId();
    EXPECT_TRUE(project.MutableSequence(sequenceId)->MutableTrack(otherTrack)->InsertClip(third));
    return third.id;
  }
};

static_assert(project::testing::EditSession<ContextFixture>);

TEST(EditorContextTest, StartsWithOneUnmodifiedSequence) {
  EditorContext context(nullptr);
  ASSERT_EQ(context.Project().sequences().size(), 1u);
  const Sequence& sequence = context.Project().sequences()[0];
  EXPECT_EQ(sequence->settings.name, u"Sequence 01");
  EXPECT_FALSE(context.Project()->modified);
  EXPECT_EQ(context.History().MaxCount(), 200u);
  EXPECT_EQ(context.History().MemoryBudget(), 0u);
}

TEST(EditorContextTest, VectorMediaCanBeImportedOnceItExists) {
  EditorContext context(nullptr);
  const media::MediaProbeResult svg = media::ProbeSvg(
      u"/imports/dot.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="6"/>)");
  EXPECT_EQ(svg.error, "");
  EXPECT_EQ(svg.item.width, 8);
}

// The editor's own bookkeeping of an edit that applied.
void ExpectCountedAndAnnounced(const ContextFixture& f) {
  EXPECT_EQ(f.Counted().edit, 1u);
  EXPECT_EQ(f.Counted().historyEdit, 1u);
  EXPECT_EQ(f.Counted().playbackChanges, 1u);
  EXPECT_EQ(f.events, (std::vector<std::string>{"document", "selection", "source", "program"}));
  EXPECT_EQ(f.context.SelectionHistory().size(), 2u);
  EXPECT_NE(ReadFile(f.tracePath).find("] applied Move\r\n"), std::string::npos);
}

// An edit that did not enter the history leaves the editor's counters and subscribers alone.
void ExpectNothingCounted(const ContextFixture& f) {
  EXPECT_EQ(f.Counted().edit, 0u);
  EXPECT_TRUE(f.events.empty());
}

// A refused edit whose words the editor context chooses: the caller's, else the locked-track
// sentence when every selected clip is on a locked track. The selection stays.
auto RefusedWith(std::u16string callerText, bool lockFirstTrack, std::vector<int> selected) {
  return [=](ContextFixture& f) {
    const std::uint64_t third = f.AddClipOnAnotherTrack();
    f.Lock(f.trackId, lockFirstTrack);
    std::vector<std::uint64_t> ids;
    for (int s : selected)  // 1 first, 2 second, 3 the clip on the unlocked track
      ids.push_back(s == 1 ? f.first : s == 2 ? f.second : third);
    f.selected = ids;
    f.context.SetSelectedClipIds(ids);
    f.refusalText = callerText;
    return f.Refuse();
  };
}

void ExpectSelectionKept(const ContextFixture& f) {
  EXPECT_EQ(f.context.SelectedClipIds(), f.selected);
  EXPECT_NE(ReadFile(f.tracePath).find("] refused Move"), std::string::npos);
}

const EditCase<ContextFixture> kContextEdits[] = {
    {"a moved clip", [](auto& f) { return f.Move(f.second, Frames(300)); },
     Applies{[](const auto& f) {
               return f.Document().FindSequence(f.sequenceId)->FindClip(f.second)->timelineStart;
             },
             Frames(300)},
     ExpectCountedAndAnnounced},
    {"nothing to change, with the caller's words",
     [](auto& f) {
       f.noChangeText = u"There is already a marker on this frame";
       return f.NothingToChange();
     },
     ChangesNothing{u"There is already a marker on this frame"},
     [](const auto& f) {
       ExpectNothingCounted(f);
       EXPECT_NE(ReadFile(f.tracePath).find("] no-change Move"), std::string::npos);
     }},
    {"nothing to change, without words: the status line stays",
     [](auto& f) {
       f.context.SetStatus(u"before");
       return f.NothingToChange();
     },
     ChangesNothing{u"before"}, ExpectNothingCounted},
    {"no command: refused without words or trace",
     [](auto& f) {
       f.refusalText = u"text";
       return std::unique_ptr<SequenceEdit>();
     },
     Refuses{}, [](const auto& f) { EXPECT_EQ(ReadFile(f.tracePath), ""); }},
    {"refused: the caller's words win", RefusedWith(u"No room here", true, {1}),
     Refuses{u"No room here"}, ExpectSelectionKept},
    {"refused: one selected clip on a locked track", RefusedWith(u"", true, {1}),
     Refuses{u"That clip is on a locked track. Unlock the track to edit it."}, ExpectSelectionKept},
    {"refused: two selected clips on locked tracks", RefusedWith(u"", true, {1, 2}),
     Refuses{u"Those clips are on locked tracks. Unlock them to edit."}, ExpectSelectionKept},
    {"refused: a selected clip on an unlocked track", RefusedWith(u"", true, {1, 3}), Refuses{},
     ExpectSelectionKept},
    {"refused: nothing selected", RefusedWith(u"", true, {}), Refuses{}, ExpectSelectionKept},
    {"refused: the track is not locked", RefusedWith(u"", false, {1}), Refuses{},
     ExpectSelectionKept},
};

TEST(EditorContextTest, Edits) {
  CheckEdits(kContextEdits);
}

TEST(EditorContextTest, AnAppliedEditStoresTheSelectionInTheActiveSequence) {
  ContextFixture f;
  f.context.SetSelectedClipIds({f.second});
  ASSERT_EQ(f.Execute(f.Move(f.second, Frames(300))), crl::kCommandApplied);
  EXPECT_EQ((*f.context.Project().FindSequence(f.sequenceId))->selection,
            std::vector<std::uint64_t>{f.second});
  EXPECT_EQ(f.context.SelectionHistory().size(), 2u);
}

TEST(EditorContextTest, MergeWindowFlowsThroughExecuteCommand) {
  ContextFixture f;
  std::uint64_t now = 5000;
  f.context.History().SetClock([&now] { return now; });
  // Plain sequence edits never merge, whatever the clock says.
  ASSERT_EQ(f.context.ExecuteCommand(f.Move(f.second, Frames(300))), crl::kCommandApplied);
  now += 10;
  ASSERT_EQ(f.context.ExecuteCommand(f.Move(f.second, Frames(400))), crl::kCommandApplied);
  EXPECT_EQ(f.context.History().Count(), 2u);
  EXPECT_FALSE(f.context.History().LastMerged());
}

TEST(EditorContextTest, ShorterEasySequencePullsThePlayheadBack) {
  ContextFixture f;
  Sequence& sequence = *f.context.MutableProject().MutableSequence(f.sequenceId);
  sequence.Detach().kind = project::SequenceKind::Easy;
  sequence.Detach().playhead = Frames(190);
  const std::uint64_t second = f.second;
  ASSERT_EQ(f.context.ExecuteCommand(f.Edit([second](Project&, Sequence& s) {
    s.MutableTrackOfClip(second)->RemoveClip(second);
    return EditResult::Applied;
  })),
            crl::kCommandApplied);
  EXPECT_EQ((*f.context.Project().FindSequence(f.sequenceId))->playhead, Frames(100));
  EXPECT_EQ(f.context.Counters().playheadChanges, 1u);
}

TEST(EditorContextTest, PlaybackInvalidationFollowsTheChangedRanges) {
  ContextFixture f;
  f.context.MutableProject().MutableSequence(f.sequenceId)->Detach().playhead = 0;
  f.context.History().ResetPendingRanges();
  f.context.History().PendingRanges().ranges.push_back({f.sequenceId, Frames(100), Frames(200)});
  f.context.InvalidatePlayback(false);
  EXPECT_EQ(f.Counted().activeSequence, 1u);
  EXPECT_EQ(f.Counted().frame, 0u);
  f.context.InvalidatePlayback(true);
  EXPECT_EQ(f.Counted().frame, 1u);
  EXPECT_EQ(f.Counted().playbackChanges, 2u);
}

TEST(EditorContextTest, ReplaceProjectSetsTheSavedState) {
  ContextFixture f;
  ASSERT_EQ(f.context.ExecuteCommand(f.Move(f.second, Frames(300))), crl::kCommandApplied);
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
    ASSERT_TRUE(f.context.DiscardTake(u"Voice", f.context.ProjectGeneration(), 0, 0, {media},
                                      {item.path}, u""));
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
  nest.sourceOut = Frames(10);
  nest.timelineDuration = Frames(10);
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
