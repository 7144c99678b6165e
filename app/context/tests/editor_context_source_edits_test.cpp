#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "app/context/tests/editor_operation_session.h"
#include "project/commands/marks/sequence_marks.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::app {
namespace {

using project::ClipKind;
using project::EditMode;
using project::testing::Applies;
using project::testing::Frames;
using project::testing::Refuses;
using testing::Operation;
using testing::TimelineText;

// "Sequence 01" is active: V1 holds 100 frames of a.mov from frame 0, A1 is empty. The project
// holds "interview" (picture and two sound streams, 1000 frames), "three" (picture and three
// sound streams), "mono" (one sound stream), the sequence "Intro" (50 frames of picture, no
// sound) and "Talk" (25 frames of sound).
struct SourceEditsFixture : testing::OperationSession {
  std::uint64_t sequenceId = 0;
  std::uint64_t v1 = 0;
  std::uint64_t a1 = 0;
  std::uint64_t clipId = 0;
  std::uint64_t aMov = 0;
  std::uint64_t interview = 0;
  std::uint64_t three = 0;
  std::uint64_t mono = 0;
  std::uint64_t intro = 0;
  std::uint64_t talk = 0;

  SourceEditsFixture() {
    project::testing::TimelineProject d;
    project::Project& p = d.project;
    sequenceId = d.sequenceId;
    v1 = d.videoTrackId;
    a1 = d.audioTrackId;
    clipId = d.clipId;
    aMov = d.mediaId;
    interview = d.avMediaId;
    three = AddMedia(p, u"three", 1, 3);
    mono = AddMedia(p, u"mono", 0, 1);
    intro = project::testing::AddPlainSequence(p, u"Intro");
    for (int i = 0; i < 2; ++i) {
      project::testing::AppendClip(p, intro, project::testing::VideoTrackOf(p, intro),
                                   ClipKind::Video, aMov);
    }
    talk = project::testing::AddPlainSequence(p, u"Talk");
    project::testing::AppendClip(p, talk, project::testing::AudioTrackOf(p, talk), ClipKind::Audio,
                                 mono);
    p.SetActiveSequenceId(sequenceId);
    Open(p);
  }
  static std::uint64_t AddMedia(project::Project& p, std::u16string name, int video, int audio) {
    project::MediaItem item;
    item.path = u"/footage/" + name + u".mov";
    item.name = std::move(name);
    item.duration = Frames(1000);
    item.videoStreams = video;
    item.audioStreams = audio;
    return p.AddMedia(item, 0).id;
  }
  void Source(std::uint64_t media, std::int64_t inFrame, std::int64_t outFrame) {
    context.LoadSourceMedia(media);
    context.SetSourceInOut(Frames(inFrame), Frames(outFrame));
  }
  void Track(std::uint64_t id, bool targeted, bool locked) {
    project::Track::Data& data =
        context.MutableProject().MutableSequence(sequenceId)->MutableTrack(id)->Detach();
    data.targeted = targeted;
    data.locked = locked;
  }
  void MarkSequence(std::int64_t inFrame, std::int64_t outFrame) {
    project::Sequence& s = *context.MutableProject().MutableSequence(sequenceId);
    project::commands::SetInPoint(s, Frames(inFrame));
    project::commands::SetOutPoint(s, Frames(outFrame));
  }
  const project::Sequence& Seq() const { return *context.Project().FindSequence(sequenceId); }
  const project::Clip& LastOn(std::uint64_t trackId) const {
    return *(*Seq().FindTrack(trackId))->clips->back();
  }
};

static_assert(project::testing::EditSession<SourceEditsFixture>);

std::string SourceEditsTimeline(const SourceEditsFixture& f) {
  return TimelineText(f.Document());
}

// What an applied source edit leaves besides the timeline: the playhead and the status.
auto SourceEditsAfter(std::int64_t playheadFrame, std::u16string status) {
  return [=](const SourceEditsFixture& f) {
    EXPECT_EQ(f.context.Playhead(), Frames(playheadFrame));
    EXPECT_EQ(f.context.Status(), status);
  };
}

const project::testing::EditCase<SourceEditsFixture> kSourceEdits[] = {
    {"insert of the marked media at the playhead splits what is there",
     [](auto& f) {
       f.Source(f.interview, 10, 85);
       f.context.SetPlayhead(Frames(50));
       f.Settle();
       return Operation(
           [](EditorContext& c) { return c.EditSourceIntoSequence(EditMode::Insert); });
     },
     Applies{SourceEditsTimeline, std::string("V1 0+50 50+75 125+50 | A1 50+75")},
     SourceEditsAfter(125, u"Insert interview")},
    {"overwrite of 3 seconds at 10 s leaves the playhead at 13 s",
     [](auto& f) {
       f.Source(f.interview, 0, 75);
       f.context.SetPlayhead(Frames(250));
       f.Settle();
       return Operation(
           [](EditorContext& c) { return c.EditSourceIntoSequence(EditMode::Overwrite); });
     },
     Applies{SourceEditsTimeline, std::string("V1 0+100 250+75 | A1 250+75")},
     SourceEditsAfter(325, u"Overwrite interview")},
    {"append without marks takes the whole source after the last targeted clip",
     [](auto& f) {
       f.context.LoadSourceMedia(f.interview);
       f.Settle();
       return Operation([](EditorContext& c) { return c.AppendSourceToSequence(); });
     },
     Applies{SourceEditsTimeline, std::string("V1 0+100 100+1000 | A1 100+1000")},
     SourceEditsAfter(1100, u"Append interview")},
    {"a sequence without sound goes in as one nested clip",
     [](auto& f) {
       f.context.LoadSourceSequence(f.intro);
       f.context.SetPlayhead(Frames(200));
       f.Settle();
       return Operation(
           [](EditorContext& c) { return c.EditSourceIntoSequence(EditMode::Overwrite); });
     },
     Applies{SourceEditsTimeline, std::string("V1 0+100 200+50 | A1")},
     SourceEditsAfter(250, u"Overwrite Intro")},
    {"a sequence with sound brings a linked sound clip, and the picture stays silent",
     [](auto& f) {
       f.context.SetPlayhead(Frames(200));
       f.Settle();
       return Operation([&f](EditorContext& c) {
         return c.EditSequenceIntoSequence(f.talk, 0, Frames(25), EditMode::Insert);
       });
     },
     Applies{SourceEditsTimeline, std::string("V1 0+100 200+25 | A1 200+25")},
     [](const SourceEditsFixture& f) {
       const project::Clip& picture = f.LastOn(f.v1);
       const project::Clip& sound = f.LastOn(f.a1);
       EXPECT_EQ(picture.kind, ClipKind::Nested);
       EXPECT_TRUE(picture.nestedAudioOnTrack);
       EXPECT_EQ(sound.sourceId, f.talk);
       EXPECT_NE(picture.linkGroupId, 0u);
       EXPECT_EQ(picture.linkGroupId, sound.linkGroupId);
       EXPECT_EQ(f.context.Status(), u"Insert Talk");
     }},
    {"every stream of a three-stream file, each extra one on a track of its own",
     [](auto& f) {
       f.context.SetPlayhead(Frames(100));
       f.Settle();
       return Operation(
           [&f](EditorContext& c) { return c.PlaceAllStreams(f.three, EditMode::Overwrite); });
     },
     Applies{SourceEditsTimeline,
             std::string("V1 0+100 100+1000 | A1 100+1000 | A2 100+1000 | A3 100+1000")},
     SourceEditsAfter(1100, u"Place All Streams three")},
    {"fit to fill plays 10 s of source into a 4 s span at 5 : 2",
     [](auto& f) {
       f.MarkSequence(200, 300);
       f.Settle();
       return Operation(
           [&f](EditorContext& c) { return c.FitToFill(f.interview, 0, Frames(250)); });
     },
     Applies{SourceEditsTimeline, std::string("V1 0+100 200+100 | A1 200+100")},
     [](const SourceEditsFixture& f) {
       EXPECT_EQ(f.LastOn(f.v1).speed.rate, (crl::Rational{5, 2}));
       EXPECT_EQ(f.LastOn(f.a1).speed.rate, (crl::Rational{5, 2}));
       SourceEditsAfter(300, u"Fit to Fill interview")(f);
     }},
    {"clearing both sequence marks",
     [](auto& f) {
       f.MarkSequence(10, 20);
       f.Settle();
       return Operation([](EditorContext& c) { return c.ClearSequenceInOut(); });
     },
     Applies{[](const SourceEditsFixture& f) {
               return std::pair{f.context.SequenceInPoint(), f.context.SequenceOutPoint()};
             },
             std::pair{EditorContext::kNoTime, EditorContext::kNoTime}}},

    {"a source range with In equal to Out, before any track is looked at",
     [](auto& f) {
       f.Track(f.v1, false, false);
       f.Track(f.a1, false, false);
       f.Settle();
       return Operation([&f](EditorContext& c) {
         return c.EditMediaIntoSequence(f.interview, Frames(5), Frames(5), EditMode::Insert);
       });
     },
     Refuses{u"Set a valid source In and Out range first"}},
    {"nothing loaded in Source",
     [](auto&) {
       return Operation(
           [](EditorContext& c) { return c.EditSourceIntoSequence(EditMode::Insert); });
     },
     Refuses{u"Load source media and open a sequence first"}},
    {"the active sequence into itself",
     [](auto& f) {
       f.context.LoadSourceSequence(f.sequenceId);
       return Operation([](EditorContext& c) { return c.AppendSourceToSequence(); });
     },
     Refuses{u"A sequence cannot be edited into itself"}},
    {"a sequence that already nests the active one",
     [](auto& f) {
       EXPECT_TRUE(f.context.EditSequenceIntoSequence(f.intro, 0, Frames(50), EditMode::Insert));
       f.context.MutableProject().SetActiveSequenceId(f.intro);
       f.context.History().Clear();
       f.Settle();
       return Operation([&f](EditorContext& c) {
         return c.EditSequenceIntoSequence(f.sequenceId, 0, Frames(50), EditMode::Insert);
       });
     },
     Refuses{u"That sequence already contains this one, so nesting it here would loop"}},
    {"an empty source sequence",
     [](auto& f) {
       const std::uint64_t empty =
           project::testing::AddPlainSequence(f.context.MutableProject(), u"Empty");
       f.Settle();
       return Operation([empty](EditorContext& c) {
         return c.EditSequenceIntoSequence(empty, 0, Frames(5), EditMode::Insert);
       });
     },
     Refuses{u"The source sequence is empty"}},
    {"a silent sequence with only sound tracks targeted",
     [](auto& f) {
       f.Track(f.v1, false, false);
       f.Settle();
       return Operation([&f](EditorContext& c) {
         return c.EditSequenceIntoSequence(f.intro, 0, Frames(50), EditMode::Insert);
       });
     },
     Refuses{u"Target an unlocked video track first"}},
    {"media with picture when every video track is locked",
     [](auto& f) {
       f.Track(f.v1, true, true);
       f.Track(f.a1, false, false);
       f.Settle();
       return Operation([&f](EditorContext& c) {
         return c.EditMediaIntoSequence(f.interview, 0, Frames(50), EditMode::Insert);
       });
     },
     Refuses{u"Every video track is locked. Unlock one to edit onto it."}},
    {"sound-only media tells about the sound track",
     [](auto& f) {
       f.Track(f.a1, false, false);
       f.Settle();
       return Operation([&f](EditorContext& c) {
         return c.EditMediaIntoSequence(f.mono, 0, Frames(50), EditMode::Insert);
       });
     },
     Refuses{u"Target an unlocked audio track first"}},
    {"Place All Streams of a file with one sound stream",
     [](auto& f) {
       return Operation(
           [&f](EditorContext& c) { return c.PlaceAllStreams(f.mono, EditMode::Insert); });
     },
     Refuses{u"Place All Streams needs a file with more than one audio stream"}},
    {"fit to fill without sequence marks",
     [](auto& f) {
       return Operation([&f](EditorContext& c) { return c.FitToFill(f.interview, 0, Frames(25)); });
     },
     Refuses{u"Mark In and Out on the timeline first"}},
    {"fit to fill of a sequence in Source",
     [](auto& f) {
       f.context.LoadSourceSequence(f.intro);
       f.MarkSequence(10, 20);
       f.Settle();
       return Operation([](EditorContext& c) { return c.FitToFillFromSource(); });
     },
     Refuses{u"Fit to Fill needs source media. Use Insert or Overwrite for a sequence."}},
    {"a sequence that is not Easy does not convert",
     [](auto& f) {
       return Operation([&f](EditorContext& c) { return c.ConvertEasySequence(f.sequenceId); });
     },
     Refuses{u"That Easy Sequence could not be converted"}},
};

TEST(EditorSourceEditsTest, EditsOfSourcesIntoTheSequence) {
  project::testing::CheckEdits(kSourceEdits);
}

TEST(EditorSourceEditsTest, AppendPositionCountsOnlyTargetedUnlockedTracks) {
  SourceEditsFixture f;
  EXPECT_EQ(f.context.AppendPosition(), Frames(100));
  f.Track(f.v1, true, true);
  EXPECT_EQ(f.context.AppendPosition(), 0);
  f.Track(f.v1, false, false);
  EXPECT_EQ(f.context.AppendPosition(), 0);
}

TEST(EditorSourceEditsTest, AppliedEditsFlashTheSelection) {
  SourceEditsFixture f;
  std::int32_t views = 0;
  const auto subscription =
      f.context.Subscribe(EditorEvent::TimelineViewChanged, [&views] { ++views; });
  f.context.SetSelection({f.clipId});
  f.Source(f.interview, 0, 25);
  ASSERT_TRUE(f.context.EditSourceIntoSequence(EditMode::Overwrite));
  EXPECT_EQ(views, 1);
  EXPECT_EQ(f.context.TakeHighlightedClips(), std::vector<std::uint64_t>{f.clipId});
  EXPECT_TRUE(f.context.HighlightedClips().empty());
  f.context.HighlightClips({});
  EXPECT_EQ(views, 1);
}

TEST(EditorSourceEditsTest, MatchFrameLoadsTheTopmostSourceAtThePlayhead) {
  struct Case {
    const char* name;
    bool titleOnTop;    // a title clip on V2 over the playhead
    bool pictureOnTop;  // interview on V2 from frame 30, its source from frame 200
    bool selectSound;   // a.mov's sound on A1 selected
    std::uint64_t SourceEditsFixture::*media;  // null: refused, Source left empty
    std::int64_t sourceFrame;
  };
  const Case cases[] = {
      {"the clip on V1", false, false, false, &SourceEditsFixture::aMov, 40},
      {"the picture on the track above wins", false, true, false, &SourceEditsFixture::interview,
       210},
      {"a title on top has no source", true, false, false, nullptr, 0},
      {"the selected sound clip comes first", false, true, true, &SourceEditsFixture::mono, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceEditsFixture f;
    project::Project& p = f.context.MutableProject();
    project::Sequence& s = *p.MutableSequence(f.sequenceId);
    const std::uint64_t v2 = p.NextId();
    s.AddVideoTrack(v2, u"V2");
    if (c.pictureOnTop || c.titleOnTop) {
      project::Clip top =
          project::testing::FrameClip(p.NextId(), c.titleOnTop ? ClipKind::Title : ClipKind::Video,
                                      30, 50, c.titleOnTop ? 0 : f.interview);
      top.sourceIn = Frames(200);
      top.sourceOut = Frames(250);
      ASSERT_TRUE(s.MutableTrack(v2)->InsertClip(top));
    }
    if (c.selectSound) {
      project::Clip sound =
          project::testing::FrameClip(p.NextId(), ClipKind::Audio, 25, 50, f.mono);
      ASSERT_TRUE(s.MutableTrack(f.a1)->InsertClip(sound));
      f.context.SetSelection({sound.id});
    }
    f.context.SetPlayhead(Frames(40));
    EXPECT_EQ(f.context.MatchFrame(), c.media != nullptr);
    EXPECT_EQ(f.context.SourceMediaId(), c.media != nullptr ? f.*c.media : 0u);
    EXPECT_EQ(f.context.SourcePosition(), Frames(c.sourceFrame));
    EXPECT_EQ(f.context.History().Count(), 0u);
    if (c.media == nullptr) {
      EXPECT_EQ(f.context.Status(), u"No source clip is visible at the playhead");
    }
  }

  SourceEditsFixture f;
  f.context.SetPlayhead(Frames(150));
  EXPECT_FALSE(f.context.MatchFrame());
  EXPECT_EQ(f.context.Status(), u"No source clip is visible at the playhead");
}

TEST(EditorSourceEditsTest, SourceMarksClearOnlyWhenSet) {
  SourceEditsFixture f;
  std::int32_t changes = 0;
  const auto subscription =
      f.context.Subscribe(EditorEvent::SourceViewerChanged, [&changes] { ++changes; });
  f.context.LoadSourceMedia(f.interview);
  changes = 0;
  f.context.ClearSourceIn();
  f.context.ClearSourceOut();
  EXPECT_EQ(changes, 0);
  f.context.SetSourceInOut(Frames(5), Frames(10));
  changes = 0;
  f.context.ClearSourceIn();
  EXPECT_EQ(f.context.SourceIn(), EditorContext::kNoTime);
  EXPECT_EQ(f.context.SourceOut(), Frames(10));
  f.context.ClearSourceOut();
  EXPECT_EQ(f.context.SourceOut(), EditorContext::kNoTime);
  EXPECT_EQ(changes, 2);

  // Media in Source edits in; the checks of a source sequence do not apply to it.
  std::u16string reason = u"untouched";
  EXPECT_TRUE(f.context.CanEditSourceIntoSequence(&reason));
  EXPECT_EQ(reason, u"untouched");
}

}  // namespace
}  // namespace rhv::app

namespace rhv::app {
namespace {

TEST(EditorSourceEditsTest, SequenceMediaReachIntoNestedSequencesOnce) {
  SourceEditsFixture f;
  project::Project p = f.context.Project();
  project::Sequence& main = *p.MutableSequence(f.sequenceId);
  // Intro holds Sequence 01 and Sequence 01 holds Intro: the walk must still end.
  project::Clip nestMain =
      project::testing::FrameClip(p.NextId(), ClipKind::Nested, 100, 25, f.sequenceId);
  ASSERT_TRUE(p.MutableSequence(f.intro)
                  ->MutableTrack(project::testing::VideoTrackOf(p, f.intro))
                  ->InsertClip(nestMain));
  ASSERT_TRUE(main.MutableTrack(f.v1)->InsertClip(
      project::testing::FrameClip(p.NextId(), ClipKind::Nested, 200, 25, f.intro)));
  // Sound taken from Talk without its picture, a title in the three-stream file's font, and
  // a transition that plays the interview's sound.
  ASSERT_TRUE(main.MutableTrack(f.a1)->InsertClip(
      project::testing::FrameClip(p.NextId(), ClipKind::Audio, 0, 25, f.talk)));
  project::Clip title = project::testing::FrameClip(p.NextId(), ClipKind::Title, 300, 25, 0);
  title.title.fontMediaId = f.three;
  ASSERT_TRUE(main.MutableTrack(f.v1)->InsertClip(title));
  ASSERT_TRUE(main.MutableTrack(f.v1)->PlaceTransition(project::testing::AtCut(
      Frames(100), 1, Frames(4), project::TransitionAlignment::Centered, p.NextId())));
  for (project::Transition& t : main.MutableTrack(f.v1)->DetachTransitions())
    t.soundMediaId = f.interview;

  std::vector<std::uint64_t> expected{f.aMov, f.interview, f.three, f.mono};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(CollectSequenceMedia(p, f.sequenceId), expected);
  EXPECT_EQ(CollectSequenceMedia(p, f.intro), expected) << "Intro nests Sequence 01";
  EXPECT_EQ(CollectSequenceMedia(p, f.talk), std::vector<std::uint64_t>{f.mono});
  EXPECT_TRUE(CollectSequenceMedia(p, 0).empty());
}

}  // namespace
}  // namespace rhv::app
