#include "project/commands/clips/easy_sequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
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
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;

using Spans = std::vector<Span>;

// A storyboard: three cards on V1 (the fixture's unlinked clip over frames 0-100, then two
// linked to their sound on A1 over 100-150 and 150-200) and music on A2 over 0-1000. Media to
// drop: two three-second videos with sound, a photo and two ten-second songs. `empty` is a
// second storyboard with nothing on it.
struct Storyboard : TimelineProject {
  std::uint64_t card2 = Place(videoTrackId, ClipKind::Video, 100, 50);
  std::uint64_t card3 = Place(videoTrackId, ClipKind::Video, 150, 50);
  std::uint64_t musicTrack = AddTrack(TrackKind::Audio);
  std::uint64_t video = AddMedia(u"video", 1, 1, Frames(75));
  std::uint64_t video2 = AddMedia(u"video2", 1, 1, Frames(75));
  std::uint64_t photo = AddMedia(u"photo", 1, 0, 0);
  std::uint64_t song = AddMedia(u"song", 0, 1, Frames(250));
  std::uint64_t song2 = AddMedia(u"song2", 0, 1, Frames(250));
  std::uint64_t album = AddMedia(u"album", 0, 1, Frames(2000));
  std::uint64_t empty = 0;

  Storyboard() {
    Link(card2, Place(audioTrackId, ClipKind::Audio, 100, 50), 900);
    Link(card3, Place(audioTrackId, ClipKind::Audio, 150, 50), 901);
    Place(musicTrack, ClipKind::Audio, 0, 1000, album);
    project.MutableSequence(sequenceId)->Detach().kind = SequenceKind::Easy;
    empty =
        project.AddSequence(u"Empty", testing::kFps25, 1920, 1080, 48000, SequenceKind::Easy, 0)
            ->id;
    project.SetModified(false);
  }

  std::uint64_t AddMedia(std::u16string name, std::int32_t videoStreams, std::int32_t audioStreams,
                         std::int64_t duration) {
    MediaItem item;
    item.path = u"/drops/" + name;
    item.name = std::move(name);
    item.videoStreams = videoStreams;
    item.audioStreams = audioStreams;
    item.channelCount = audioStreams > 0 ? 2 : 0;
    item.stillImage = duration == 0;
    item.duration = duration == 0 ? Frames(125) : duration;
    const std::uint64_t id = project.AddMedia(item, 0).id;
    project.SetModified(false);
    return id;
  }
  void Link(std::uint64_t picture, std::uint64_t sound, std::uint64_t group) {
    for (const std::uint64_t id : {picture, sound})
      Modify(id, [group](Clip& clip) { clip.linkGroupId = group; });
    project.AdoptId(group);
    project.SetModified(false);
  }
  std::vector<Span> EmptySpans(TrackKind kind) const {
    std::vector<Span> spans;
    for (const Track& track : project.FindSequence(empty)->TracksOfKind(kind)) {
      for (const ClipHandle& clip : *track->clips)
        spans.push_back({clip->timelineStart, clip->timelineDuration});
    }
    return spans;
  }
};

const auto kStory = [](const auto& d) {
  return std::tuple{d.Spans(d.videoTrackId), d.Spans(d.audioTrackId)};
};
const auto kMusic = [](const auto& d) {
  return std::tuple{d.Spans(d.musicTrack), d.SpansAt(TrackKind::Audio, 2)};
};

const EditCase<Storyboard> kAdds[] = {
    {"two videos dropped between cards go in at the later card's start, in drop order, pushing "
     "it and its sound later",
     [](auto& d) {
       return AddToEasySequence(d.project, d.sequenceId, d.card2, d.card3, {d.video, d.video2},
                                d.sentence);
     },
     Applies{kStory,
             std::tuple{Spans{FrameSpan(0, 100), FrameSpan(100, 50), FrameSpan(150, 75),
                              FrameSpan(225, 75), FrameSpan(300, 50)},
                        Spans{FrameSpan(100, 50), FrameSpan(150, 75), FrameSpan(225, 75),
                              FrameSpan(300, 50)}}}},
    {"a left card deleted during the import: the right card still marks the gap",
     [](auto& d) {
       return AddToEasySequence(d.project, d.sequenceId, 999, d.card3, {d.video}, d.sentence);
     },
     Applies{[](const auto& d) { return d.Spans(d.videoTrackId); },
             Spans{FrameSpan(0, 100), FrameSpan(100, 50), FrameSpan(150, 75),
                   FrameSpan(225, 50)}}},
    {"a photo after the last card shows for five seconds and brings no sound track",
     [](auto& d) {
       return AddToEasySequence(d.project, d.sequenceId, d.card3, 0, {d.photo}, d.sentence);
     },
     Applies{[](const auto& d) {
               return std::tuple{d.Spans(d.videoTrackId).back(), d.Seq().TracksOfKind(TrackKind::Audio).size()};
             },
             std::tuple{FrameSpan(200, 125), std::size_t{2}}}},
    {"an empty storyboard takes the drop at its start, its sound on the empty audio track",
     [](auto& d) { return AddToEasySequence(d.project, d.empty, 0, 0, {d.video}, d.sentence); },
     Applies{[](const auto& d) {
               return std::tuple{d.EmptySpans(TrackKind::Video), d.EmptySpans(TrackKind::Audio)};
             },
             std::tuple{Spans{FrameSpan(0, 75)}, Spans{FrameSpan(0, 75)}}}},
    {"songs dropped on the storyboard are added as music after the music",
     [](auto& d) {
       return AddToEasySequence(d.project, d.sequenceId, d.card2, d.card3, {d.song, d.song2},
                                d.sentence);
     },
     Applies{kMusic, std::tuple{Spans{FrameSpan(0, 1000), FrameSpan(1000, 250),
                                      FrameSpan(1250, 250)},
                                Spans{}}}},
    {"a video given as music brings only its sound",
     [](auto& d) {
       return AddMusicToEasySequence(d.project, d.sequenceId, {d.video}, d.sentence);
     },
     Applies{[](const auto& d) { return std::tuple{kStory(d), kMusic(d)}; },
             std::tuple{std::tuple{Spans{FrameSpan(0, 100), FrameSpan(100, 50), FrameSpan(150, 50)},
                                   Spans{FrameSpan(100, 50), FrameSpan(150, 50)}},
                        std::tuple{Spans{FrameSpan(0, 1000), FrameSpan(1000, 75)}, Spans{}}}}},
    {"music goes on a new track when every usable audio track holds picture sound",
     [](auto& d) {
       d.SetTrack(d.musicTrack, [](Track::Data& t) { t.locked = true; });
       return AddMusicToEasySequence(d.project, d.sequenceId, {d.song2}, d.sentence);
     },
     Applies{kMusic, std::tuple{Spans{FrameSpan(0, 1000)}, Spans{FrameSpan(0, 250)}}}},
    {"a storyboard that is gone",
     [](auto& d) { return AddToEasySequence(d.project, 999, 0, 0, {d.video}, d.sentence); },
     Refuses{u"The Easy Sequence is no longer available."}},
    {"an ordinary sequence is not a storyboard",
     [](auto& d) {
       d.project.MutableSequence(d.sequenceId)->Detach().kind = SequenceKind::Timeline;
       d.project.SetModified(false);
       return AddMusicToEasySequence(d.project, d.sequenceId, {d.song}, d.sentence);
     },
     Refuses{u"The Easy Sequence is no longer available."}},
    {"nothing dropped",
     [](auto& d) { return AddToEasySequence(d.project, d.sequenceId, 0, 0, {}, d.sentence); },
     Refuses{u"The Easy Sequence is no longer available."}},
    {"a gap whose right card moved away from its left card",
     [](auto& d) {
       return AddToEasySequence(d.project, d.sequenceId, d.clipId, d.card3, {d.video}, d.sentence);
     },
     Refuses{u"The target gap changed before the import finished."}},
    {"a drop with no cards named on a storyboard that has cards",
     [](auto& d) {
       return AddToEasySequence(d.project, d.sequenceId, 0, 0, {d.video}, d.sentence);
     },
     Refuses{u"The Easy Sequence changed before the import finished."}},
    {"a photo and a song together",
     [](auto& d) {
       return AddToEasySequence(d.project, d.sequenceId, d.card3, 0, {d.photo, d.song},
                                d.sentence);
     },
     Refuses{u"Add picture clips and standalone music in separate operations."}},
    {"a locked picture track",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return AddToEasySequence(d.project, d.sequenceId, d.card3, 0, {d.video}, d.sentence);
     },
     Refuses{u"Unlock a picture track before adding this clip."}},
    {"media that is gone among the pictures",
     [](auto& d) {
       return AddToEasySequence(d.project, d.sequenceId, d.card3, 0, {d.video, 999}, d.sentence);
     },
     Refuses{u"That media cannot be added to the picture story."}},
    {"a picture with no length",
     [](auto& d) {
       const std::uint64_t blank = d.AddMedia(u"blank", 1, 0, Frames(1));
       d.project.MutableMedia(blank)->duration = 0;
       d.project.SetModified(false);
       return AddToEasySequence(d.project, d.sequenceId, d.card3, 0, {blank}, d.sentence);
     },
     Refuses{u"That media has no usable picture range."}},
    {"pictures too long to follow one another",
     [](auto& d) {
       const std::int64_t half = std::numeric_limits<std::int64_t>::max() / 2 + 1;
       const std::uint64_t first = d.AddMedia(u"long", 1, 0, half);
       const std::uint64_t second = d.AddMedia(u"longer", 1, 0, half);
       return AddToEasySequence(d.project, d.sequenceId, d.card3, 0, {first, second}, d.sentence);
     },
     Refuses{}},
    {"songs too long to follow one another",
     [](auto& d) {
       const std::int64_t half = std::numeric_limits<std::int64_t>::max() / 2 + 1;
       const std::uint64_t first = d.AddMedia(u"long", 0, 1, half);
       const std::uint64_t second = d.AddMedia(u"longer", 0, 1, half);
       return AddMusicToEasySequence(d.project, d.sequenceId, {first, second}, d.sentence);
     },
     Refuses{}},
    {"music without sound",
     [](auto& d) {
       return AddMusicToEasySequence(d.project, d.sequenceId, {d.song, d.photo}, d.sentence);
     },
     Refuses{u"Add Music needs media with an audio stream."}},
    {"music with no length",
     [](auto& d) {
       d.project.MutableMedia(d.song2)->duration = 0;
       d.project.SetModified(false);
       return AddMusicToEasySequence(d.project, d.sequenceId, {d.song2}, d.sentence);
     },
     Refuses{u"The selected media has no usable audio range."}},
};

TEST(EasySequenceTest, Adds) {
  CheckEdits(kAdds);
}

TEST(EasySequenceTest, LabelsAndAnErrorLeftAloneOnSuccess) {
  Storyboard d;
  std::u16string error = u"untouched";
  EXPECT_EQ(AddToEasySequence(d.project, d.sequenceId, d.card3, 0, {d.video}, error)->Label(),
            u"Add to Easy Sequence");
  EXPECT_EQ(AddMusicToEasySequence(d.project, d.sequenceId, {d.song}, error)->Label(),
            u"Add Music");
  EXPECT_EQ(AddToEasySequence(d.project, d.sequenceId, 0, d.card2, {d.song}, error)->Label(),
            u"Add Music");
  EXPECT_EQ(error, u"untouched");
}

}  // namespace
}  // namespace rhv::project::commands
