#include "project/commands/conform/sequence_conform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/time/rational.h"
#include "project/commands/edits.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::CheckEdits;
using testing::EditCase;
using testing::TimelineProject;

constexpr std::int64_t k24 = crl::kTicksPerSecond / 24;
constexpr std::int64_t k25 = crl::kTicksPerSecond / 25;

Marker At(std::uint64_t id, std::int64_t time) {
  Marker marker;
  marker.id = id;
  marker.time = time;
  return marker;
}

// At 24 fps on 1920x1080: picture P from frame 1 for two seconds, linked to sound L at the same
// place; picture Q at exactly 3 s; unlinked sound U at 3 s. Markers on P's start, in the gap
// before P, and in the gap between P and Q.
struct ConformProject : TimelineProject {
  std::uint64_t p = 0;
  std::uint64_t q = 0;
  std::uint64_t l = 0;
  std::uint64_t u = 0;

  ConformProject() {
    Sequence& sequence = *project.MutableSequence(sequenceId);
    sequence.Detach().settings.frameRate = {24, 1};
    sequence.MutableTrack(videoTrackId)->DetachClips().clear();
    sequence.MutableTrack(videoTrackId)->RebuildClipIndex();
    p = Add(videoTrackId, ClipKind::Video, k24, 2 * crl::kTicksPerSecond, 7);
    q = Add(videoTrackId, ClipKind::Video, 3 * crl::kTicksPerSecond, crl::kTicksPerSecond, 0);
    l = Add(audioTrackId, ClipKind::Audio, k24, 2 * crl::kTicksPerSecond, 7);
    u = Add(audioTrackId, ClipKind::Audio, 3 * crl::kTicksPerSecond, crl::kTicksPerSecond, 0);
    project.MutableSequence(sequenceId)->MutableMarkers() = {At(project.NextId(), k25 + 100),
                                                             At(project.NextId(), k24),
                                                             At(project.NextId(), crl::kTicksPerSecond * 5 / 2)};
    project.SetModified(false);
  }

  std::uint64_t Add(std::uint64_t track, ClipKind kind, std::int64_t start, std::int64_t length,
                    std::uint64_t link) {
    Clip clip;
    clip.id = project.NextId();
    clip.kind = kind;
    clip.sourceId = avMediaId;
    clip.sourceOut = length;
    clip.timelineStart = start;
    clip.linkGroupId = link;
    clip.UpdateTimelineDuration({24, 1});
    EXPECT_TRUE(project.MutableSequence(sequenceId)->MutableTrack(track)->InsertClip(clip));
    project.SetModified(false);
    return clip.id;
  }

  std::int64_t Start(std::uint64_t id) const { return FindClip(id)->timelineStart; }
  std::vector<std::int64_t> MarkerTimes() const {
    std::vector<std::int64_t> times;
    for (const Marker& m : *Seq()->markers)
      times.push_back(m.time);
    return times;
  }
};

std::unique_ptr<crl::Command<Project>> ChangeRate(std::uint64_t sequenceId, crl::Rational rate) {
  return std::make_unique<command_detail::ProjectEdit>(
      u"Change Sequence Settings",
      [sequenceId, rate](Project& project) {
        Sequence& sequence = *project.MutableSequence(sequenceId);
        sequence.Detach().settings.frameRate = rate;
        ConformToFrameRate(sequence);
        return command_detail::EditResult::Applied;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> ChangeSize(std::uint64_t sequenceId, std::int32_t width,
                                                  std::int32_t height) {
  return std::make_unique<command_detail::ProjectEdit>(
      u"Change Sequence Settings",
      [sequenceId, width, height](Project& project) {
        Sequence& sequence = *project.MutableSequence(sequenceId);
        RescaleForFrameSize(sequence, width, height);
        sequence.Detach().settings.width = width;
        sequence.Detach().settings.height = height;
        return command_detail::EditResult::Applied;
      },
      true);
}

const EditCase<ConformProject> kRates[] = {
    {"24 to 25 fps: starts floored to the new grid, linked sound follows its picture",
     [](auto& d) {
       return ChangeRate(d.sequenceId, {25, 1});
     },
     Applies{[](const auto& d) {
               return std::tuple{d.Start(d.p), d.Start(d.q), d.Start(d.l), d.Start(d.u)};
             },
             std::tuple{k25, 3 * crl::kTicksPerSecond, k25, 3 * crl::kTicksPerSecond}}},
    // A marker on a clip's start moves with it; one in a gap keeps its frame. All end on the
    // new grid, in order, and the two that meet on frame 1 no longer share it.
    {"markers follow their clips onto the new grid without meeting",
     [](auto& d) {
       return ChangeRate(d.sequenceId, {25, 1});
     },
     Applies{[](const auto& d) { return d.MarkerTimes(); },
             std::vector<std::int64_t>{k25, 2 * k25, 62 * k25}}},
    {"touching clips stay touching on the new grid",
     [](auto& d) {
       d.Add(d.videoTrackId, ClipKind::Video, 4 * crl::kTicksPerSecond + k24, crl::kTicksPerSecond / 2, 0);
       d.Add(d.videoTrackId, ClipKind::Video, 4 * crl::kTicksPerSecond + k24 + crl::kTicksPerSecond / 2, crl::kTicksPerSecond, 0);
       return ChangeRate(d.sequenceId, {30, 1});
     },
     Applies{[](const auto& d) {
               std::vector<std::int64_t> ends;
               for (const auto& clip : *d.TrackById(d.videoTrackId)->clips)
                 ends.push_back(clip->timelineStart);
               return ends;
             },
             std::vector<std::int64_t>{crl::kTicksPerSecond / 30, 3 * crl::kTicksPerSecond, 4 * crl::kTicksPerSecond + crl::kTicksPerSecond / 30,
                                       4 * crl::kTicksPerSecond + crl::kTicksPerSecond / 30 + crl::kTicksPerSecond / 2}}},
};

TEST(SequenceConformTest, FrameRate) {
  CheckEdits(kRates);
}

const EditCase<ConformProject> kSizes[] = {
    {"a centred clip and a title follow the frame; a moved clip keeps its anchor",
     [](auto& d) {
       d.Modify(d.p, [](Clip& c) { c.motion.Reset(1920, 1080); });
       d.Modify(d.q, [](Clip& c) {
         c.motion.Reset(1920, 1080);
         c.motion.positionX = Curve(100.0);
       });
       const std::uint64_t title = d.Add(d.videoTrackId, ClipKind::Title, 6 * crl::kTicksPerSecond, crl::kTicksPerSecond, 0);
       d.Modify(title, [](Clip& c) {
         c.title.fontSize = 90;
         c.title.boxX = 960;
       });
       return ChangeSize(d.sequenceId, 1280, 720);
     },
     Applies{
         [](const auto& d) {
           const Clip& p = *d.FindClip(d.p);
           const Clip& q = *d.FindClip(d.q);
           const Clip& t = d.LastClipOf(d.videoTrackId);
           return std::tuple{
               p.motion.positionX.constant, p.motion.anchorY.constant, q.motion.positionX.constant,
               q.motion.anchorX.constant,   t.title.fontSize,          t.title.boxX};
         },
         std::tuple{640.0, 360.0, 100.0 * (1280.0 / 1920), 960.0, 60.0, 640.0}}},
    {"a sequence without a stored size is not rescaled",
     [](auto& d) {
       d.project.MutableSequence(d.sequenceId)->Detach().settings.width = 0;
       d.Modify(d.p, [](Clip& c) { c.motion.positionX = Curve(500.0); });
       return ChangeSize(d.sequenceId, 1280, 720);
     },
     Applies{
         [](const auto& d) {
           return std::tuple{d.FindClip(d.p)->motion.positionX.constant, d.Seq()->settings.width};
         },
         std::tuple{500.0, 1280}}},
};

TEST(SequenceConformTest, FrameSize) {
  CheckEdits(kSizes);
}

}  // namespace
}  // namespace rhv::project::commands
