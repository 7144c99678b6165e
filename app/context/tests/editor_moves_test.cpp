#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "app/context/tests/editor_test_helpers.h"
#include "catalog/looks/look_presets.h"
#include "graphics/catalogs/graphic_sound_catalog.h"
#include "graphics/shipped/graphic_sound_files.h"
#include "project/clips/testing/clip_builders.h"
#include "project/testing/document_checks.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using project::ClipKind;

constexpr std::int32_t kCinemaBarsIn = 0;
constexpr std::int32_t kPunchIn = 0;

// A video clip on V1 and an audio clip on A1 of the active sequence.
struct MovesFixture {
  project::testing::SmallProject document;
  EditorContext context{nullptr};
  std::uint64_t audioClip = 0;

  MovesFixture() {
    project::Project& p = document.project;
    audioClip = AddSoundToSmallProject(document);
    p.SetModified(false);
    context.ReplaceProject(p);
  }
  std::size_t Effects() const {
    return context.Project()
        .FindSequence(document.sequenceId)
        ->FindClip(document.clipId)
        ->effects.size();
  }
};

using MoveCall =
    std::function<bool(EditorContext&, std::vector<std::uint64_t>, std::u16string_view)>;

TEST(EditorMovesTest, EachMoveKeysOneEffectOnThePictureAndUndoTakesItBack) {
  const std::pair<const char*, MoveCall> moves[] = {
      {"aperture",
       [](EditorContext& c, auto ids, auto text) {
         return c.ApplyApertureMove(kCinemaBarsIn, std::move(ids), text);
       }},
      {"kinetic", [](EditorContext& c, auto ids,
                     auto text) { return c.ApplyKineticMove(kPunchIn, std::move(ids), text); }},
  };
  for (const auto& [name, apply] : moves) {
    SCOPED_TRACE(name);
    MovesFixture f;
    f.context.SetSelection({f.document.clipId, f.audioClip});
    const project::Project before = f.context.Project();
    ASSERT_TRUE(apply(f.context, {}, {})) << "the selection's picture clip takes it";
    EXPECT_EQ(f.Effects(), 1u);
    EXPECT_EQ(f.context.History().Count(), 1u);
    EXPECT_TRUE(f.context.Project()
                    .FindSequence(f.document.sequenceId)
                    ->FindClip(f.audioClip)
                    ->effects.empty());
    ASSERT_TRUE(f.context.Undo());
    project::testing::ExpectSameDocument(before, f.context.Project());

    struct Refusal {
      const char* name;
      std::function<void(MovesFixture&)> setUp;
      std::vector<std::uint64_t> clips;
      std::u16string_view given;
      std::u16string status;
    };
    const Refusal refusals[] = {
        {"nothing selected or given",
         [](MovesFixture& m) { m.context.SetSelection({}); },
         {},
         {},
         u"Select a picture clip first"},
        {"no sequence open",
         [](MovesFixture& m) { m.context.MutableProject().SetActiveSequenceId(0); },
         {f.document.clipId},
         {},
         u"Open a sequence first"},
        {"only a sound clip",
         {},
         {f.audioClip},
         {},
         u"Select a picture clip on an unlocked track first"},
        {"only a sound clip, in the caller's words",
         {},
         {f.audioClip},
         u"No picture here",
         u"No picture here"},
        {"a picture on a locked track",
         [](MovesFixture& m) {
           SetTrackLockedInContext(m.context, m.document.sequenceId, m.document.videoTrackId);
         },
         {f.document.clipId},
         {},
         u"Select a picture clip on an unlocked track first"},
    };
    for (const Refusal& r : refusals) {
      SCOPED_TRACE(r.name);
      MovesFixture m;
      if (r.setUp) r.setUp(m);
      EXPECT_FALSE(apply(m.context, r.clips, r.given));
      EXPECT_EQ(m.context.Status(), r.status);
      EXPECT_EQ(m.context.History().Count(), 0u);
    }
  }
}

TEST(EditorMovesTest, AKineticMoveWithoutItsSoundSaysWhyAndStillApplies) {
  MovesFixture f;
  f.context.SetMoveSound("no_such_sound");
  ASSERT_TRUE(f.context.ApplyKineticMove(kPunchIn, {f.document.clipId}));
  EXPECT_EQ(f.Effects(), 1u);
  EXPECT_EQ(f.context.Status(),
            u"Move sound no_such_sound is not in this build, so the move was applied without it. "
            u"Choose another sound in the Moves header.");
  // Nothing went under the clip.
  EXPECT_EQ(
      (*f.context.Project().FindSequence(f.document.sequenceId)->FindTrack(f.document.audioTrackId))
          ->clips->size(),
      1u);

  // A refusal after the warning replaces it.
  EXPECT_FALSE(f.context.ApplyKineticMove(kPunchIn, {f.audioClip}));
  EXPECT_EQ(f.context.Status(), u"Select a picture clip on an unlocked track first");

  // A sound of the catalogue: applied with it when its file is installed, else without it and
  // with the reinstall sentence.
  ASSERT_FALSE(project::GraphicSounds().empty());
  const project::GraphicSoundInfo& sound = project::GraphicSounds().front();
  MovesFixture g;
  g.context.SetMoveSound(sound.id);
  g.context.SetStatus(u"before");
  ASSERT_TRUE(g.context.ApplyKineticMove(kPunchIn, {g.document.clipId}));
  if (project::CheckGraphicSound(sound.label, sound).installed) {
    EXPECT_EQ(g.context.Status(), u"before");
  } else {
    EXPECT_EQ(g.context.Status(),
              u"The move sound " + sound.label +
                  u" is not installed, so the move was applied without it. Reinstall the "
                  u"application to restore its sounds.");
  }
}

TEST(EditorMovesTest, TheRecentLookGoesOnTheSelectionAndStaysFirst) {
  const std::vector<project::LookPreset>& presets = project::LookPresets();
  ASSERT_GE(presets.size(), 2u);
  MovesFixture f;
  f.context.RememberRecentLook(1);
  f.context.RememberRecentLook(0);
  const std::uint64_t revision = f.context.RecentLooksRevision();

  // The picture on a locked track: passed over, so nothing changes and the list stays.
  f.context.SetSelection({f.document.clipId});
  SetTrackLockedInContext(f.context, f.document.sequenceId, f.document.videoTrackId);
  EXPECT_FALSE(f.context.ApplyRecentLook());
  EXPECT_EQ(f.context.History().Count(), 0u);
  EXPECT_EQ(f.context.RecentLooks(), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(f.context.RecentLooksRevision(), revision);
  SetTrackLockedInContext(f.context, f.document.sequenceId, f.document.videoTrackId, false);

  ASSERT_TRUE(f.context.ApplyRecentLook());
  EXPECT_EQ(f.context.Status(), u"Applied look " + std::u16string(presets[0].name));
  EXPECT_EQ(f.context.RecentLooks(), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(f.context.RecentLooksRevision(), revision) << "already first: the list stays";
  EXPECT_EQ(f.context.History().Count(), 1u);
  ASSERT_TRUE(f.context.Undo());
  EXPECT_EQ(f.context.History().Position(), 0u);

  // A look the catalogue does not hold never enters the list.
  f.context.RememberRecentLook(static_cast<std::int32_t>(presets.size()));
  EXPECT_EQ(f.context.RecentLooks(), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(f.context.RecentLooksRevision(), revision);
}

}  // namespace
}  // namespace rhv::app
