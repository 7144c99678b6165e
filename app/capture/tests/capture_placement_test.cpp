#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "app/capture/capture_take.h"
#include "platform/text/text_conversion.h"
#include "project/commands/testing/edit_check.h"
#include "project/sequences/sequence.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using project::testing::Applies;
using project::testing::kSecond;
using project::testing::WithHistory;

// The small document after a take's three files were imported: a 1280 x 720 screen recording,
// a 1920 x 1080 camera recording and a microphone recording, ten seconds each.
struct TakeDocument : project::testing::SmallProject {
  std::vector<std::uint64_t> mediaIds;

  TakeDocument() {
    const auto add = [&](std::u16string path, bool video, std::int32_t width,
                         std::int32_t height) {
      project::MediaItem item;
      item.path = std::move(path);
      item.duration = 10 * kSecond;
      item.videoStreams = video ? 1 : 0;
      item.audioStreams = video ? 0 : 1;
      item.width = width;
      item.height = height;
      item.frameRate = {25, 1};
      item.sampleRate = video ? 0 : 48000;
      item.channelCount = video ? 0 : 2;
      mediaIds.push_back(project.AddMedia(std::move(item), 0).id);
    };
    add(u"/take/1 Screen.mp4", true, 1280, 720);
    add(u"/take/2 Camera.mp4", true, 1920, 1080);
    add(u"/take/3 Microphone.wav", false, 0, 0);
    add(u"/take/1 Screen part 2.mp4", true, 1280, 720);
    project.SetModified(false);
  }
};

CaptureSource RackSource(std::uint64_t id, CaptureSourceKind kind) {
  CaptureSource source;
  source.id = id;
  source.kind = static_cast<std::int32_t>(kind);
  return source;
}

// Screen, camera and microphone on new tracks, recorded into the active sequence at 10 s.
CapturePlacementPlan ThreeSourcePlan(const TakeDocument& document) {
  CapturePlacementPlan plan;
  plan.sequenceId = document.sequenceId;
  plan.startTicks = 10 * kSecond;
  plan.sources = {RackSource(1, CaptureSourceKind::Screen), RackSource(2, CaptureSourceKind::Camera),
                  RackSource(3, CaptureSourceKind::Microphone)};
  plan.files = {{1, u"/take/1 Screen.mp4", 0},
                {2, u"/take/2 Camera.mp4", 0},
                {3, u"/take/3 Microphone.wav", 0}};
  return plan;
}

// The active sequence as text: each track with its clips as file stem, start and source in (in
// milliseconds), the audio gain or the picture's centre and scale, and their link group
// numbered in order of appearance.
std::string Timeline(const project::Project& project) {
  const project::Sequence* sequence = project.FindSequence(project->activeSequenceId);
  if (sequence == nullptr) return "none";
  std::string text = crl::platform::NarrowText((*sequence)->settings.name) + ":";
  std::map<std::uint64_t, int> groups;
  for (const project::Track* track : sequence->Tracks()) {
    text += " " + crl::platform::NarrowText((*track)->name) + "[";
    for (const project::ClipHandle& clip : *(*track)->clips) {
      const project::MediaItem* media = project.FindMedia(clip->sourceId);
      std::string stem = media != nullptr ? crl::platform::NarrowText(media->path) : "?";
      stem = stem.substr(stem.find_last_of('/') + 1);
      text += stem.substr(0, stem.find(' ')) + "@" +
              std::to_string(clip->timelineStart * 1000 / kSecond) + "+" +
              std::to_string(clip->sourceIn * 1000 / kSecond);
      if (clip->kind == project::ClipKind::Audio) {
        text += " g" + std::to_string(std::lround(clip->audio.gainDb.constant));
      } else if (media != nullptr && media->path.starts_with(u"/take")) {
        text += " x" + std::to_string(std::lround(clip->motion.positionX.constant)) + "s" +
                std::to_string(std::lround(clip->motion.scale.constant));
      }
      if (clip->linkGroupId != 0) {
        text += " L" + std::to_string(groups.emplace(clip->linkGroupId, groups.size()).first->second);
      }
      text += ";";
    }
    text += "]";
  }
  return text;
}

using Session = WithHistory<TakeDocument>;

project::testing::CommandPointer Build(const Session& session, const CapturePlacementPlan& plan) {
  std::u16string error;
  auto command = BuildCapturePlacement(session.project, session.mediaIds, plan, error);
  EXPECT_TRUE(command != nullptr) << crl::platform::NarrowText(error);
  if (command != nullptr) EXPECT_EQ(command->Label(), u"Capture");
  return command;
}

TEST(CapturePlacementTest, TakesLandWhereTheyWereRecorded) {
  const auto timeline = [](const Session& session) { return Timeline(session.project); };
  const project::testing::EditCase<TakeDocument> cases[] = {
      {"every source on a new track of the active sequence, the first source on the highest",
       [](Session& s) { return Build(s, ThreeSourcePlan(s)); },
       Applies{timeline,
               std::string("Sequence 01: V1[a.mov@0+0;] V2[2@10000+0 x960s100 L0;] "
                           "V3[1@10000+0 x960s100 L0;] A1[] A2[3@10000+0 g0 L0;]")}},
      {"a file that began later starts later; one that began earlier loses its head",
       [](Session& s) {
         CapturePlacementPlan plan = ThreeSourcePlan(s);
         // Starts keep to the sequence's frames; the source range does not need to.
         plan.files[0].offsetTicks = 2 * project::testing::kFrame;
         plan.files[1].offsetTicks = -kSecond / 1000;
         plan.files[2].offsetTicks = -10 * kSecond;  // as long as the file: nothing left
         return Build(s, plan);
       },
       Applies{timeline, std::string("Sequence 01: V1[a.mov@0+0;] V2[2@10000+1 x960s100 L0;] "
                                     "V3[1@10080+0 x960s100 L0;] A1[]")}},
      {"into a new sequence, whose own first tracks go to the first sources",
       [](Session& s) {
         CapturePlacementPlan plan = ThreeSourcePlan(s);
         plan.newSequence = true;
         plan.destinationName = u"Take";
         plan.destinationSettings.width = 1280;
         plan.destinationSettings.height = 720;
         plan.startTicks = 0;
         return Build(s, plan);
       },
       Applies{timeline, std::string("Take: V1[2@0+0 x640s100 L0;] V2[1@0+0 x640s100 L0;] "
                                     "A1[3@0+0 g0 L0;]")}},
      {"an existing track, a gain and a box in the right half of the frame",
       [](Session& s) {
         CapturePlacementPlan plan = ThreeSourcePlan(s);
         plan.sources[0].layout.boxX = 0.5f;
         plan.sources[0].layout.boxWidth = 0.5f;
         plan.sources[2].toNewTrack = false;
         plan.sources[2].trackId = s.audioTrackId;
         plan.sources[2].gainDb = -6;
         plan.sources[1].enabled = false;
         return Build(s, plan);
       },
       Applies{timeline, std::string("Sequence 01: V1[a.mov@0+0;] V2[1@10000+0 x1440s75 L0;] "
                                     "A1[3@10000+0 g-6 L0;]")}},
      {"a source's file ends where its next file begins",
       [](Session& s) {
         CapturePlacementPlan plan = ThreeSourcePlan(s);
         plan.sources.resize(1);
         plan.files.resize(1);
         plan.files.push_back({1, u"/take/1 Screen part 2.mp4", 4 * kSecond});
         return Build(s, plan);
       },
       Applies{timeline, std::string("Sequence 01: V1[a.mov@0+0;] V2[1@10000+0 x960s100 L0;"
                                     "1@14000+0 x960s100 L0;] A1[]")}},
      {"one clip alone is linked to nothing",
       [](Session& s) {
         CapturePlacementPlan plan = ThreeSourcePlan(s);
         plan.sources.resize(1);
         return Build(s, plan);
       },
       Applies{timeline,
               std::string("Sequence 01: V1[a.mov@0+0;] V2[1@10000+0 x960s100;] A1[]")}},
  };
  project::testing::CheckEdits(cases);
}

TEST(CapturePlacementTest, ATakeThatCannotBePlacedSaysWhy) {
  struct Case {
    const char* name;
    void (*change)(CapturePlacementPlan&, std::vector<std::uint64_t>&);
    std::u16string error;
  };
  const Case cases[] = {
      {"no media", [](CapturePlacementPlan&, std::vector<std::uint64_t>& ids) { ids.clear(); },
       u"The take produced no media."},
      {"the sequence is gone",
       [](CapturePlacementPlan& plan, std::vector<std::uint64_t>&) { plan.sequenceId = 999; },
       u"The sequence the take was recording into is gone."},
      {"every file began a whole file before the take",
       [](CapturePlacementPlan& plan, std::vector<std::uint64_t>&) {
         for (CaptureTakeFile& file : plan.files) file.offsetTicks = -10 * kSecond;
       },
       u"The take produced nothing that could be placed."},
      {"no file was imported",
       [](CapturePlacementPlan& plan, std::vector<std::uint64_t>&) {
         for (CaptureTakeFile& file : plan.files) file.path += u".missing";
       },
       u"The take produced nothing that could be placed."},
      {"every source disabled",
       [](CapturePlacementPlan& plan, std::vector<std::uint64_t>&) {
         for (CaptureSource& source : plan.sources) source.enabled = false;
       },
       u"The take produced nothing that could be placed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TakeDocument document;
    CapturePlacementPlan plan = ThreeSourcePlan(document);
    std::vector<std::uint64_t> ids = document.mediaIds;
    c.change(plan, ids);
    std::u16string error;
    EXPECT_EQ(BuildCapturePlacement(document.project, ids, plan, error), nullptr);
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace rhv::app
