#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "media/video/video_frame.h"

namespace rhv::app {
namespace {

std::vector<GalleryPreview> Previews(std::vector<std::int32_t> indexes) {
  std::vector<GalleryPreview> previews;
  for (const std::int32_t index : indexes) previews.push_back({index, nullptr});
  return previews;
}

std::vector<std::int32_t> Indexes(const GalleryPreviews& gallery) {
  std::vector<std::int32_t> indexes;
  for (const GalleryPreview& preview : gallery.previews) indexes.push_back(preview.index);
  return indexes;
}

struct GalleriesFixture {
  EditorContext context{nullptr};
  int lookEvents = 0;
  EditorContext::Subscription watch =
      context.Subscribe(EditorEvent::LookGalleryChanged, [this] { ++lookEvents; });
};

TEST(EditorGalleriesTest, BackdropAndPackageCompletionsEndInTheirState) {
  // Each case: the stored previews before ({1, 2}), what arrives, and the outcome.
  struct Case {
    const char* name;
    bool package;
    std::vector<std::int32_t> arrived;
    bool problem;
    std::u16string message;
    std::vector<std::int32_t> stored;
    std::int32_t state;
  };
  const std::vector<Case> cases = {
      {"backdrops arrive", false, {3}, false, u"", {3}, 2},
      {"backdrops with a problem", false, {3}, true, u"slow", {3}, 3},
      {"no backdrops, a problem and a message", false, {}, true, u"No device", {}, 5},
      {"no backdrops and no message keep the old", false, {}, false, u"", {1, 2}, 2},
      {"no backdrops, a problem, no message", false, {}, true, u"", {1, 2}, 5},
      {"packages arrive", true, {4}, false, u"", {4}, 2},
      {"no packages keep the old, problem shows them", true, {}, true, u"x", {1, 2}, 3},
      {"no packages and no problem", true, {}, false, u"", {1, 2}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GalleriesFixture f;
    GalleryPreviews& gallery = c.package ? f.context.PackagePreviews() : f.context.BackdropPreviews();
    auto begin = [&](std::uint64_t id) {
      c.package ? f.context.BeginPackagePreviews(id) : f.context.BeginBackdropPreviews(id);
    };
    auto complete = [&](std::uint64_t id, std::vector<GalleryPreview> previews,
                        std::optional<GalleryProblem> problem, std::u16string message) {
      if (c.package) {
        f.context.CompletePackagePreviews(id, std::move(previews), 9, std::move(problem),
                                          std::move(message));
      } else {
        f.context.CompleteBackdropPreviews(id, std::move(previews), 9, std::move(problem),
                                           std::move(message));
      }
    };
    begin(1);
    complete(1, Previews({1, 2}), std::nullopt, u"");
    begin(2);
    EXPECT_EQ(gallery.state, 1);
    const std::uint64_t revision = gallery.revision;
    complete(1, Previews({7}), std::nullopt, u"stale");  // the earlier request
    complete(0, Previews({7}), std::nullopt, u"none");
    EXPECT_EQ(gallery.revision, revision);
    EXPECT_EQ(Indexes(gallery), (std::vector<std::int32_t>{1, 2}));

    std::optional<GalleryProblem> problem;
    if (c.problem) problem = GalleryProblem{3, u"failed"};
    complete(2, Previews(c.arrived), problem, c.message);
    EXPECT_EQ(Indexes(gallery), c.stored);
    EXPECT_EQ(gallery.state, c.state);
    EXPECT_EQ(gallery.value, 9);
    EXPECT_EQ(gallery.message, c.message);
    EXPECT_EQ(gallery.problem.has_value(), c.problem);
    EXPECT_EQ(gallery.revision, revision + 1);
    EXPECT_EQ(f.lookEvents, 0);
  }
}

TEST(EditorGalleriesTest, StoppedRequestsAndRepeatedBeginsTakeNothing) {
  GalleriesFixture f;
  f.context.BeginPackagePreviews(5);
  const std::uint64_t revision = f.context.PackagePreviews().revision;
  f.context.BeginPackagePreviews(5);
  EXPECT_EQ(f.context.PackagePreviews().revision, revision) << "already requested";
  f.context.PackagePreviews().state = 4;
  f.context.CompletePackagePreviews(5, Previews({1}), 0, std::nullopt, u"");
  EXPECT_TRUE(f.context.PackagePreviews().previews.empty());
  EXPECT_EQ(f.context.PackagePreviews().state, 4);

  f.context.BackdropPreviews().problem = GalleryProblem{1, u"old"};
  f.context.BackdropPreviews().message = u"old";
  f.context.BeginBackdropPreviews(8);
  EXPECT_FALSE(f.context.BackdropPreviews().problem.has_value());
  EXPECT_EQ(f.context.BackdropPreviews().message, u"");
}

TEST(EditorGalleriesTest, LookPreviewsReplaceOrMergeAndAnnounce) {
  GalleriesFixture f;
  f.context.BeginLookPreviews(3);
  f.context.BeginLookPreviews(3);
  EXPECT_EQ(f.lookEvents, 1) << "the same request again";
  f.context.CompleteLookPreviews(2, Previews({1}), u"", true);
  EXPECT_EQ(f.lookEvents, 1) << "an older request is dropped without a word";
  EXPECT_TRUE(f.context.LookPreviews().previews.empty());

  f.context.CompleteLookPreviews(3, Previews({1, 2}), u"", true);
  EXPECT_EQ(f.context.LookPreviews().state, 2);
  f.context.CompleteLookPreviews(3, Previews({2, 5}), u"ignored", false);
  EXPECT_EQ(Indexes(f.context.LookPreviews()), (std::vector<std::int32_t>{1, 2, 5}));
  EXPECT_EQ(f.context.LookPreviews().message, u"");
  EXPECT_EQ(f.lookEvents, 3);

  f.context.CompleteLookPreviews(3, Previews({}), u"The GPU is busy", true);
  EXPECT_EQ(f.context.LookPreviews().state, 5);
  f.context.CompleteLookPreviews(3, Previews({4}), u"The GPU is busy", true);
  EXPECT_EQ(f.context.LookPreviews().state, 3);
}

TEST(EditorGalleriesTest, EffectPreviewsFollowTheirRequest) {
  GalleriesFixture f;
  f.context.ClearEffectPreviews();
  EXPECT_EQ(f.context.EffectPreviews().revision, 0U) << "nothing to clear";
  f.context.BeginEffectPreviews(4);
  f.context.CompleteEffectPreviews(3, Previews({1}));
  EXPECT_TRUE(f.context.EffectPreviews().previews.empty());
  f.context.CompleteEffectPreviews(4, Previews({1, 2}));
  EXPECT_EQ(f.context.EffectPreviews().revision, 1U);
  f.context.ClearEffectPreviews();
  EXPECT_EQ(f.context.EffectPreviews().requestId, 0U);
  EXPECT_TRUE(f.context.EffectPreviews().previews.empty());
  EXPECT_EQ(f.context.EffectPreviews().revision, 2U);
}

TEST(EditorGalleriesTest, TheCurrentEffectPreviewLastsWhileItsGalleryShowsIt) {
  GalleriesFixture f;
  const GalleryPreviews& gallery = f.context.EffectPreviews();
  const auto frame = [] { return std::make_shared<const media::VideoFrame>(); };
  f.context.BeginEffectPreviews(4);
  f.context.SetCurrentEffectPreview(4, {7, frame()});
  EXPECT_FALSE(gallery.current) << "the gallery is hidden";
  f.context.SetEffectsPreviewVisible(true);
  f.context.SetCurrentEffectPreview(3, {7, frame()});
  EXPECT_FALSE(gallery.current) << "an older request";

  std::shared_ptr<const media::VideoFrame> current = frame();
  const std::weak_ptr<const media::VideoFrame> watched = current;
  f.context.SetCurrentEffectPreview(4, {7, std::move(current)});
  ASSERT_TRUE(gallery.current);
  EXPECT_EQ(gallery.current->index, 7);
  const std::uint64_t revision = gallery.revision;
  f.context.SetEffectsPreviewVisible(false);
  EXPECT_FALSE(gallery.current) << "hiding with only the current preview rendered";
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(gallery.revision, revision + 1);

  f.context.SetEffectsPreviewVisible(true);
  f.context.SetCurrentEffectPreview(4, {2, frame()});
  f.context.ClearEffectPreviews();
  EXPECT_FALSE(gallery.current);
  EXPECT_EQ(gallery.requestId, 0U);
  f.context.SetCurrentEffectPreview(4, {2, frame()});
  EXPECT_FALSE(gallery.current) << "the cleared request takes nothing more";
}

}  // namespace
}  // namespace rhv::app
