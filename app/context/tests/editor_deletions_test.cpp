#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/context/editor_context.h"
#include "app/context/tests/editor_event_log.h"
#include "project/clips/testing/clip_builders.h"
#include "project/commands/common/mergeable_edit.h"
#include "project/testing/document_checks.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using project::ClipKind;
using project::TrackKind;
using project::testing::ExpectSameDocument;

// The host's confirmation dialog: remembers what it was asked and answers later.
struct DeletionsConfirmation {
  std::u16string title;
  std::u16string message;
  std::u16string button;
  std::function<void()> onYes;
  int asked = 0;
};

// Sequence 01 holds a video clip on V1, a nested clip of "Inner" on a second video track, an
// empty transcript track and A1; "Inner" holds one clip and is nested once more in "Other".
struct DeletionsFixture {
  project::testing::SmallProject document;
  EditorContext context{nullptr};
  DeletionsConfirmation confirmation;
  std::uint64_t secondVideoTrack = 0;
  std::uint64_t transcriptTrack = 0;
  std::uint64_t innerId = 0;
  std::uint64_t otherId = 0;
  std::uint64_t otherTrack = 0;
  std::uint64_t nestedClip = 0;
  EditorEventLog log;

  DeletionsFixture() {
    project::Project& p = document.project;
    innerId = project::testing::AddPlainSequence(p, u"Inner");
    EXPECT_TRUE(p.MutableSequence(innerId)
                    ->MutableTrack(project::testing::VideoTrackOf(p, innerId))
                    ->InsertClip(project::testing::FrameClip(p.NextId(), ClipKind::Video, 0, 50,
                                                             document.mediaId)));
    otherId = project::testing::AddPlainSequence(p, u"Other");
    otherTrack = project::testing::VideoTrackOf(p, otherId);
    project::Sequence& main = *p.MutableSequence(document.sequenceId);
    secondVideoTrack = p.NextId();
    main.AddVideoTrack(secondVideoTrack, u"V2");
    transcriptTrack = p.NextId();
    main.AddTranscriptTrack(transcriptTrack, u"Transcript 1");
    nestedClip = Nest(document.sequenceId, secondVideoTrack, 0);
    Nest(otherId, otherTrack, 0);
    p.SetActiveSequenceId(document.sequenceId);
    p.SetModified(false);
    context.ReplaceProject(p);
    context.SetConfirmationService([this](std::u16string title, std::u16string message,
                                          std::u16string button, std::function<void()> yes) {
      confirmation = {std::move(title), std::move(message), std::move(button), std::move(yes),
                      confirmation.asked + 1};
    });
    log.Watch(context);
  }

  std::uint64_t Nest(std::uint64_t into, std::uint64_t track, std::int64_t start) {
    project::Project& p = document.project;
    project::Clip clip =
        project::testing::FrameClip(p.NextId(), ClipKind::Nested, start, 50, innerId);
    clip.nestedSourceDuration = p.FindSequence(innerId)->Duration();
    EXPECT_TRUE(p.MutableSequence(into)->MutableTrack(track)->InsertClip(clip));
    return clip.id;
  }

  // Changes the document outside the history, as a file just opened would hold it.
  void Reopen(const std::function<void(project::Project&)>& change) {
    project::Project p = context.Project();
    change(p);
    p.SetModified(false);
    context.ReplaceProject(p);
    log.events.clear();
  }

  const project::Sequence* Main() const {
    return context.Project().FindSequence(document.sequenceId);
  }
  bool HasTrack(std::uint64_t id) const { return Main()->FindTrack(id) != nullptr; }
};

TEST(EditorTrackDeletionTest, RefusalsKeepOneVideoAndOneAudioTrack) {
  DeletionsFixture f;
  struct Case {
    const char* name;
    std::function<void(project::Project&, DeletionsFixture&)> setUp;
    std::function<std::uint64_t(const DeletionsFixture&)> track;
    std::u16string refusal;
  };
  const auto lock = [](project::Project& p, std::uint64_t sequence, std::uint64_t track) {
    p.MutableSequence(sequence)->MutableTrack(track)->Detach().locked = true;
  };
  const Case cases[] = {
      {"a second video track may go", {}, [](auto& d) { return d.secondVideoTrack; }, u""},
      {"a transcript track may always go", {}, [](auto& d) { return d.transcriptTrack; }, u""},
      {"the only audio track stays",
       {},
       [](auto& d) { return d.document.audioTrackId; },
       u"A sequence keeps at least one audio track"},
      {"a locked track stays",
       [&](project::Project& p, DeletionsFixture& d) {
         lock(p, d.document.sequenceId, d.secondVideoTrack);
       },
       [](auto& d) { return d.secondVideoTrack; }, u"Unlock the track before deleting it"},
      {"the only video track of Other stays",
       {},
       [](auto& d) { return d.otherTrack; },
       u"A sequence keeps at least one video track"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeletionsFixture d;
    if (c.setUp) d.Reopen([&](project::Project& p) { c.setUp(p, d); });
    const std::uint64_t track = c.track(d);
    const std::uint64_t sequence = track == d.otherTrack ? d.otherId : d.document.sequenceId;
    EXPECT_EQ(d.context.TrackDeletionRefusal(sequence, track), c.refusal);
  }
  // With the second video track gone, V1 is the only one left.
  ASSERT_TRUE(f.context.DeleteTrack(f.secondVideoTrack));
  f.confirmation.onYes();
  EXPECT_EQ(f.context.TrackDeletionRefusal(f.document.sequenceId, f.document.videoTrackId),
            u"A sequence keeps at least one video track");
  EXPECT_FALSE(f.context.DeleteTrack(f.document.videoTrackId));
  EXPECT_EQ(f.context.Status(), u"A sequence keeps at least one video track");
}

TEST(EditorTrackDeletionTest, AnEmptyTrackGoesAtOnceAndUndoBringsItBack) {
  DeletionsFixture f;
  const project::Project before = f.context.Project();
  ASSERT_TRUE(f.context.DeleteTrack(f.transcriptTrack));
  EXPECT_EQ(f.confirmation.asked, 0);
  EXPECT_FALSE(f.HasTrack(f.transcriptTrack));
  EXPECT_EQ(f.context.Status(), u"Deleted Transcript 1");
  EXPECT_EQ(f.log.events, (std::vector<std::string>{"document", "selection", "source", "program"}));
  ASSERT_TRUE(f.context.Undo());
  ExpectSameDocument(before, f.context.Project());
}

TEST(EditorTrackDeletionTest, APopulatedTrackAsksFirstAndLooksAgainOnYes) {
  DeletionsFixture f;
  ASSERT_TRUE(f.context.DeleteTrack(f.secondVideoTrack));
  EXPECT_EQ(f.confirmation.asked, 1);
  EXPECT_EQ(f.confirmation.title, u"Delete Track");
  EXPECT_EQ(f.confirmation.message,
            u"Delete V2 and everything on it? Undo puts the track and its contents back.");
  EXPECT_EQ(f.confirmation.button, u"Delete");
  EXPECT_TRUE(f.HasTrack(f.secondVideoTrack)) << "nothing goes before the answer";
  f.confirmation.onYes();
  EXPECT_FALSE(f.HasTrack(f.secondVideoTrack));
  EXPECT_EQ(f.Main()->FindClip(f.nestedClip), nullptr);
  EXPECT_EQ(f.context.Status(), u"Deleted V2");
  ASSERT_TRUE(f.context.Undo());
  EXPECT_NE(f.Main()->FindClip(f.nestedClip), nullptr);

  // Answers that come after the world moved on delete nothing.
  struct Late {
    const char* name;
    std::function<void(DeletionsFixture&)> meanwhile;
    std::u16string status;
  };
  const Late lates[] = {
      {"another sequence opened",
       [](DeletionsFixture& d) { d.context.MutableProject().SetActiveSequenceId(d.otherId); },
       u"The project or sequence changed. Reopen the timeline menu and try again."},
      {"another project opened",
       [](DeletionsFixture& d) { d.context.ReplaceProject(d.context.Project()); },
       u"The project or sequence changed. Reopen the timeline menu and try again."},
      {"the track went meanwhile",
       [](DeletionsFixture& d) {
         d.context.MutableProject()
             .MutableSequence(d.document.sequenceId)
             ->MutableTracksOfKind(TrackKind::Video)
             .pop_back();
       },
       u"That track is no longer in the sequence"},
      {"the track was locked meanwhile",
       [](DeletionsFixture& d) {
         d.context.MutableProject()
             .MutableSequence(d.document.sequenceId)
             ->MutableTrack(d.secondVideoTrack)
             ->Detach()
             .locked = true;
       },
       u"Unlock the track before deleting it"},
  };
  for (const Late& late : lates) {
    SCOPED_TRACE(late.name);
    DeletionsFixture d;
    ASSERT_TRUE(d.context.DeleteTrack(d.secondVideoTrack));
    late.meanwhile(d);
    const std::uint64_t count = d.context.History().Count();
    d.confirmation.onYes();
    EXPECT_EQ(d.context.Status(), late.status);
    EXPECT_EQ(d.context.History().Count(), count);
  }
  EXPECT_EQ(f.context.StatusLine().lastAlert, u"");
}

TEST(EditorTrackDeletionTest, RefusalsBeforeAnyQuestion) {
  struct Case {
    const char* name;
    std::function<void(project::Project&, DeletionsFixture&)> setUp;
    bool withHost;
    std::u16string status;
  };
  const Case cases[] = {
      {"no sequence open", [](project::Project& p, auto&) { p.SetActiveSequenceId(0); }, true,
       u"Open a sequence first"},
      {"an Easy Sequence",
       [](project::Project& p, DeletionsFixture& d) {
         p.MutableSequence(d.document.sequenceId)->Detach().kind = project::SequenceKind::Easy;
       },
       true, u"Convert the Easy Sequence to Pro before changing its tracks"},
      {"a populated track without a host to ask",
       {},
       false,
       u"Deleting a populated track requires confirmation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeletionsFixture d;
    if (c.setUp) d.Reopen([&](project::Project& p) { c.setUp(p, d); });
    if (!c.withHost) d.context.SetConfirmationService({});
    EXPECT_FALSE(d.context.DeleteTrack(d.secondVideoTrack));
    EXPECT_EQ(d.context.Status(), c.status);
    EXPECT_EQ(d.confirmation.asked, 0);
    EXPECT_EQ(d.context.History().Count(), 0u);
  }
  DeletionsFixture d;
  EXPECT_FALSE(d.context.DeleteTrack(9999));
  EXPECT_EQ(d.context.Status(), u"That track is no longer in the sequence");
}

TEST(EditorTrackDeletionTest, TheSelectedTrackIsTheFirstSelectedClipsElseTheActiveVideoTrack) {
  DeletionsFixture f;
  f.context.SetSelection({12345, f.nestedClip});
  ASSERT_TRUE(f.context.DeleteSelectedTrack());
  EXPECT_EQ(f.confirmation.message,
            u"Delete V2 and everything on it? Undo puts the track and its contents back.");

  DeletionsFixture active;
  active.Reopen([&](project::Project& p) {
    p.MutableSequence(active.document.sequenceId)
        ->SetActiveTrack(TrackKind::Video, active.secondVideoTrack);
  });
  ASSERT_TRUE(active.context.DeleteSelectedTrack());
  EXPECT_EQ(active.confirmation.asked, 1);

  DeletionsFixture none;
  none.Reopen([&](project::Project& p) {
    project::Sequence& s = *p.MutableSequence(none.document.sequenceId);
    s.MutableTrack(none.document.videoTrackId)->Detach().locked = true;
    s.SetActiveTrack(TrackKind::Video, none.document.videoTrackId);
  });
  EXPECT_FALSE(none.context.DeleteSelectedTrack());
  EXPECT_EQ(none.context.Status(), u"Select a clip or an active track first");
}

TEST(EditorSequenceDeletionTest, NestedSequencesGoOnlyWithTheirClipsAndSaySo) {
  DeletionsFixture f;
  const project::Project before = f.context.Project();
  const std::u16string use = f.context.DescribeSequenceUse(f.innerId);
  ASSERT_FALSE(use.empty());
  EXPECT_FALSE(f.context.DeleteSequence(f.innerId, false));
  EXPECT_EQ(f.context.Status(), use + u" Deleting it removes those clips.");
  EXPECT_EQ(f.context.History().Count(), 0u);

  ASSERT_TRUE(f.context.DeleteSequence(f.innerId, true));
  EXPECT_EQ(f.context.Status(), u"Deleted Inner. " + use +
                                    u" Those clips came out with it; Undo puts everything back.");
  EXPECT_EQ(f.context.Project().FindSequence(f.innerId), nullptr);
  EXPECT_EQ(f.Main()->FindClip(f.nestedClip), nullptr);
  ASSERT_TRUE(f.context.Undo());
  ExpectSameDocument(before, f.context.Project());

  // A sequence nobody nests goes without a question.
  ASSERT_TRUE(f.context.DeleteSequence(f.otherId, false));
  EXPECT_EQ(f.context.Status(), u"Deleted Other");
}

TEST(EditorSequenceDeletionTest, BlockersComeBeforeEverything) {
  struct Case {
    const char* name;
    std::function<void(project::Project&, DeletionsFixture&)> setUp;
    std::function<std::uint64_t(const DeletionsFixture&)> sequence;
    std::u16string blocker;
  };
  const Case cases[] = {
      {"a sequence that is gone",
       {},
       [](auto&) { return std::uint64_t{9999}; },
       u"That sequence is no longer in the project"},
      {"the nesting clip lies on a locked track",
       [](project::Project& p, DeletionsFixture& d) {
         p.MutableSequence(d.otherId)->MutableTrack(d.otherTrack)->Detach().locked = true;
       },
       [](auto& d) { return d.innerId; },
       u"A locked track in Other holds this sequence. Unlock that track, then delete it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeletionsFixture d;
    if (c.setUp) d.Reopen([&](project::Project& p) { c.setUp(p, d); });
    const std::uint64_t sequence = c.sequence(d);
    EXPECT_EQ(d.context.SequenceDeletionBlocker(sequence), c.blocker);
    EXPECT_FALSE(d.context.DeleteSequence(sequence, true)) << "not even with confirmation";
    EXPECT_EQ(d.context.Status(), c.blocker);
    EXPECT_EQ(d.context.History().Count(), 0u);
  }
  EditorContext lone(nullptr);
  EXPECT_FALSE(lone.DeleteSequence(lone.Project().sequences().front()->id, true));
  EXPECT_EQ(lone.Status(),
            u"A project keeps at least one sequence. Make another sequence first, then delete "
            u"this one.");
}

std::unique_ptr<crl::Command<project::Project>> LabelledEdit(std::uint64_t sequenceId,
                                                             std::uint64_t clipId,
                                                             std::u16string label,
                                                             std::int64_t to) {
  return std::make_unique<project::command_detail::SequenceEdit>(
      std::move(label), sequenceId,
      [clipId, to](project::Project&, project::Sequence& s) {
        s.MutableClip(clipId)->timelineStart = project::testing::Frames(to);
        return project::command_detail::EditResult::Applied;
      },
      true);
}

TEST(EditorHistoryDeletionTest, DeletesFromTheChosenActionToTheEnd) {
  DeletionsFixture f;
  const std::vector<std::u16string> labels{u"One", u"Two", u"Three", u"Four", u"Five"};
  std::vector<project::Project> states{f.context.Project()};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    f.context.SetSelection({f.document.clipId});
    ASSERT_EQ(f.context.ExecuteCommand(LabelledEdit(f.document.sequenceId, f.document.clipId,
                                                    labels[i], 200 + 10 * static_cast<int>(i))),
              crl::kCommandApplied);
    states.push_back(f.context.Project());
  }
  f.context.SetSelection({});
  const EditorContext::Revisions before = f.context.Counters();
  f.log.events.clear();
  const std::size_t statusHistory = f.context.StatusLine().history.size();

  ASSERT_TRUE(f.context.DeleteHistoryActions(3));
  EXPECT_EQ(f.context.Status(), u"Deleted 3 History actions from Three");
  EXPECT_FALSE(f.context.StatusLine().timed);
  EXPECT_EQ(f.context.StatusLine().history.size(), statusHistory);
  EXPECT_EQ(f.context.History().Count(), 2u);
  EXPECT_EQ(f.context.History().Position(), 2u);
  ExpectSameDocument(states[2], f.context.Project());
  EXPECT_EQ(f.context.SelectedClipIds(), std::vector<std::uint64_t>{f.document.clipId})
      << "the view of the position reached comes back";
  EXPECT_EQ(f.context.SelectionHistory().size(), 3u);
  EXPECT_EQ(f.context.Counters().historyEdit, before.historyEdit + 1);
  EXPECT_EQ(f.log.events, (std::vector<std::string>{"document", "selection", "source", "program"}));

  // Deleting redoable actions only: the position stays, so nothing counts as a move.
  ASSERT_TRUE(f.context.Undo());
  const std::uint64_t moves = f.context.Counters().historyEdit;
  ASSERT_TRUE(f.context.DeleteHistoryActions(2));
  EXPECT_EQ(f.context.Status(), u"Deleted History action: Two");
  EXPECT_EQ(f.context.History().Count(), 1u);
  EXPECT_EQ(f.context.Counters().historyEdit, moves);
  ExpectSameDocument(states[1], f.context.Project());

  for (const std::uint64_t wrong : {std::uint64_t{0}, std::uint64_t{2}}) {
    SCOPED_TRACE(wrong);
    EXPECT_FALSE(f.context.DeleteHistoryActions(wrong));
    EXPECT_EQ(f.context.Status(), u"Select a History action to delete");
    EXPECT_EQ(f.context.History().Count(), 1u);
  }
}

TEST(EditorHistoryDeletionTest, ClearingSaysWhetherThereWasAnythingToClear) {
  DeletionsFixture f;
  EXPECT_FALSE(f.context.ClearHistory());
  EXPECT_EQ(f.context.Status(), u"History is already clear");
  EXPECT_TRUE(f.log.events.empty());
  ASSERT_EQ(f.context.ExecuteCommand(
                LabelledEdit(f.document.sequenceId, f.document.clipId, u"Move", 300)),
            crl::kCommandApplied);
  const project::Project edited = f.context.Project();
  f.log.events.clear();
  ASSERT_TRUE(f.context.ClearHistory());
  EXPECT_EQ(f.context.Status(), u"History cleared");
  EXPECT_EQ(f.context.History().Count(), 0u);
  EXPECT_EQ(f.context.HistoryBaseLabel(), u"State When History Was Cleared");
  EXPECT_EQ(f.log.events, std::vector<std::string>{"document"});
  ExpectSameDocument(edited, f.context.Project());
}

}  // namespace
}  // namespace rhv::app
