#include "project/file/media/media_encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "project/clips/sample_codec.h"
#include "project/file/media_paths.h"
#include "project/file/testing/file_checks.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using testing::ParseJson;
using testing::Set;

// A folder of the test's own with files made on demand; removed at the end.
class MediaFolder {
 public:
  explicit MediaFolder(const std::string& name)
      : root_(std::filesystem::path(::testing::TempDir()) / name) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~MediaFolder() { std::filesystem::remove_all(root_); }

  std::filesystem::path Make(const std::filesystem::path& relative) const {
    const std::filesystem::path file = root_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "media";
    return file;
  }
  std::u16string Text(const std::filesystem::path& relative) const {
    return PathText(root_ / relative);
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

MediaItem BusyItem() {
  MediaItem item;
  item.id = 12;
  item.bundledSoundId = "whoosh";
  item.path = u"/nowhere/clips/shot.mov";
  item.name = u"Shot \u00e9";
  item.identityHigh = 1;
  item.identityLow = 2;
  item.fileSize = 3000;
  item.sourceWriteStamp = -4;
  item.audioEdit = MediaAudioEditOrigin{true, 5, 6, 7, 8, 9, 10, 1};
  item.duration = 254016000000;
  item.videoDuration = 254016000000;
  item.frameRate = {30000, 1001};
  item.width = 1920;
  item.height = 1080;
  item.videoStreams = 1;
  item.audioStreams = 2;
  item.sampleRate = 48000;
  item.channelCount = 2;
  item.codec = u"h264";
  item.codecProfile = 100;
  item.animatedImage = true;
  item.animatedImageLoopCount = 3;
  item.fontFamilies = {u"Urbanist", u"Inter"};
  item.color = ColorInfo{ColorMatrix::Bt709, ColorRange::Limited, ColorTransfer::Pq,
                         ColorPrimaries::Bt2020, 10};
  item.colorOverride.transfer = ColorTransfer::Hlg;
  item.pixelAspect = {4, 3};
  item.fieldOrder = FieldOrder::UpperFirst;
  item.alphaMode = AlphaMode::Premultiplied;
  item.rotationDegrees = 90;
  item.interpretation.frameRate = {25, 1};
  item.interpretation.rotation = InterpretRotation::Clockwise270;
  item.interpretation.audioStreamIndex = 1;
  item.metadata.title = u"Title";
  item.metadata.keywords = u"a, b";
  item.offline = true;
  item.offlineReason = kOfflineFileNotFound;
  item.labelColor = 3;
  item.posterFrame = 99;
  item.optimizedState = OptimizedMediaState::Failed;
  item.optimizedError = u"No space";
  item.beats = MediaBeats{{0, 10, 20}, 120, 0.5, 1};
  MediaTrackedTarget target;
  target.id = 4;
  target.name = u"Ball";
  target.frameRate = {25, 1};
  target.frameCount = 2;
  target.samples = std::make_shared<const std::vector<TrackedTargetSample>>(
      std::vector<TrackedTargetSample>{{0.5f, 0.25f, 1, 0}, {0.25f, 0.5f, 1, 1}});
  item.trackedTargets = {target};
  MediaStabilization stabilization;
  stabilization.frameRate = {25, 1};
  stabilization.frameCount = 1;
  stabilization.samples = std::make_shared<const std::vector<StabilizationSample>>(
      std::vector<StabilizationSample>{{1, 2, 0, 0, 1}});
  item.stabilization = stabilization;
  item.stabilizationStatus = kStabilizationAnalysed;
  item.sceneColors = MediaSceneColors{{{1, 2, 3, 4}, {255, 0, 9, 1}}, 100, 0};
  return item;
}

bool ReadItem(const Json& value, MediaItem* out, std::string* message) {
  Project project;
  return ReadMediaItem(value, out, &project, message);
}

Json WriteItem(const MediaItem& item) {
  return WriteMediaItem(item, u"");
}

TEST(MediaEncoding, BusyItemRoundTrips) {
  testing::ExpectRoundTrip(BusyItem(), WriteItem, ReadItem);
  MediaItem back;
  Project project;
  ASSERT_TRUE(ReadMediaItem(ParseJson(WriteItem(BusyItem()).Dump()), &back, &project));
  EXPECT_EQ(project->lastIssuedId, 12u);
  EXPECT_EQ(back.fileName, u"shot.mov");
  EXPECT_EQ(back.color, BusyItem().color);
  EXPECT_EQ(back.trackedTargets.size(), 1u);
  EXPECT_EQ(*back.trackedTargets[0].samples, *BusyItem().trackedTargets[0].samples);
  EXPECT_EQ(back.stabilizationStatus, kStabilizationAnalysed);
  EXPECT_TRUE(back.pixelAspectKnown);
  EXPECT_EQ(back.interpretation.rotation, InterpretRotation::Clockwise270);
}

// The busy item's object with members replaced or removed.
Json ItemWith(const testing::MemberChange& change) {
  return testing::ObjectWith(WriteItem(BusyItem()), change);
}

TEST(MediaEncoding, ReadsLenientValues) {
  struct Case {
    Json value;
    std::function<void(const MediaItem&)> check;
  };
  const Case cases[] = {
      {ItemWith(Set("animatedImageLoopCount", "70000")),
       [](const MediaItem& i) { EXPECT_EQ(i.animatedImageLoopCount, 65535); }},
      {ItemWith(Set("animatedImageLoopCount", "-5")),
       [](const MediaItem& i) { EXPECT_EQ(i.animatedImageLoopCount, -1); }},
      {ItemWith(Set("rotationDegrees", "-90")),
       [](const MediaItem& i) { EXPECT_EQ(i.rotationDegrees, 270); }},
      {ItemWith(Set("rotationDegrees", "450")),
       [](const MediaItem& i) { EXPECT_EQ(i.rotationDegrees, 90); }},
      {ItemWith(Set("colorMatrix", "\"smpte170m\"")),
       [](const MediaItem& i) {
         EXPECT_EQ(i.color.matrix, ColorMatrix::Bt601);
         EXPECT_EQ(WriteItem(i).Member("colorMatrix").StringOr(""), "bt601");
       }},
      {ItemWith(Set("colorOverrideMatrix", "\"xyz\"")),
       [](const MediaItem& i) { EXPECT_EQ(i.colorOverride.matrix, ColorMatrix::Auto); }},
      {ItemWith(Set("colorOverrideBitDepth", "0")),
       [](const MediaItem& i) { EXPECT_EQ(i.colorOverride.bitDepth, 1); }},
      {ItemWith(Set("colorOverrideBitDepth", "40")),
       [](const MediaItem& i) { EXPECT_EQ(i.colorOverride.bitDepth, 16); }},
      {ItemWith(Set("colorBitDepth", "0")),
       [](const MediaItem& i) { EXPECT_EQ(i.color.bitDepth, 8); }},
      {ItemWith(Set("colorBitDepth", "300")),
       [](const MediaItem& i) { EXPECT_EQ(i.color.bitDepth, 8); }},
      {ItemWith(Set("beats", R"({"ticks": [0, 10, 5, 20, -1]})")),
       [](const MediaItem& i) {
         EXPECT_EQ(i.beats->ticks, (std::vector<std::int64_t>{0, 10, 20}));
       }},
      {ItemWith(Set("stabilization", R"({"model": "perspective"})")),
       [](const MediaItem& i) {
         EXPECT_EQ(i.stabilizationStatus, kStabilizationReanalyse);
         EXPECT_FALSE(i.stabilization.has_value());
         EXPECT_EQ(i.stabilizationMessage,
                   u"Stabilized by a newer RHV. Analyzing it again on the timeline.");
       }},
      {ItemWith(Set("stabilization", R"({"samples": "!!"})")),
       [](const MediaItem& i) {
         EXPECT_EQ(
             i.stabilizationMessage,
             u"Its stabilization data could not be read. Analyzing it again on the timeline.");
       }},
      {ItemWith(Set("trackedTargets", R"([{"samples": "", "frameCount": 3}, 5])")),
       [](const MediaItem& i) { EXPECT_TRUE(i.trackedTargets.empty()); }},
      {ItemWith(Set("sceneColors", R"({"runs": [[300, -1, 5, 2], [1, 2, 3, 0], [1, 2]]})")),
       [](const MediaItem& i) {
         ASSERT_EQ(i.sceneColors->runs.size(), 1u);
         EXPECT_EQ(i.sceneColors->runs[0].red, 255);
         EXPECT_EQ(i.sceneColors->runs[0].green, 0);
       }},
      {ItemWith(Set("pixelAspect", R"({"num": -2, "den": 1})")),
       [](const MediaItem& i) {
         EXPECT_EQ(i.pixelAspect, (crl::Rational{1, 1}));
       }},
      {ItemWith(Set("pixelAspect", nullptr)),
       [](const MediaItem& i) { EXPECT_FALSE(i.pixelAspectKnown); }},
      {ItemWith(Set("fieldOrder", "\"Source\"")),
       [](const MediaItem& i) { EXPECT_EQ(i.fieldOrder, FieldOrder::Progressive); }},
      {ItemWith(Set("interpretation", "5")),
       [](const MediaItem& i) { EXPECT_EQ(i.interpretation.audioStreamIndex, -1); }},
      {ItemWith(Set("posterFrame", nullptr)),
       [](const MediaItem& i) { EXPECT_EQ(i.posterFrame, kNoPosterFrame); }},
      {ItemWith(Set("codecLevel", nullptr)),
       [](const MediaItem& i) { EXPECT_EQ(i.codecLevel, -99); }},
      {ItemWith([](Json::Object& o) {
         o.erase("stillImage");
         o.erase("animatedImage");
         o["path"] = "/nowhere/PHOTO.JPEG";
         o["duration"] = 0;
         o["frameRate"] = ParseJson(R"({"num": 0, "den": 1})");
       }),
       [](const MediaItem& i) {
         EXPECT_TRUE(i.stillImage);
         EXPECT_EQ(i.frameRate, (crl::Rational{25, 1}));
         EXPECT_EQ(i.duration, 10160640000);
       }},
      {ItemWith(Set("optimizedState", "\"ready\"")),
       [](const MediaItem& i) { EXPECT_EQ(i.optimizedState, OptimizedMediaState::Queued); }},
  };
  for (const Case& c : cases) {
    MediaItem item;
    Project project;
    std::string message;
    ASSERT_TRUE(ReadMediaItem(c.value, &item, &project, &message)) << message;
    c.check(item);
  }
}

TEST(MediaEncoding, RefusesInOrderAndChangesNothing) {
  struct Case {
    Json value;
    const char* message;
  };
  const Case cases[] = {
      {ParseJson("[]"), "Expected a media object."},
      {ItemWith(Set("id", nullptr)), "A media item has an invalid id."},
      {ItemWith(Set("id", "-1")), "A media item has a negative id, which is not an id."},
      {ItemWith(Set("id", "281474976710657")),
       "A media item has an id outside the range a project can hold."},
      {ItemWith(Set("frameRate", nullptr)), "Expected a rational object."},
      {ItemWith(Set("frameRate", R"({"den": 0})")), "A rational denominator is zero."},
      {ItemWith(Set("optimizedState", "\"done\"")),
       "A media item has an invalid optimized media state."},
      {ItemWith(Set("width", "-1")), "A media item contains invalid metadata."},
      {ItemWith(Set("optimizedHeight", "-3")), "A media item contains invalid metadata."},
  };
  for (const Case& c : cases) {
    MediaItem out = BusyItem();
    Project project;
    const std::uint64_t counter = project->lastIssuedId;
    std::string message;
    EXPECT_FALSE(ReadMediaItem(c.value, &out, &project, &message));
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(out.name, BusyItem().name);
    EXPECT_EQ(project->lastIssuedId, counter);
  }
}

TEST(MediaEncoding, FindsMovedMediaAndWritesRelativePaths) {
  MediaFolder folder("media_encoding_moved");
  folder.Make("before/film/media/a.mov");
  MediaItem item;
  item.id = 3;
  item.path = folder.Text("before/film/media/a.mov");
  const Json written = WriteMediaItem(item, folder.Text("before/film/film.rhvproj"));
  EXPECT_EQ(written.Member("relativePath").StringOr(""), "media/a.mov");
  EXPECT_EQ(written.Member("fileName").StringOr(""), "a.mov");
  // The whole project folder moves; the item is found through its relative path.
  std::filesystem::rename(folder.root() / "before", folder.root() / "after");
  Project project;
  project.SetPath(folder.Text("after/film/film.rhvproj"));
  MediaItem back;
  ASSERT_TRUE(ReadMediaItem(written, &back, &project));
  EXPECT_EQ(back.path, folder.Text("after/film/media/a.mov"));
  EXPECT_FALSE(back.offline);
  EXPECT_EQ(back.relativePath, u"media/a.mov");

  struct Case {
    const char* file;
    const char* project;
  };
  const Case cases[] = {
      {"p1/footage/b.wav", "p1/film.rhvproj"},
      {"p2/audio/b.wav", "p2/film/film.rhvproj"},
      {"p3/b.wav", "p3/film.rhvproj"},
  };
  for (const Case& c : cases) {
    folder.Make(c.file);
    MediaItem lost;
    lost.id = 4;
    lost.path = u"/gone/b.wav";
    lost.relativePath = u"gone/b.wav";
    Project p;
    p.SetPath(folder.Text(c.project));
    MediaItem found;
    ASSERT_TRUE(ReadMediaItem(WriteMediaItem(lost, u""), &found, &p)) << c.file;
    EXPECT_EQ(found.path, folder.Text(c.file)) << c.file;
    EXPECT_FALSE(found.offline) << c.file;
  }
  MediaItem lost;
  lost.id = 5;
  lost.path = u"/gone/none.wav";
  Project p;
  p.SetPath(folder.Text("p3/film.rhvproj"));
  MediaItem missing;
  ASSERT_TRUE(ReadMediaItem(WriteMediaItem(lost, u""), &missing, &p));
  EXPECT_TRUE(missing.offline);
  EXPECT_EQ(missing.offlineReason, kOfflineFileNotFound);
  EXPECT_EQ(missing.path, u"/gone/none.wav");
}

TEST(MediaEncoding, NamesAndTables) {
  EXPECT_TRUE(IsStillImagePath(u"/a/b.TiFf"));
  EXPECT_FALSE(IsStillImagePath(u"/a/b.gif"));
  EXPECT_EQ(FindEnumName(static_cast<FieldOrder>(9)), "source");
  EXPECT_EQ(ParseEnumName("ignore", AlphaMode::Straight), AlphaMode::Ignore);
  EXPECT_EQ(ParseEnumName("Ignore", AlphaMode::Straight), AlphaMode::Straight);
  EXPECT_EQ(OptimizedMediaStateName(static_cast<OptimizedMediaState>(7)), "notRequested");
  Json object = Json::MakeObject();
  WriteColorInfo(
      object, "colorOverride",
      ColorInfo{ColorMatrix::Auto, ColorRange::Auto, ColorTransfer::Auto, ColorPrimaries::Auto, 0});
  EXPECT_EQ(
      object.Dump(),
      R"({"colorOverrideBitDepth":8,"colorOverrideMatrix":"auto","colorOverridePrimaries":"auto",)"
      R"("colorOverrideRange":"auto","colorOverrideTransfer":"auto"})");
  Json interpretation = Json::MakeObject();
  MediaInterpretation odd;
  odd.fieldOrder = static_cast<FieldOrder>(9);
  odd.audioStreamIndex = 0;
  WriteMediaInterpretation(interpretation, odd);
  EXPECT_EQ(interpretation.Member("interpretation").Member("fieldOrder").StringOr(""), "source");
  EXPECT_EQ(interpretation.Member("interpretation").Size(), 7u);
}

}  // namespace
}  // namespace rhv::project
