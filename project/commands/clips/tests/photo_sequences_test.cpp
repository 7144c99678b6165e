#include "project/commands/clips/photo_sequences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::FrameSpan;
using testing::kFrame;
using testing::PlacedTransition;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;

using Spans = std::vector<Span>;
using Ids = std::vector<std::uint64_t>;

// The fixture's clip over frames 0-100 on V1, ten 4000x3000 photos, an offline photo, a sound
// file and a bin for new sequences.
struct PhotoSequencesPhotoProject : TimelineProject {
  Ids photos;
  std::uint64_t offlinePhoto = 0;
  std::uint64_t soundOnly = 0;
  std::uint64_t binId = 0;

  PhotoSequencesPhotoProject() {
    for (int i = 0; i < 10; ++i)
      photos.push_back(AddPhoto(u"photo " + std::u16string(1, static_cast<char16_t>(u'0' + i))));
    offlinePhoto = AddPhoto(u"missing", [](MediaItem& item) {
      item.offline = true;
      item.offlineReason = 1;
    });
    soundOnly = AddPhoto(u"song", [](MediaItem& item) {
      item.videoStreams = 0;
      item.audioStreams = 1;
      item.stillImage = false;
    });
    binId = project.AddBin(u"Timelapses", 0).id;
    project.SetModified(false);
  }

  template <typename Change = void (*)(MediaItem&)>
  std::uint64_t AddPhoto(
      std::u16string name, Change change = [](MediaItem&) {}) {
    MediaItem item;
    item.path = u"/photos/" + name + u".jpg";
    item.name = std::move(name);
    item.videoStreams = 1;
    item.stillImage = true;
    item.width = 4000;
    item.height = 3000;
    change(item);
    const std::uint64_t id = project.AddMedia(item, 0).id;
    project.SetModified(false);
    return id;
  }
  Ids FirstPhotos(std::size_t count) const { return Ids(photos.begin(), photos.begin() + count); }

  Ids Sources(std::uint64_t trackId) const {
    Ids sources;
    for (const ClipHandle& clip : *TrackById(trackId)->clips)
      sources.push_back(clip->sourceId);
    return sources;
  }
  // The sequence a nested clip at the position of V1 shows: its name, its length, whether it is
  // filed in the bin and whether it shows the ten photos in order.
  std::tuple<std::u16string, std::int64_t, bool, bool> NestedAt(std::size_t index) const {
    const Sequence* nested = project.FindSequence(ClipAt(videoTrackId, index).sourceId);
    if (nested == nullptr || ClipAt(videoTrackId, index).kind != ClipKind::Nested) return {};
    const Bin* bin = project.FindBin(binId);
    bool filed = false;
    for (const std::uint64_t id : bin->sequenceIds)
      filed = filed || id == (*nested)->id;
    Ids sources;
    for (const ClipHandle& clip : *(*nested)->videoTracks.front()->clips)
      sources.push_back(clip->sourceId);
    return {(*nested)->settings.name, nested->Duration(), filed, sources == photos};
  }
};

PhotoSequenceSettings Slides(std::int64_t photoDuration) {
  PhotoSequenceSettings settings;
  settings.photoDuration = photoDuration;
  return settings;
}

PhotoSequenceSettings Joined(std::int64_t photoDuration, std::int64_t transitionDuration) {
  PhotoSequenceSettings settings = Slides(photoDuration);
  settings.transitionsEnabled = true;
  settings.transitionType = 1;
  settings.transitionDuration = transitionDuration;
  return settings;
}

PhotoSequenceSettings Timelapse(std::u16string name, std::int64_t photoDuration,
                                std::uint64_t binId) {
  PhotoSequenceSettings settings = Slides(photoDuration);
  settings.name = std::move(name);
  settings.binId = binId;
  return settings;
}

constexpr auto kSlideshow = PhotoSequenceMode::Slideshow;
constexpr auto kTimelapse = PhotoSequenceMode::Timelapse;

const EditCase<PhotoSequencesPhotoProject> kPhotoSequences[] = {
    {"a slideshow inside a clip splits it and pushes its rest later by every photo's length",
     [](auto& d) {
       return CreatePhotoSequence(d.sequenceId, d.FirstPhotos(3), Frames(40) + kFrame / 2,
                                  kSlideshow, Slides(Frames(10)));
     },
     Applies{[](const auto& d) { return d.Spans(d.videoTrackId); },
             Spans{FrameSpan(0, 40), FrameSpan(40, 10), FrameSpan(50, 10), FrameSpan(60, 10),
                   FrameSpan(70, 60)}}},
    {"each photo shows its own file under its name, fitted inside the frame",
     [](auto& d) {
       return CreatePhotoSequence(d.sequenceId, d.FirstPhotos(2), Frames(100), kSlideshow,
                                  Slides(Frames(10)));
     },
     Applies{[](const auto& d) {
               const Clip& second = d.ClipAt(d.videoTrackId, 2);
               const bool sources =
                   d.Sources(d.videoTrackId) == Ids{d.mediaId, d.photos[0], d.photos[1]};
               return std::tuple{sources, second.name, second.motion.scale.constant,
                                 second.motion.anchorX.constant};
             },
             std::tuple{true, std::u16string(u"photo 1"), 36.0, 2000.0}}},
    {"a photo length of two and a half frames becomes two frames",
     [](auto& d) {
       return CreatePhotoSequence(d.sequenceId, d.FirstPhotos(2), Frames(100), kSlideshow,
                                  Slides(Frames(2) + kFrame / 2));
     },
     Applies{[](const auto& d) { return d.Spans(d.videoTrackId); },
             Spans{FrameSpan(0, 100), FrameSpan(100, 2), FrameSpan(102, 2)}}},
    {"transitions join the photos, not the photos to the clip before",
     [](auto& d) {
       return CreatePhotoSequence(d.sequenceId, d.FirstPhotos(3), Frames(100), kSlideshow,
                                  Joined(Frames(10), Frames(4) + kFrame / 2));
     },
     Applies{[](const auto& d) {
               std::vector<std::pair<std::int64_t, std::int64_t>> joins;
               for (const PlacedTransition& t : d.Transitions(d.videoTrackId))
                 joins.emplace_back(t.cut, t.duration);
               return joins;
             },
             std::vector<std::pair<std::int64_t, std::int64_t>>{{Frames(110), Frames(4)},
                                                                {Frames(120), Frames(4)}}}},
    {"a timelapse of ten photos is one nested sequence ten photos long, filed in its bin",
     [](auto& d) {
       return CreatePhotoSequence(d.sequenceId, d.photos, Frames(100), kTimelapse,
                                  Timelapse(u"  Sunset \t", Frames(3), d.binId));
     },
     Applies{[](const auto& d) { return std::tuple{d.Spans(d.videoTrackId), d.NestedAt(1)}; },
             std::tuple{Spans{FrameSpan(0, 100), FrameSpan(100, 30)},
                        std::tuple{std::u16string(u"Sunset"), Frames(30), true, true}}}},
    {"a timelapse inside a clip is inserted there as one clip",
     [](auto& d) {
       return CreatePhotoSequence(d.sequenceId, d.FirstPhotos(4), Frames(50), kTimelapse,
                                  Timelapse(u"Dusk", Frames(5), 0));
     },
     Applies{[](const auto& d) { return d.Spans(d.videoTrackId); },
             Spans{FrameSpan(0, 50), FrameSpan(50, 20), FrameSpan(70, 50)}}},
    {"no targeted video track",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.targeted = false; });
       return CreatePhotoSequence(d.sequenceId, d.FirstPhotos(2), 0, kSlideshow,
                                  Slides(Frames(10)));
     },
     Refuses{}},
    {"the targeted video track is locked",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return CreatePhotoSequence(d.sequenceId, d.FirstPhotos(2), 0, kTimelapse,
                                  Timelapse(u"Dusk", Frames(10), 0));
     },
     Refuses{}},
    {"an offline photo refuses the whole edit",
     [](auto& d) {
       return CreatePhotoSequence(d.sequenceId, {d.photos[0], d.offlinePhoto}, 0, kSlideshow,
                                  Slides(Frames(10)));
     },
     Refuses{}},
    {"a file without a picture",
     [](auto& d) {
       return CreatePhotoSequence(d.sequenceId, {d.photos[0], d.soundOnly}, 0, kSlideshow,
                                  Slides(Frames(10)));
     },
     Refuses{}},
    {"a photo that is not there",
     [](auto& d) {
       return CreatePhotoSequence(d.sequenceId, {d.photos[0], 999}, 0, kSlideshow,
                                  Slides(Frames(10)));
     },
     Refuses{}},
    {"a photo shorter than one frame",
     [](auto& d) {
       return CreatePhotoSequence(d.sequenceId, d.FirstPhotos(2), 0, kSlideshow,
                                  Slides(kFrame / 2));
     },
     Refuses{}},
    {"a transition longer than the photo once both are on whole frames",
     [](auto& d) {
       return CreatePhotoSequence(d.sequenceId, d.FirstPhotos(2), 0, kSlideshow,
                                  Joined(Frames(4) + kFrame / 2, Frames(5)));
     },
     Refuses{}},
    {"photos that would end past the last tick",
     [](auto& d) {
       return CreatePhotoSequence(d.sequenceId, d.FirstPhotos(2),
                                  std::numeric_limits<std::int64_t>::max() - Frames(15),
                                  kSlideshow, Slides(Frames(10)));
     },
     Refuses{}},
    {"more photos than fit in the tick range",
     [](auto& d) {
       return CreatePhotoSequence(d.sequenceId, d.FirstPhotos(3), 0, kSlideshow,
                                  Slides(std::numeric_limits<std::int64_t>::max() / 2));
     },
     Refuses{}},
};

TEST(PhotoSequenceTest, Edits) {
  CheckEdits(kPhotoSequences);
}

TEST(PhotoSequenceTest, UnusableRequestsMakeNoCommand) {
  const PhotoSequencesPhotoProject d;
  const Ids two = d.FirstPhotos(2);
  const struct {
    const char* name;
    std::uint64_t sequenceId;
    Ids photos;
    std::int64_t time;
    PhotoSequenceMode mode;
    PhotoSequenceSettings settings;
  } kCases[] = {
      {"no sequence", 0, two, 0, kSlideshow, Slides(Frames(10))},
      {"one photo", d.sequenceId, d.FirstPhotos(1), 0, kSlideshow, Slides(Frames(10))},
      {"a photo id of 0", d.sequenceId, {d.photos[0], 0}, 0, kSlideshow, Slides(Frames(10))},
      {"a photo twice",
       d.sequenceId,
       {d.photos[0], d.photos[0]},
       0,
       kSlideshow,
       Slides(Frames(10))},
      {"a negative time", d.sequenceId, two, -1, kSlideshow, Slides(Frames(10))},
      {"no photo length", d.sequenceId, two, 0, kSlideshow, Slides(0)},
      {"a constant-power sound transition", d.sequenceId, two, 0, kSlideshow,
       [] {
         PhotoSequenceSettings s = Joined(Frames(10), Frames(2));
         s.transitionType = 55;
         return s;
       }()},
      {"a linear sound fade", d.sequenceId, two, 0, kSlideshow,
       [] {
         PhotoSequenceSettings s = Joined(Frames(10), Frames(2));
         s.transitionType = 56;
         return s;
       }()},
      {"a transition without length", d.sequenceId, two, 0, kSlideshow, Joined(Frames(10), 0)},
      {"a timelapse with a blank name", d.sequenceId, two, 0, kTimelapse,
       Timelapse(u" \t ", Frames(10), 0)},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CreatePhotoSequence(c.sequenceId, c.photos, c.time, c.mode, c.settings), nullptr)
        << c.name;
  }
  EXPECT_EQ(CreatePhotoSequence(d.sequenceId, two, 0, kSlideshow, Slides(Frames(1)))->Label(),
            u"Add Slideshow");
  EXPECT_EQ(CreatePhotoSequence(d.sequenceId, two, 0, kTimelapse, Timelapse(u"T", 1, 0))->Label(),
            u"Create Timelapse");
}

TEST(PhotoSequenceTest, PreparedOnASnapshotAndInstalledAsOneStep) {
  testing::WithHistory<PhotoSequencesPhotoProject> d;
  const Project live = d.project;
  PreparedPhotoSequence prepared =
      PreparePhotoSequence(d.project, d.sequenceId, d.FirstPhotos(3), Frames(40) + kFrame / 2,
                           kSlideshow, Slides(Frames(10) + 1));
  ASSERT_TRUE(prepared.valid);
  testing::ExpectSameDocument(live, d.project);
  EXPECT_EQ(prepared.start, Frames(40));
  EXPECT_EQ(prepared.duration, Frames(30));
  EXPECT_EQ(prepared.mediaIds, d.FirstPhotos(3));
  EXPECT_EQ(prepared.label, u"Add Slideshow");
  // The three photos and the part of the clip split off after them.
  EXPECT_EQ(prepared.clipIds.size(), 4u);
  const Sequence& after = *prepared.project.FindSequence(d.sequenceId);
  for (const std::uint64_t id : prepared.clipIds)
    EXPECT_NE(after.FindClip(id), nullptr);

  ASSERT_EQ(d.Execute(MakePreparedPhotoSequenceEdit(prepared)), crl::kCommandApplied);
  EXPECT_EQ(d.Spans(d.videoTrackId), (Spans{FrameSpan(0, 40), FrameSpan(40, 10), FrameSpan(50, 10),
                                            FrameSpan(60, 10), FrameSpan(70, 60)}));
  ASSERT_TRUE(d.Undo());
  testing::ExpectSameDocument(live, d.project);
  EXPECT_EQ(d.HistoryCount(), 1u);
}

TEST(PhotoSequenceTest, PreparationsThatCannotBeInstalled) {
  const PhotoSequencesPhotoProject d;
  EXPECT_FALSE(PreparePhotoSequence(d.project, d.sequenceId, d.FirstPhotos(2), 0, kSlideshow,
                                    Slides(kFrame / 2))
                   .valid);
  EXPECT_FALSE(
      PreparePhotoSequence(d.project, 999, d.FirstPhotos(2), 0, kSlideshow, Slides(Frames(10)))
          .valid);
  EXPECT_FALSE(PreparePhotoSequence(d.project, d.sequenceId, {d.photos[0], d.offlinePhoto}, 0,
                                    kSlideshow, Slides(Frames(10)))
                   .valid);

  const PreparedPhotoSequence good = PreparePhotoSequence(d.project, d.sequenceId, d.FirstPhotos(2),
                                                          0, kSlideshow, Slides(Frames(10)));
  ASSERT_TRUE(good.valid);
  EXPECT_NE(MakePreparedPhotoSequenceEdit(good), nullptr);
  PreparedPhotoSequence unlabelled = good;
  unlabelled.label.clear();
  PreparedPhotoSequence elsewhere = good;
  elsewhere.sequenceId = 999;
  PreparedPhotoSequence empty = good;
  empty.duration = 0;
  for (const PreparedPhotoSequence& bad : {unlabelled, elsewhere, empty})
    EXPECT_EQ(MakePreparedPhotoSequenceEdit(bad), nullptr);
}

}  // namespace
}  // namespace rhv::project::commands
