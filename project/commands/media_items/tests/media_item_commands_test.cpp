#include "project/commands/media_items/media_item_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::Refuses;
using testing::TimelineProject;

MediaItem Online(std::u16string path, std::int64_t frames) {
  MediaItem item;
  item.path = std::move(path);
  item.duration = Frames(frames);
  item.videoStreams = 1;
  return item;
}

// The clip of a.mov on V1 (frames 0 to 100), and two audio clips of the interview's second
// sound stream on A1, the later one running to frame 300 of its source. Sound clips keep tick
// precision, so a cut-back one may last a single tick.
struct MediaProject : TimelineProject {
  std::uint64_t early = 0;
  std::uint64_t late = 0;

  MediaProject() {
    early = Place(audioTrackId, ClipKind::Audio, 0, 50);
    late = Place(audioTrackId, ClipKind::Audio, 100, 100, 0, 200);
    Modify(early, [](Clip& c) { c.streamIndex = 1; });
    Modify(late, [](Clip& c) { c.streamIndex = 1; });
  }

  const MediaItem& Media(std::uint64_t id) const { return *project.FindMedia(id); }
  std::vector<std::u16string> Paths() const {
    std::vector<std::u16string> paths;
    for (const auto& item : project.media())
      paths.push_back(item->path);
    return paths;
  }
};

using Paths = std::vector<std::u16string>;
const auto kPaths = [](const auto& d) { return d.Paths(); };

const EditCase<MediaProject> kImports[] = {
    {"items whose paths are new are added, the others passed over",
     [](auto&) {
       return AddMedia({Online(u"/footage/a.mov", 10), Online(u"/footage/b.mov", 10)}, 0);
     },
     Applies{kPaths, Paths{u"/footage/a.mov", u"/footage/interview.mov", u"/footage/b.mov"}}},
    {"every path already there", [](auto&) { return AddMedia({Online(u"/footage/a.mov", 10)}, 0); },
     Refuses{}},
    {"a bin that is not there",
     [](auto&) { return AddMedia({Online(u"/footage/b.mov", 10)}, 9999); }, Refuses{}},
};

TEST(MediaItemCommandsTest, Import) {
  CheckEdits(kImports);
}

// The source ranges of the picture clip and the later sound clip, and the clip lengths.
const auto kRanges = [](const auto& d) {
  const Clip& v = *d.FindClip(d.clipId);
  const Clip& a = *d.FindClip(d.late);
  return std::tuple{v.sourceOut, v.timelineDuration, a.sourceIn, a.sourceOut, a.timelineDuration};
};

const EditCase<MediaProject> kRelinks[] = {
    {"a shorter file cuts the clips back to its end",
     [](auto& d) { return RelinkMedia(d.avMediaId, Online(u"/footage/short.mov", 250)); },
     Applies{kRanges, std::tuple{Frames(100), Frames(100), Frames(200), Frames(250), Frames(50)}}},
    {"a file shorter than a clip's start keeps one tick of it",
     [](auto& d) { return RelinkMedia(d.avMediaId, Online(u"/footage/tiny.mov", 150)); },
     Applies{kRanges,
             std::tuple{Frames(100), Frames(100), Frames(200), Frames(200) + 1, std::int64_t{1}}}},
    {"an animated image gives the clips its cycle",
     [](auto& d) {
       MediaItem gif = Online(u"/footage/loop.gif", 12);
       gif.animatedImage = true;
       return RelinkMedia(d.mediaId, gif);
     },
     Applies{[](const auto& d) {
               const Clip& c = *d.FindClip(d.clipId);
               return std::tuple{c.animatedImage.cycleStart, c.animatedImage.cycleDuration,
                                 c.sourceOut};
             },
             std::tuple{std::int64_t{0}, Frames(12), Frames(100)}}},
    {"a path another item holds",
     [](auto& d) { return RelinkMedia(d.mediaId, Online(u"/footage/interview.mov", 10)); },
     Refuses{}},
    {"an item that is not there",
     [](auto&) { return RelinkMedia(9999, Online(u"/footage/c.mov", 10)); }, Refuses{}},
    {"several at once, one of them naming no item",
     [](auto& d) {
       return RelinkMediaArea(
           {{d.mediaId, Online(u"/footage/a2.mov", 50)}, {9999, Online(u"/footage/c.mov", 10)}},
           u"");
     },
     Applies{[](const auto& d) {
               return std::tuple{d.Paths(), d.FindClip(d.clipId)->sourceOut};
             },
             std::tuple{Paths{u"/footage/a2.mov", u"/footage/interview.mov"}, Frames(50)}}},
    {"several at once, none naming an item",
     [](auto&) {
       return RelinkMediaArea({{9999, Online(u"/footage/c.mov", 10)}}, u"");
     },
     Refuses{}},
};

TEST(MediaItemCommandsTest, Relink) {
  CheckEdits(kRelinks);
}

TEST(MediaItemCommandsTest, RelinkLabelsAndEmptyRequests) {
  MediaItem offline = Online(u"/x.mov", 1);
  offline.offline = true;
  EXPECT_EQ(RelinkMedia(0, Online(u"/x.mov", 1)), nullptr);
  EXPECT_EQ(RelinkMedia(3, offline), nullptr);
  EXPECT_EQ(RelinkMedia(3, MediaItem{}), nullptr);
  EXPECT_EQ(RelinkMedia(3, Online(u"/x.mov", 1))->Label(), u"Link Media");
  EXPECT_EQ(RelinkMediaArea({{0, Online(u"/x.mov", 1)}, {3, offline}}, u""), nullptr);
  const std::vector<MediaRelinkEntry> three = {
      {3, Online(u"/x.mov", 1)}, {4, Online(u"/y.mov", 1)}, {5, Online(u"/z.mov", 1)}};
  EXPECT_EQ(RelinkMediaArea(three, u"")->Label(), u"Link 3 Media Files");
  EXPECT_EQ(RelinkMediaArea({three[0]}, u"")->Label(), u"Link Media");
  EXPECT_EQ(RelinkMediaArea(three, u"Find Missing")->Label(), u"Find Missing");
}

const auto kName = [](const auto& d) { return d.Media(d.mediaId).name; };

MediaInterpretation Rate(std::int32_t num, std::int32_t den, std::int32_t stream = -1) {
  MediaInterpretation interpretation;
  interpretation.frameRate = {num, den};
  interpretation.audioStreamIndex = stream;
  return interpretation;
}

// The interview's interpreted rate and the stream of its two sound clips.
const auto kInterpretation = [](const auto& d) {
  const crl::Rational rate = d.Media(d.avMediaId).interpretation.frameRate;
  return std::tuple{rate.num, rate.den, d.FindClip(d.early)->streamIndex,
                    d.FindClip(d.late)->streamIndex};
};

const EditCase<MediaProject> kItemEdits[] = {
    {"a name is stored without the blanks around it",
     [](auto& d) { return RenameMedia(d.mediaId, u"  Take 2\t"); },
     Applies{kName, std::u16string(u"Take 2")}},
    {"the name it has", [](auto& d) { return RenameMedia(d.mediaId, u" a.mov "); }, Refuses{}},
    {"an item that is not there", [](auto&) { return RenameMedia(9999, u"x"); }, Refuses{}},
    {"a rate where none was set is a change",
     [](auto& d) { return InterpretFootage({d.avMediaId}, Rate(25, 1), {}); },
     Applies{kInterpretation, std::tuple{25, 1, 1, 1}}},
    {"a pixel aspect where none was set is a change",
     [](auto& d) {
       MediaInterpretation interpretation;
       interpretation.pixelAspect = {4, 3};
       return InterpretFootage({d.avMediaId}, interpretation, {});
     },
     Applies{[](const auto& d) { return d.Media(d.avMediaId).interpretation.pixelAspect.num; }, 4}},
    {"the same rate written otherwise",
     [](auto& d) {
       d.project.MutableMedia(d.avMediaId)->interpretation = Rate(25, 1);
       d.project.SetModified(false);
       return InterpretFootage({d.avMediaId}, Rate(50, 2), {});
     },
     ChangesNothing{}},
    {"unset again where it is unset",
     [](auto& d) { return InterpretFootage({d.avMediaId}, Rate(0, 0), {}); }, ChangesNothing{}},
    {"a stream choice goes to every sound clip of the item",
     [](auto& d) {
       return InterpretFootage({d.avMediaId, 9999}, Rate(0, 1, 0), {});
     },
     Applies{kInterpretation, std::tuple{0, 1, 0, 0}}},
    {"a colour override alone is a change",
     [](auto& d) {
       ColorInfo color;
       color.bitDepth = 10;
       return InterpretFootage({d.mediaId}, MediaInterpretation{}, color);
     },
     Applies{[](const auto& d) { return d.Media(d.mediaId).colorOverride.bitDepth; },
             std::uint8_t{10}}},
    {"only items that are not there",
     [](auto&) { return InterpretFootage({9999}, Rate(25, 1), {}); }, ChangesNothing{}},
};

TEST(MediaItemCommandsTest, RenameAndInterpret) {
  CheckEdits(kItemEdits);
  EXPECT_EQ(RenameMedia(3, u" \t\n"), nullptr);
  EXPECT_EQ(InterpretFootage({0, 0}, {}, {}), nullptr);
}

TEST(MediaItemCommandsTest, InterpretationsCompareRatiosButUnsetOnlyToUnset) {
  const std::tuple<crl::Rational, crl::Rational, bool> table[] = {
      {{25, 1}, {50, 2}, true},  {{0, 0}, {0, 1}, true},          {{0, 0}, {25, 1}, false},
      {{25, 0}, {25, 1}, false}, {{30000, 1001}, {30, 1}, false},
  };
  for (const auto& [a, b, same] : table) {
    MediaInterpretation x = Rate(a.num, a.den);
    MediaInterpretation y = Rate(b.num, b.den);
    EXPECT_EQ(SameInterpretation(x, y), same) << a.num << "/" << a.den << " " << b.num;
    x.frameRate = y.frameRate = {25, 1};
    x.pixelAspect = a;
    y.pixelAspect = b;
    EXPECT_EQ(SameInterpretation(x, y), same) << "pixel aspect " << a.num << "/" << a.den;
  }
}

MediaBeats Beats(std::vector<std::int64_t> ticks) {
  MediaBeats beats;
  beats.ticks = std::move(ticks);
  beats.bpm = 120.0;
  return beats;
}

MediaSceneColors Scene(std::uint8_t red) {
  MediaSceneColors colors;
  colors.runs = {{red, 0, 0, 4}};
  colors.sampleInterval = Frames(1);
  return colors;
}

const EditCase<MediaProject> kAnalyses[] = {
    {"beats are stored whole",
     [](auto& d) {
       return SetMediaBeats(d.avMediaId, Beats({0, Frames(12)}));
     },
     Applies{[](const auto& d) { return d.Media(d.avMediaId).beats.has_value(); }, true}},
    {"the same beats",
     [](auto& d) {
       d.project.MutableMedia(d.avMediaId)->beats = Beats({5});
       d.project.SetModified(false);
       return SetMediaBeats(d.avMediaId, Beats({5}));
     },
     ChangesNothing{}},
    {"beats for an item that is not there", [](auto&) { return SetMediaBeats(9999, Beats({})); },
     Refuses{}},
    {"scene colours are stored whole",
     [](auto& d) { return SetMediaSceneColors(d.mediaId, Scene(9)); },
     Applies{[](const auto& d) {
               const auto& colors = d.Media(d.mediaId).sceneColors;
               return colors ? colors->runs.at(0).red : std::uint8_t{0};
             },
             std::uint8_t{9}}},
    {"no scene colours where there are none",
     [](auto& d) { return SetMediaSceneColors(d.mediaId, std::nullopt); }, ChangesNothing{}},
    {"a label colour on both items",
     [](auto& d) {
       return SetMediaLabelColor({d.mediaId, d.avMediaId}, 4);
     },
     Applies{[](const auto& d) {
               return std::tuple{d.Media(d.mediaId).labelColor, d.Media(d.avMediaId).labelColor};
             },
             std::tuple{4, 4}}},
    {"the label colour they have",
     [](auto& d) {
       return SetMediaLabelColor({d.mediaId, d.avMediaId}, 0);
     },
     ChangesNothing{}},
    {"an item named twice",
     [](auto& d) {
       return SetMediaLabelColor({d.mediaId, d.mediaId}, 4);
     },
     Refuses{}},
    {"an item that is not there",
     [](auto& d) {
       return SetMediaLabelColor({d.mediaId, 9999}, 4);
     },
     Refuses{}},
    {"a poster frame past the end lands on the last tick",
     [](auto& d) { return SetMediaPosterFrame(d.mediaId, Frames(5000)); },
     Applies{[](const auto& d) { return d.Media(d.mediaId).posterFrame; }, Frames(1000) - 1}},
    {"a negative poster frame lands on 0",
     [](auto& d) { return SetMediaPosterFrame(d.mediaId, -5); },
     Applies{[](const auto& d) { return d.Media(d.mediaId).posterFrame; }, std::int64_t{0}}},
    {"clearing a poster frame that is not set",
     [](auto& d) { return SetMediaPosterFrame(d.mediaId, kNoPosterFrame); }, ChangesNothing{}},
    {"a poster frame of a sound-only item",
     [](auto& d) {
       d.project.MutableMedia(d.mediaId)->videoStreams = 0;
       d.project.SetModified(false);
       return SetMediaPosterFrame(d.mediaId, 0);
     },
     Refuses{}},
};

TEST(MediaItemCommandsTest, AnalysesLabelsAndPosterFrames) {
  CheckEdits(kAnalyses);
  EXPECT_EQ(SetMediaBeats(0, Beats({})), nullptr);
  EXPECT_EQ(SetMediaSceneColors(0, Scene(1)), nullptr);
  EXPECT_EQ(SetMediaLabelColor({}, 1), nullptr);
  EXPECT_EQ(SetMediaLabelColor({3}, 10), nullptr);
  EXPECT_EQ(SetMediaLabelColor({3}, -1), nullptr);
  EXPECT_EQ(SetMediaPosterFrame(3, kNoPosterFrame)->Label(), u"Clear Poster Frame");
  EXPECT_EQ(SetMediaPosterFrame(3, 0)->Label(), u"Set Poster Frame");
}

TEST(MediaItemCommandsTest, TrimWhitespace) {
  const std::tuple<std::u16string, std::u16string> table[] = {
      {u"  a b \t", u"a b"}, {u" \n\r\t ", u""}, {u"", u""}, {u"x", u"x"}};
  for (const auto& [text, trimmed] : table)
    EXPECT_EQ(TrimWhitespace(text), trimmed);
}

}  // namespace
}  // namespace rhv::project::commands
