#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::app {
namespace {

using project::ClipKind;
using project::testing::Frames;

// "Intro" (two one-second clips) is nested twice in the active "Sequence 01" on V1 and once in
// "Trailer"; each nested clip shows Intro's second half, frames 30 to 50, and recorded Intro's
// length.
struct NestFixture {
  EditorContext context{nullptr};
  std::uint64_t sequenceId = 0;
  std::uint64_t videoTrackId = 0;
  std::uint64_t introId = 0;
  std::uint64_t introTrack = 0;
  std::uint64_t trailerId = 0;
  std::uint64_t mediaId = 0;
  std::vector<std::uint64_t> nested;

  NestFixture() {
    project::testing::TimelineProject document;
    project::Project& p = document.project;
    sequenceId = document.sequenceId;
    videoTrackId = document.videoTrackId;
    mediaId = document.mediaId;
    introId = project::testing::AddPlainSequence(p, u"Intro");
    introTrack = project::testing::VideoTrackOf(p, introId);
    project::testing::AppendClip(p, introId, introTrack, ClipKind::Video, document.mediaId);
    project::testing::AppendClip(p, introId, introTrack, ClipKind::Video, document.mediaId);
    trailerId = project::testing::AddPlainSequence(p, u"Trailer");
    const auto nest = [&](std::uint64_t into, std::uint64_t track, std::int64_t at) {
      project::Clip clip = project::testing::FrameClip(p.NextId(), ClipKind::Nested, at, 20, introId);
      clip.sourceIn = Frames(30);
      clip.sourceOut = Frames(50);
      clip.nestedSourceDuration = Frames(50);
      EXPECT_TRUE(p.MutableSequence(into)->MutableTrack(track)->InsertClip(clip));
      return clip.id;
    };
    nested.push_back(nest(sequenceId, videoTrackId, 200));
    nested.push_back(nest(sequenceId, videoTrackId, 300));
    nest(trailerId, project::testing::VideoTrackOf(p, trailerId), 0);
    p.SetActiveSequenceId(sequenceId);
    p.SetModified(false);
    context.ReplaceProject(p);
  }
  // Intro gains a third second, or loses its second one.
  void ResizeIntro(bool longer) {
    project::Project& p = context.MutableProject();
    if (longer) {
      project::testing::AppendClip(p, introId, introTrack, ClipKind::Video, mediaId);
    } else {
      project::Track* track = p.MutableSequence(introId)->MutableTrack(introTrack);
      const std::uint64_t last = (*track)->clips->back()->id;
      track->RemoveClip(last);
    }
  }
  void Lock() {
    context.MutableProject().MutableSequence(sequenceId)->MutableTrack(videoTrackId)->Detach().locked =
        true;
  }
};

TEST(EditorSequencesTest, NestNamesCountPastTheTakenOnes) {
  NestFixture f;
  EXPECT_EQ(f.context.NextNestName(), u"Nest 01");
  for (const char16_t* name : {u"Nest 01", u"Nest 02", u"nest 03", u"Nest 3"}) {
    project::testing::AddPlainSequence(f.context.MutableProject(), name);
  }
  EXPECT_EQ(f.context.NextNestName(), u"Nest 03");
  for (int n = 3; n <= 9; ++n) {
    project::testing::AddPlainSequence(f.context.MutableProject(),
                                       u"Nest 0" + std::u16string(1, char16_t(u'0' + n)));
  }
  EXPECT_EQ(f.context.NextNestName(), u"Nest 10");
}

TEST(EditorSequencesTest, SequenceUseAndDeletionBlockersAreWorded) {
  NestFixture f;
  EXPECT_EQ(f.context.DescribeSequenceUse(f.introId),
            u"Intro is nested in Sequence 01 (2 clips) and Trailer (1 clip).");
  EXPECT_EQ(f.context.DescribeSequenceUse(f.trailerId), u"");
  EXPECT_EQ(f.context.DescribeSequenceUse(987654), u"");

  struct Case {
    project::DeletionBlock kind;
    std::uint64_t sequence;
    std::uint64_t track;
    std::u16string text;
  };
  const std::u16string locked =
      u" is locked and holds clips made from the selected project items. Unlock that track, then "
      u"delete them.";
  const std::vector<Case> cases = {
      {project::DeletionBlock::kNone, f.sequenceId, f.videoTrackId, u""},
      {project::DeletionBlock::kEverySequence, 0, 0,
       u"A project keeps at least one sequence. Move or create a sequence outside the selected "
       u"folder, then delete it."},
      {project::DeletionBlock::kLockedTrack, f.sequenceId, f.videoTrackId,
       u"V1 in Sequence 01" + locked},
      {project::DeletionBlock::kLockedTrack, f.sequenceId, 987654, u"A track in Sequence 01" + locked},
      {project::DeletionBlock::kLockedTrack, 987654, 987654, u"A track in A sequence" + locked},
      {static_cast<project::DeletionBlock>(7), f.sequenceId, f.videoTrackId, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.context.DeletionBlockerText(c.kind, c.sequence, c.track), c.text);
  }
}

TEST(EditorSequencesTest, ConfirmationsNeedAHost) {
  NestFixture f;
  bool confirmed = false;
  EXPECT_FALSE(f.context.RequestConfirmation(u"Delete", u"Sure?", u"Delete",
                                             [&] { confirmed = true; }));
  std::vector<std::u16string> asked;
  f.context.SetConfirmationService(
      [&](std::u16string title, std::u16string message, std::u16string label,
          std::function<void()> yes) {
        asked = {title, message, label};
        yes();
      });
  EXPECT_TRUE(f.context.RequestConfirmation(u"Delete", u"Sure?", u"Delete",
                                            [&] { confirmed = true; }));
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"Delete", u"Sure?", u"Delete"}));
  EXPECT_TRUE(confirmed);
}

TEST(EditorSequencesTest, NestedClipsFollowTheirSequenceUnlessTheyCannot) {
  struct Case {
    const char* name;
    std::function<void(NestFixture&)> change;
    std::vector<std::size_t> stale;  // indexes into the fixture's nested clips
    bool applied;
    std::u16string status;
  };
  const std::vector<Case> cases = {
      {"nothing changed", [](NestFixture&) {}, {}, false,
       u"Every nested clip already matches its sequence"},
      {"Intro grew", [](NestFixture& f) { f.ResizeIntro(true); }, {0, 1}, true, u""},
      {"Intro grew, the track locked",
       [](NestFixture& f) {
         f.ResizeIntro(true);
         f.Lock();
       },
       {0, 1}, false,
       u"Those nested clips are on locked tracks. Unlock the track to update them."},
      {"Intro shrank below the clips' start",
       [](NestFixture& f) { f.ResizeIntro(false); }, {0, 1}, false,
       u"Nested sequence \"Intro\" no longer reaches the source range used by a nested clip. Trim "
       u"or replace the clip, or restore content to Intro."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NestFixture f;
    c.change(f);
    std::vector<std::uint64_t> stale;
    for (const std::size_t i : c.stale) stale.push_back(f.nested[i]);
    EXPECT_EQ(f.context.NestedClipsNeedingUpdate(), stale);
    const std::u16string before = f.context.Status();
    EXPECT_EQ(f.context.UpdateNestedClips({}), c.applied);
    EXPECT_EQ(f.context.History().Count(), c.applied ? 1U : 0U);
    if (!c.status.empty()) EXPECT_EQ(f.context.Status(), c.status);
    if (c.applied) EXPECT_TRUE(f.context.NestedClipsNeedingUpdate().empty());
  }
}

}  // namespace
}  // namespace rhv::app
