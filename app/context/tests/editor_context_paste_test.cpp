#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/context/editor_context.h"
#include "app/context/tests/editor_operation_session.h"
#include "catalog/effects/make_effect.h"
#include "catalog/looks/look_presets.h"
#include "catalog/transitions/transition_types.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"
#include "project/commands/transitions/transition_fit.h"

namespace rhv::app {
namespace {

using project::ClipKind;
using project::EditMode;
using project::TransitionAlignment;
using project::testing::Applies;
using project::testing::Frames;
using project::testing::Refuses;
using testing::Operation;
using testing::TimelineText;

// V1 holds "out" (0-100), "in" (100-200) and "tail" (200-300), each with source to spare, and a
// centred 10-frame cross dissolve at the cut at 100; A1 holds "voice" (300-350). "out" fades in
// over 10 frames and carries one effect. The system clipboard's change counter is the fixture's.
struct PasteFixture : testing::OperationSession {
  std::uint32_t clipboardCounter = 7;
  std::uint64_t sequenceId = 0;
  std::uint64_t v1 = 0;
  std::uint64_t a1 = 0;
  std::uint64_t out = 0;
  std::uint64_t in = 0;
  std::uint64_t tail = 0;
  std::uint64_t voice = 0;
  std::uint64_t transition = 0;
  std::uint64_t effect = 0;

  PasteFixture() {
    project::testing::TimelineProject d;
    sequenceId = d.sequenceId;
    v1 = d.videoTrackId;
    a1 = d.audioTrackId;
    d.project.MutableSequence(sequenceId)->MutableTrack(v1)->RemoveClip(d.clipId);
    out = d.Place(v1, ClipKind::Video, 0, 100, 0, 100);
    in = d.Place(v1, ClipKind::Video, 100, 100, 0, 300);
    tail = d.Place(v1, ClipKind::Video, 200, 100, 0, 500);
    voice = d.Place(a1, ClipKind::Audio, 300, 50, 0, 0);
    transition = d.AddTransition(v1, 100, 1, 10);
    effect = d.project.NextId();
    d.Modify(out, [this](project::Clip& clip) {
      clip.fadeIn = Frames(10);
      clip.effects.push_back(project::MakeEffect(project::EffectType{0}, effect));
    });
    Open(d.project);
    context.SetClipboardReader({}, [this] { return clipboardCounter; });
  }
  void Copy(std::vector<std::uint64_t> ids) {
    context.SetSelection(std::move(ids));
    EXPECT_TRUE(context.CopyClips());
  }
  void CopySelectedTransition() {
    EXPECT_TRUE(context.SelectTransition(v1, transition));
    EXPECT_TRUE(context.CopyTransition());
  }
  void SetTransition(std::int64_t duration, TransitionAlignment alignment) {
    project::Track& track = *context.MutableProject().MutableSequence(sequenceId)->MutableTrack(v1);
    for (project::Transition& t : track.DetachTransitions()) {
      if (t.id != transition) continue;
      t.duration = duration;
      t.alignment = alignment;
    }
  }
  const project::Sequence& Seq() const { return *context.Project().FindSequence(sequenceId); }
  const project::Clip& Clip(std::uint64_t id) const { return *Seq().FindClip(id); }
  const project::Transition& Transition() const {
    return *Seq().FindTrack(v1)->FindTransition(transition);
  }
};

static_assert(project::testing::EditSession<PasteFixture>);

std::string PasteTimeline(const PasteFixture& f) {
  return TimelineText(f.Document());
}

template <typename Read>
auto OfTransition(Read read) {
  return [read](const PasteFixture& f) { return read(f.Transition()); };
}

std::u16string DissolveName() {
  return std::u16string(project::TransitionTypeName(1));
}

const project::testing::EditCase<PasteFixture> kPastes[] = {
    {"three copied clips inserted keep their places and become the selection",
     [](auto& f) {
       f.Copy({f.out, f.in, f.voice});
       f.context.ClearSelection();
       return Operation([](EditorContext& c) { return c.PasteClipsAt(EditMode::Insert, Frames(500)); });
     },
     Applies{PasteTimeline, std::string("V1 0+100 100+100 200+100 500+100 600+100 | A1 300+50 800+50")},
     [](const PasteFixture& f) {
       EXPECT_EQ(f.context.Status(), u"Inserted 3 clips");
       const std::vector<std::uint64_t> selected = f.context.SelectedClipIds();
       ASSERT_EQ(selected.size(), 3u);
       EXPECT_EQ(f.Clip(selected[0]).timelineStart, Frames(500));
       EXPECT_EQ(f.Clip(selected[2]).timelineStart, Frames(800));
     }},
    {"one clip over what is at the playhead",
     [](auto& f) {
       f.Copy({f.voice});
       f.context.SetPlayhead(0);
       f.Settle();
       return Operation([](EditorContext& c) { return c.PasteAtPlayhead(EditMode::Overwrite); });
     },
     Applies{PasteTimeline, std::string("V1 0+100 100+100 200+100 | A1 0+50 300+50")},
     [](const PasteFixture& f) { EXPECT_EQ(f.context.Status(), u"Pasted 1 clip"); }},
    {"after another program copied, the paste is one of system clipboard media",
     [](auto& f) {
       f.Copy({f.voice});
       ++f.clipboardCounter;
       return Operation([](EditorContext& c) { return c.PasteClipsAt(EditMode::Insert, 0); });
     },
     Refuses{u"Clipboard media import is unavailable"}},
    {"the editor's own copy without clips",
     [](auto& f) {
       EXPECT_TRUE(f.context.CopyEffect(f.out, f.effect));
       return Operation([](EditorContext& c) { return c.PasteClipsAt(EditMode::Insert, 0); });
     },
     Refuses{u"The clipboard is empty"}},
    {"a copied clip's fades onto another",
     [](auto& f) {
       f.Copy({f.out});
       return Operation([&f](EditorContext& c) {
         project::commands::ClipAttributeSet fades;
         fades.fades = true;
         return c.PasteAttributes({f.tail}, fades);
       });
     },
     Applies{[](const PasteFixture& f) { return f.Clip(f.tail).fadeIn; }, Frames(10)}},
    {"attributes: the clipboard is checked before the selection",
     [](auto&) {
       return Operation([](EditorContext& c) { return c.PasteSelectedAttributes({}); });
     },
     Refuses{u"Copy a clip before pasting its attributes"}},
    {"attributes need a clip to go to",
     [](auto& f) {
       f.Copy({f.out});
       f.context.ClearSelection();
       return Operation([](EditorContext& c) { return c.PasteSelectedAttributes({}); });
     },
     Refuses{u"Select a clip first"}},
    {"the copied effect into another clip's stack",
     [](auto& f) {
       EXPECT_TRUE(f.context.CopyEffect(f.out, f.effect));
       return Operation([&f](EditorContext& c) { return c.PasteEffect({f.tail}, 0, 0); });
     },
     Applies{[](const PasteFixture& f) { return f.Clip(f.tail).effects.size(); }, std::size_t{1}},
     [](const PasteFixture& f) { EXPECT_NE(f.Clip(f.tail).effects[0].id, f.effect); }},
    {"no effect copied",
     [](auto& f) {
       return Operation([&f](EditorContext& c) { return c.PasteEffect({f.tail}, 0, 0); });
     },
     Refuses{u"No effect on the clipboard"}},
    {"no transition copied",
     [](auto&) { return Operation([](EditorContext& c) { return c.PasteTransition(); }); },
     Refuses{u"No transition on the clipboard"}},
    {"a copied transition at the cut under the playhead",
     [](auto& f) {
       f.CopySelectedTransition();
       f.context.ClearSelection();
       f.context.SetPlayhead(Frames(200));
       f.Settle();
       return Operation([](EditorContext& c) { return c.PasteTransition(); });
     },
     Applies{[](const PasteFixture& f) { return (*f.Seq().FindTrack(f.v1))->transitions->size(); },
             std::size_t{2}},
     [](const PasteFixture& f) { EXPECT_EQ(f.context.Status(), u"Pasted " + DissolveName()); }},
    {"a copied transition where there is no cut",
     [](auto& f) {
       f.CopySelectedTransition();
       f.context.ClearSelection();
       f.context.SetPlayhead(Frames(50));
       f.Settle();
       return Operation([](EditorContext& c) { return c.PasteTransition(); });
     },
     Refuses{std::u16string(project::commands::TransitionRefusalText(
         project::commands::TransitionRefusal::NoEditPoint))}},
    {"onto the selected transition that already matches",
     [](auto& f) {
       f.CopySelectedTransition();
       return Operation([](EditorContext& c) { return c.PasteTransition(); });
     },
     Refuses{u"Transition already matches the clipboard"}},
    {"onto a selected transition that differs only in alignment: one step",
     [](auto& f) {
       f.CopySelectedTransition();
       f.SetTransition(Frames(10), TransitionAlignment::EndAtCut);
       f.Settle();
       return Operation([](EditorContext& c) { return c.PasteTransition(); });
     },
     Applies{OfTransition([](const project::Transition& t) { return t.alignment; }),
             TransitionAlignment::Centered},
     [](const PasteFixture& f) { EXPECT_EQ(f.context.Status(), u"Pasted " + DissolveName()); }},
    {"freezing with the playhead outside keeps the stored phase",
     [](auto& f) {
       EXPECT_TRUE(f.context.SelectTransition(f.v1, f.transition));
       f.context.SetPlayhead(Frames(150));
       f.Settle();
       return Operation([](EditorContext& c) { return c.ToggleSelectedTransitionFreeze(); });
     },
     Applies{OfTransition([](const project::Transition& t) {
               return std::pair{t.freeze, t.freezePhase};
             }),
             std::pair{true, 0.5}}},
    {"freezing with the playhead inside takes the phase there",
     [](auto& f) {
       EXPECT_TRUE(f.context.SelectTransition(f.v1, f.transition));
       f.context.SetPlayhead(Frames(97));
       f.Settle();
       return Operation([](EditorContext& c) { return c.ToggleSelectedTransitionFreeze(); });
     },
     Applies{OfTransition([](const project::Transition& t) {
               return std::pair{t.freeze, t.freezePhase};
             }),
             std::pair{true, 0.2}}},
    {"freezing without a selected transition",
     [](auto&) {
       return Operation([](EditorContext& c) { return c.ToggleSelectedTransitionFreeze(); });
     },
     Refuses{u"Select a video transition first"}},
    {"shortening by more than the transition has leaves one frame",
     [](auto& f) {
       EXPECT_TRUE(f.context.SelectTransition(f.v1, f.transition));
       return Operation([](EditorContext& c) { return c.NudgeSelectedTransitionDuration(-15); });
     },
     Applies{OfTransition([](const project::Transition& t) { return t.duration; }), Frames(1)}},
    {"lengthening past the clips says what bounds it",
     [](auto& f) {
       EXPECT_TRUE(f.context.SelectTransition(f.v1, f.transition));
       return Operation([](EditorContext& c) { return c.NudgeSelectedTransitionDuration(500); });
     },
     Refuses{std::u16string(project::commands::TransitionRefusalText(
         project::commands::TransitionRefusal::OutgoingClipTooShort))}},
};

TEST(EditorPasteTest, PastesOfTheEditorsClipboards) {
  project::testing::CheckEdits(kPastes);
}

TEST(EditorPasteTest, TheDefaultTransitionTakesTheSelectedOnesLengthInFrames) {
  struct Case {
    std::int64_t duration;
    std::int32_t frames;
  };
  const Case cases[] = {{Frames(25) / 2, 13}, {Frames(12), 12}, {0, 1}, {Frames(1) / 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    PasteFixture f;
    EXPECT_FALSE(f.context.SetDefaultTransitionFromSelection());
    EXPECT_EQ(f.context.Status(), u"Select a transition first");
    f.SetTransition(c.duration, TransitionAlignment::Centered);
    ASSERT_TRUE(f.context.SelectTransition(f.v1, f.transition));
    EXPECT_TRUE(f.context.SetDefaultTransitionFromSelection());
    EXPECT_EQ(f.context.DefaultTransitionFrames(), c.frames);
    EXPECT_EQ(f.context.DefaultTransitionType(), 1);
    EXPECT_EQ(f.context.Status(), u"Default transition is now " + DissolveName());
    EXPECT_EQ(f.context.History().Count(), 0u);
  }
}

TEST(EditorPasteTest, OwnershipMarksAndPlacementErrors) {
  PasteFixture f;
  const std::uint64_t revision = f.context.ClipboardRevision();
  f.Copy({f.out});
  EXPECT_EQ(f.context.ClipboardRevision(), revision + 1);
  EXPECT_TRUE(f.context.ClipboardHoldsOwnClips());
  ++f.clipboardCounter;
  EXPECT_FALSE(f.context.ClipboardHoldsOwnClips());

  EXPECT_EQ(f.context.TransitionPlacementError(987654, 0, Frames(200), 1, Frames(10),
                                               TransitionAlignment::Centered, u"fallback"),
            u"fallback");
  EXPECT_EQ(f.context.TransitionPlacementError(f.sequenceId, 0, Frames(200), 1, Frames(10),
                                               TransitionAlignment::Centered, u"fallback"),
            u"fallback")
      << "it fits";
  EXPECT_EQ(f.context.TransitionPlacementError(f.sequenceId, 0, Frames(100), 1, Frames(10),
                                               TransitionAlignment::Centered, u"fallback"),
            project::commands::TransitionRefusalText(
                project::commands::TransitionRefusal::OccupiedEditPoint));
}

TEST(EditorPasteTest, RecentListsKeepSixMostRecentFirst) {
  PasteFixture f;
  f.context.RememberRecentEffect(3);
  const std::uint64_t revision = f.context.RecentEffectsRevision();
  f.context.RememberRecentEffect(3);
  EXPECT_EQ(f.context.RecentEffectsRevision(), revision) << "already first";
  for (std::int32_t type = 4; type <= 9; ++type)
    f.context.RememberRecentEffect(type);
  EXPECT_EQ(f.context.RecentEffects(), (std::vector<std::int32_t>{9, 8, 7, 6, 5, 4}));
  f.context.RememberRecentEffect(6);
  EXPECT_EQ(f.context.RecentEffects(), (std::vector<std::int32_t>{6, 9, 8, 7, 5, 4}));

  const auto looks = static_cast<std::int32_t>(project::LookPresets().size());
  ASSERT_GT(looks, 1);
  f.context.RememberRecentLook(-1);
  f.context.RememberRecentLook(looks);
  EXPECT_TRUE(f.context.RecentLooks().empty());
  EXPECT_EQ(f.context.RecentLooksRevision(), 0u);
  f.context.RememberRecentLook(looks - 1);
  f.context.RememberRecentLook(0);
  EXPECT_EQ(f.context.RecentLooks(), (std::vector<std::int32_t>{0, looks - 1}));
  EXPECT_EQ(f.context.RecentLooksRevision(), 2u);
}

}  // namespace
}  // namespace rhv::app
