#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/context/editor_context.h"
#include "app/context/tests/editor_operation_session.h"
#include "catalog/effects/effect_types.h"
#include "catalog/looks/builtin_looks.h"
#include "catalog/looks/look_presets.h"
#include "media/video/video_frame.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::app {
namespace {

// Counts the events the catalogue state raises.
struct CatalogueFixture {
  EditorContext context{nullptr};
  std::int32_t lookPreview = 0;
  std::int32_t lookGallery = 0;
  std::int32_t graphicPreview = 0;
  std::vector<EditorContext::Subscription> subscriptions;
  std::int32_t looks = static_cast<std::int32_t>(project::LookPresets().size());

  CatalogueFixture() {
    subscriptions.push_back(
        context.Subscribe(EditorEvent::LookPreviewChanged, [this] { ++lookPreview; }));
    subscriptions.push_back(
        context.Subscribe(EditorEvent::LookGalleryChanged, [this] { ++lookGallery; }));
    subscriptions.push_back(
        context.Subscribe(EditorEvent::GraphicPreviewChanged, [this] { ++graphicPreview; }));
  }
};

TEST(EditorCatalogueTest, FavouritesAndRecentsChangeOnlyWhenTheyDiffer) {
  CatalogueFixture f;
  ASSERT_GT(f.looks, 3);
  EXPECT_FALSE(f.context.SetFavoriteLook(f.looks, true));
  EXPECT_FALSE(f.context.SetFavoriteLook(-1, true));
  EXPECT_EQ(f.context.CatalogueRevision(), 0u);

  EXPECT_TRUE(f.context.SetFavoriteEffect(12, true));
  EXPECT_TRUE(f.context.SetFavoriteEffect(12, true));
  EXPECT_EQ(f.context.FavoriteEffects(), std::vector<std::int32_t>{12});
  EXPECT_EQ(f.context.CatalogueRevision(), 1u);
  EXPECT_TRUE(f.context.SetFavoriteLook(2, true));
  EXPECT_TRUE(f.context.IsFavoriteLook(2));
  EXPECT_FALSE(f.context.SetFavoriteEffect(12, false));
  EXPECT_FALSE(f.context.IsFavoriteEffect(12));
  EXPECT_EQ(f.context.CatalogueRevision(), 3u);

  f.context.SetFavoriteLooks({1, f.looks, 3});
  EXPECT_EQ(f.context.FavoriteLooks(), (std::vector<std::int32_t>{1, 3}));
  f.context.SetFavoriteLooks({1, 3});
  EXPECT_EQ(f.context.CatalogueRevision(), 4u);

  f.context.SetRecentLooks({0, 1, 2, 3, 3, 2, 1});
  EXPECT_EQ(f.context.RecentLooks(), (std::vector<std::int32_t>{0, 1, 2, 3, 3, 2}));
  EXPECT_EQ(f.context.CatalogueRevision(), 5u);
  f.context.SetRecentEffects({9, 8, 7, 6, 5, 4, 3});
  EXPECT_EQ(f.context.RecentEffects(), (std::vector<std::int32_t>{9, 8, 7, 6, 5, 4}));
  const std::uint64_t recent = f.context.RecentEffectsRevision();
  f.context.SetRecentEffects({9, 8, 7, 6, 5, 4});
  EXPECT_EQ(f.context.RecentEffectsRevision(), recent);

  f.context.SetNextMoveSound("whoosh");
  EXPECT_EQ(f.context.NextMoveSound(), "whoosh");
}

TEST(EditorCatalogueTest, TheLooksGalleryForgetsWhatItWantedWhenHidden) {
  CatalogueFixture f;
  f.context.SetLooksGalleryWanted(true);
  f.context.SetWantedLookThumbnails({2, -1, 2, f.looks, 0});
  EXPECT_EQ(f.context.WantedLookThumbnails(), (std::vector<std::int32_t>{2, 0}));
  const std::uint64_t revision = f.context.LookPreviews().revision;
  f.context.SetWantedLookThumbnails({2, 0});
  EXPECT_EQ(f.context.LookPreviews().revision, revision);
  f.context.BeginLookPreviews(5);
  f.context.SetLookPreview(3);
  f.context.SetLookPreview(3);
  EXPECT_EQ(f.lookPreview, 1);

  f.context.SetLooksGalleryWanted(false);
  EXPECT_EQ(f.context.LookPreview(), -1);
  EXPECT_EQ(f.lookPreview, 2);
  EXPECT_TRUE(f.context.WantedLookThumbnails().empty());
  EXPECT_EQ(f.context.LookPreviews().requestId, 0u);
  EXPECT_EQ(f.context.LookPreviews().revision, revision + 1);

  f.lookGallery = 0;
  f.context.ResetLookGalleryJob();
  EXPECT_EQ(f.context.LookPreviews().state, 4);
  EXPECT_EQ(f.lookGallery, 1);
  f.context.ResetLookGalleryJob();
  EXPECT_EQ(f.lookGallery, 1) << "already idle";
}

TEST(EditorCatalogueTest, HoveredEntriesAreCheckedAndPreviewedWhenTheyDrawSomething) {
  struct Case {
    std::int32_t kind;
    std::int32_t index;
    CatalogueHoverEntry stored;
    bool previews;
  };
  const auto firstAudio = [] {
    for (std::int32_t t = 0; t <= 171; ++t) {
      if (project::IsAudioEffect(project::ToEffectType(static_cast<std::uint32_t>(t)))) return t;
    }
    return -1;
  }();
  ASSERT_GE(firstAudio, 0);
  const auto looks = static_cast<std::int32_t>(project::BuiltinLooks().size());
  const Case cases[] = {
      {1, 0, {1, 0}, true},    {1, 172, {0, -1}, false},
      {1, -1, {0, -1}, false}, {1, firstAudio, {1, firstAudio}, false},
      {1, 39, {1, 39}, false},  // the particle system
      {2, 0, {2, 0}, true},    {2, looks, {0, -1}, false},
      {7, 99, {7, 99}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << "/" << c.index);
    CatalogueFixture f;
    f.context.SetCatalogueHover(c.kind, c.index);
    EXPECT_EQ(f.context.CatalogueHover(), c.stored);
    EXPECT_EQ(f.lookPreview, c.stored == CatalogueHoverEntry{} ? 0 : 1);
    EXPECT_EQ(f.context.BuildHoverPreviewEffect().has_value(), c.previews);
  }
}

TEST(EditorCatalogueTest, GraphicsAndBackdropGalleriesFollowWantsAndHovers) {
  CatalogueFixture f;
  const std::uint64_t start = f.context.PackagePreviews().revision;
  f.context.SetGraphicsGalleryWanted(true);
  f.context.SetGraphicsHover(3, 77, true);
  f.context.SetGraphicsHover(3, 77, true);
  EXPECT_EQ(f.context.PackagePreviews().revision, start + 2);
  f.context.SetGraphicsGalleryWanted(false);
  EXPECT_EQ(f.context.GraphicsGallery().hoverIndex, -1);
  EXPECT_FALSE(f.context.GraphicsGallery().hoverFlag);
  EXPECT_EQ(f.context.PackagePreviews().revision, start + 3);

  // Backdrops start idle only once reset: a fresh gallery has state 0.
  f.context.ResetBackdropsGalleryJob();
  const std::uint64_t idle = f.context.BackdropPreviews().revision;
  f.context.ResetBackdropsGalleryJob();
  EXPECT_EQ(f.context.BackdropPreviews().revision, idle);
  f.context.BeginBackdropPreviews(9);
  f.context.ResetBackdropsGalleryJob();
  EXPECT_EQ(f.context.BackdropPreviews().requestId, 0u);
  EXPECT_EQ(f.context.BackdropPreviews().state, 4);
  f.context.SetBackdropsHover(1, 2, false);
  EXPECT_EQ(f.context.BackdropsGallery().hoverKey, 2u);
}

TEST(EditorCatalogueTest, TitleAnimationHoverBelongsToOneOwner) {
  CatalogueFixture f;
  const int first = 0;
  const int second = 0;
  project::TitleAnimation pop;
  pop.enabled = true;
  f.context.SetTitleAnimationHover(nullptr, std::nullopt);
  EXPECT_EQ(f.graphicPreview, 0);
  f.context.SetTitleAnimationHover(&first, pop);
  f.context.SetTitleAnimationHover(&first, pop);
  EXPECT_EQ(f.graphicPreview, 1) << "the same record again";
  f.context.SetTitleAnimationHover(&second, pop);
  EXPECT_EQ(f.graphicPreview, 2);
  pop.begin = 5;
  f.context.SetTitleAnimationHover(&second, pop);
  EXPECT_EQ(f.graphicPreview, 3);
  f.context.SetTitleAnimationHover(nullptr, std::nullopt);
  EXPECT_FALSE(f.context.TitleAnimationHover().has_value());
  EXPECT_EQ(f.graphicPreview, 4);
}

TEST(EditorCatalogueTest, ClearingTheGraphicPreviewAnnouncesOnlyAShownOne) {
  CatalogueFixture f;
  const int panel = 0;
  f.context.ClearGraphicPreview();
  EXPECT_EQ(f.graphicPreview, 0);
  project::TitleAnimation pop;
  pop.enabled = true;
  f.context.SetTitleAnimationHover(&panel, pop);
  f.context.ClearGraphicPreview();
  f.context.ClearGraphicPreview();
  EXPECT_EQ(f.graphicPreview, 2);
  EXPECT_FALSE(f.context.TitleAnimationHover().has_value());
  f.context.SetTitleAnimationHover(&panel, pop);
  EXPECT_EQ(f.graphicPreview, 3) << "the same panel's record shows again";
}

TEST(EditorCatalogueTest, TranscriptionQueries) {
  CatalogueFixture f;
  auto draft = std::make_shared<TranscriptionDraftOwner>();
  EXPECT_FALSE(f.context.HasTranscriptionDraftFor(draft));
  EXPECT_FALSE(f.context.HasTranscriptionDraftFor(nullptr));

  // Two sound clips of a file with sound; only the first is sent to recognition.
  project::testing::TimelineProject d;
  const std::uint64_t first = d.Place(d.audioTrackId, project::ClipKind::Audio, 0, 25);
  const std::uint64_t second = d.Place(d.audioTrackId, project::ClipKind::Audio, 50, 25);
  f.context.ReplaceProject(d.project);
  EXPECT_FALSE(f.context.IsClipBeingTranscribed(first)) << "no run";
  auto recognised = std::make_shared<std::size_t>(0);
  f.context.SetTranscriptionService(
      std::make_unique<testing::ScriptedRecognition>(true, recognised));
  ASSERT_EQ(f.context.StartTranscription({first}, {}, false).code, 0);
  EXPECT_EQ(*recognised, 1u);
  EXPECT_TRUE(f.context.IsClipBeingTranscribed(first));
  EXPECT_FALSE(f.context.IsClipBeingTranscribed(second));
  EXPECT_FALSE(f.context.IsClipBeingTranscribed(0));
}

}  // namespace
}  // namespace rhv::app
