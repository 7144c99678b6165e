#include "project/commands/media_state/media_state_edits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "project/testing/document_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::SmallProject;

// a.mov: offline (file not found), 1920x1080 probed, identity 7/8, 48 kHz stereo.
struct StateProject : SmallProject {
  StateProject() {
    MediaItem& item = *project.MutableMedia(mediaId);
    item.offline = true;
    item.offlineReason = kOfflineFileNotFound;
    item.width = 1920;
    item.height = 1080;
    item.identityHigh = 7;
    item.identityLow = 8;
    item.fileSize = 1000;
    item.sampleRate = 48000;
    item.channelCount = 2;
    project.SetModified(false);
  }
  const MediaItem& Item() const { return *project.FindMedia(mediaId); }
  MediaFileIdentity File() const { return {u"/footage/a.mov", 7, 8, 1000, 0, 0}; }
};

struct StateCase {
  const char* name;
  std::function<std::unique_ptr<crl::Command<Project>>(const StateProject&,
                                                       std::shared_ptr<MediaUpdateCounts>)>
      make;
  bool applied;
  MediaUpdateCounts counts;
  std::function<void(const StateProject&)> check = {};
};

void CheckUpdate(const StateCase& c) {
  SCOPED_TRACE(c.name);
  StateProject d;
  auto counts = std::make_shared<MediaUpdateCounts>(MediaUpdateCounts{-1, -1});
  auto command = c.make(d, counts);
  ASSERT_NE(command, nullptr);
  const Project before = d.project;
  EXPECT_EQ(command->Apply(d.project), c.applied);
  EXPECT_EQ(std::tuple(counts->changed, counts->cameOnline),
            std::tuple(c.counts.changed, c.counts.cameOnline));
  EXPECT_TRUE(d.project.IsValid());
  if (!c.applied) {
    EXPECT_TRUE(d.project.SharesDataWith(before)) << "a skipped update copies nothing";
  }
  if (c.check) c.check(d);
  EXPECT_FALSE(command->Revert(d.project)) << "these updates have no undo";
}

MediaGeometryUpdate Geometry(std::uint64_t id, crl::Rational aspect, std::int32_t rotation) {
  MediaGeometryUpdate update;
  update.mediaId = id;
  update.pixelAspect = aspect;
  update.rotationDegrees = rotation;
  update.width = 640;
  update.height = 480;
  return update;
}

TEST(MediaStateEditsTest, AvailabilityAndGeometry) {
  const StateCase cases[] = {
      {"an offline item comes back",
       [](const auto& d, auto counts) {
         return MakeMediaAvailabilityEdit({{d.mediaId, false, 0, d.File()}}, counts);
       },
       true,
       {1, 1},
       [](const auto& d) { EXPECT_FALSE(d.Item().offline); }},
      {"an item relinked since the check is left alone",
       [](const auto& d, auto counts) {
         MediaFileIdentity old = d.File();
         old.identityLow = 99;
         return MakeMediaAvailabilityEdit({{d.mediaId, false, 0, old}}, counts);
       },
       false,
       {0, 0}},
      {"offline again for the same reason",
       [](const auto& d, auto counts) {
         return MakeMediaAvailabilityEdit({{d.mediaId, true, 1, std::nullopt}}, counts);
       },
       false,
       {0, 0}},
      {"offline for another reason, and an item that is not there",
       [](const auto& d, auto counts) {
         return MakeMediaAvailabilityEdit(
             {{d.mediaId, true, 5, std::nullopt}, {9999, false, 0, {}}}, counts);
       },
       true,
       {1, 0},
       [](const auto& d) { EXPECT_EQ(d.Item().offlineReason, 5u); }},
      {"a rotation of -90 is stored as 270, an aspect of 0/0 as 1/1, a known size kept",
       [](const auto& d, auto counts) {
         return MakeMediaGeometryEdit({Geometry(d.mediaId, {0, 0}, -90)}, counts);
       },
       true,
       {1, 0},
       [](const auto& d) {
         const MediaItem& item = d.Item();
         EXPECT_EQ(std::tuple(item.rotationDegrees, item.pixelAspect.num, item.pixelAspect.den,
                              item.width, item.height, item.pixelAspectKnown),
                   std::tuple(270, 1, 1, 1920, 1080, true));
       }},
      {"geometry for a file that is not the item's any more",
       [](const auto& d, auto counts) {
         MediaGeometryUpdate update = Geometry(d.mediaId, {1, 1}, 0);
         update.expected = d.File();
         update.expected->path = u"/footage/old.mov";
         return MakeMediaGeometryEdit({update}, counts);
       },
       false,
       {0, 0}},
      {"no updates, counted for a caller",
       [](const auto&, auto counts) { return MakeMediaGeometryEdit({}, counts); },
       false,
       {0, 0}},
  };
  for (const StateCase& c : cases)
    CheckUpdate(c);
  EXPECT_EQ(MakeMediaAvailabilityEdit({}, nullptr), nullptr);
  EXPECT_EQ(MakeMediaGeometryEdit({}, nullptr), nullptr);
}

TEST(MediaStateEditsTest, Identity) {
  StateProject d;
  EXPECT_EQ(MakeMediaIdentityEdit({}), nullptr);
  MediaIdentityUpdate update{d.mediaId, 7, 9, 2000, 1, 2, d.Item().duration, 0, 0};
  auto command = MakeMediaIdentityEdit(update);
  ASSERT_TRUE(command->Apply(d.project));
  const MediaItem& item = d.Item();
  // A sample rate of 0 says nothing: the stored one stays, and the file is reachable again.
  EXPECT_EQ(std::tuple(item.identityLow, item.fileSize, item.sampleRate, item.channelCount,
                       item.offline, item.offlineReason),
            std::tuple(std::uint64_t{9}, std::uint64_t{2000}, 48000, 2, false, 0u));
  update.sampleRate = 48000;
  update.channelCount = 2;
  EXPECT_FALSE(MakeMediaIdentityEdit(update)->Apply(d.project)) << "the same identity again";
  EXPECT_FALSE(MakeMediaIdentityEdit({9999, 1, 1, 1, 1, 1, 1, 1, 1})->Apply(d.project));
}

TEST(MediaStateEditsTest, OptimizedMediaRevertsToWhatWasThere) {
  StateProject d;
  auto command = MakeOptimizedMediaEdit(d.mediaId, u"/cache/a.mov", OptimizedMediaState::Ready, -4,
                                        540, u"prores", u"");
  EXPECT_FALSE(command->Revert(d.project)) << "nothing remembered yet";
  ASSERT_TRUE(command->Apply(d.project));
  EXPECT_EQ(std::tuple(d.Item().optimizedPath, d.Item().optimizedState, d.Item().optimizedWidth,
                       d.Item().optimizedHeight),
            std::tuple(std::u16string(u"/cache/a.mov"), OptimizedMediaState::Ready, 0, 540));
  EXPECT_FALSE(command->AffectsPlayback());
  EXPECT_TRUE(command->Apply(d.project)) << "the same values still apply";
  ASSERT_TRUE(command->Revert(d.project));
  EXPECT_EQ(std::tuple(d.Item().optimizedPath, d.Item().optimizedState),
            std::tuple(std::u16string(), OptimizedMediaState::NotRequested));
  EXPECT_FALSE(MakeOptimizedMediaEdit(9999, u"", {}, 0, 0, u"", u"")->Apply(d.project));
}

TEST(MediaStateEditsTest, StabilizationRedrawsOnlyWhenTheAnalysisChanges) {
  StateProject d;
  EXPECT_EQ(MakeStabilizationEdit(0, 1, std::nullopt, u""), nullptr);
  auto queued = MakeStabilizationEdit(d.mediaId, 1, std::nullopt, u"");
  ASSERT_TRUE(queued->Apply(d.project));
  EXPECT_FALSE(queued->AffectsPlayback());
  auto analyzing = MakeStabilizationEdit(d.mediaId, 2, std::nullopt, u"working");
  ASSERT_TRUE(analyzing->Apply(d.project));
  EXPECT_FALSE(analyzing->AffectsPlayback()) << "only the state and the message moved";

  MediaStabilization analysis;
  analysis.frameRate = {25, 1};
  analysis.frameCount = 100;
  auto analyzed = MakeStabilizationEdit(d.mediaId, kStabilizationAnalysed, analysis, u"");
  ASSERT_TRUE(analyzed->Apply(d.project));
  EXPECT_TRUE(analyzed->AffectsPlayback());
  EXPECT_EQ(d.Item().stabilizationStatus, kStabilizationAnalysed);

  analysis.frameRate = {50, 2};  // the same rate written otherwise
  auto again = MakeStabilizationEdit(d.mediaId, kStabilizationAnalysed, analysis, u"");
  ASSERT_TRUE(again->Apply(d.project));
  EXPECT_FALSE(again->AffectsPlayback());

  ASSERT_TRUE(analyzed->Revert(d.project));
  EXPECT_EQ(std::tuple(d.Item().stabilizationStatus, d.Item().stabilization.has_value(),
                       d.Item().stabilizationMessage),
            std::tuple(2, false, std::u16string(u"working")));
  EXPECT_TRUE(analyzed->AffectsPlayback());
}

}  // namespace
}  // namespace rhv::project::commands
