#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "project/file/document/project_document.h"
#include "project/file/testing/file_checks.h"
#include "project/testing/document_checks.h"

namespace rhv::project {
namespace {

using testing::ParseJson;

// Ticks of one frame at 25 fps and of one second.
constexpr std::int64_t kFrame = 10160640000;
constexpr std::int64_t kSecond = 25 * kFrame;

// The curves every clip carries, all constant.
const std::string kCurves = R"("motion": {"positionX": {}, "positionY": {}, "scale": {"constant": 100},
    "scaleWidth": {"constant": 100}, "rotation": {}, "anchorX": {}, "anchorY": {}},
    "opacity": {"opacity": {"constant": 100}},
    "crop": {"left": {}, "top": {}, "right": {}, "bottom": {}},
    "audio": {"gainDb": {}, "pan": {}})";

// A clip of the media item 2, `frames` frames long in its source, stored with `stored` frames
// on the timeline at frame `start`.
std::string ClipText(int id, const char* kind, std::int64_t start, std::int64_t frames,
                     std::int64_t stored, const std::string& extra = "",
                     const char* rate = R"({"num": 1, "den": 1})") {
  return R"({"id": )" + std::to_string(id) + R"(, "kind": ")" + kind +
         R"(", "sourceId": 2, "sourceIn": 0, "sourceOut": )" + std::to_string(frames * kFrame) +
         R"(, "timelineStart": )" + std::to_string(start * kFrame) + R"(, "timelineDuration": )" +
         std::to_string(stored * kFrame) + R"(, "speed": {"rate": )" + rate +
         "}, " + kCurves +
         extra + "}";
}

// A document of the version with one 25 fps sequence (id 3) whose video track (4) and audio
// track (5) hold the clips given, and what else the sequence and the root carry.
std::string Document(int version, const std::string& videoClips, const std::string& audioClips,
                     const std::string& sequenceExtra = "", const std::string& rootExtra = "") {
  return R"({"version": )" + std::to_string(version) + R"(, "name": "Band",
    "media": [{"id": 2, "path": "/nonexistent/a.mov", "duration": )" +
         std::to_string(600 * kSecond) + R"(, "frameRate": {"num": 25, "den": 1}, "videoStreams": 1, "audioStreams": 1}],
    "sequences": [{"id": 3, "name": "Main", "frameRate": {"num": 25, "den": 1},
      "pixelAspect": {"num": 1, "den": 1},
      "videoTracks": [{"id": 4, "kind": "video", "clips": [)" +
         videoClips + R"(]}],
      "audioTracks": [{"id": 5, "kind": "audio", "clips": [)" +
         audioClips + "]}]" + sequenceExtra + R"(}],
    "bins": [{"id": 1, "name": "Project", "mediaIds": [2], "sequenceIds": [3],
      "childBinIds": []}])" +
         rootExtra + "}";
}

// A legacy title track with one title clip.
const std::string kTitleTracks = R"(, "titleTracks": [{"id": 6, "kind": "title", "clips": [)" +
                                 ClipText(20, "video", 0, 25, 25) + "]}]";

// A graphic package that still carries its own sounds: a cue, the sound parameter it plays and
// a graphic clip that plays it on an audio clip of its own.
const std::string kSoundDefinitions = R"(, "graphicDefinitions": [{"id": 30, "presetId": "lower",
    "presetVersion": 1, "sourceHash": ")" +
                                      std::string(64, 'a') +
                                      R"(", "name": "Lower third", "category": "Titles",
    "canvasWidth": 1920, "canvasHeight": 1080, "defaultDuration": 254016000000, "fonts": [],
    "sounds": [{"id": "whoosh", "name": "Whoosh", "soundId": "whoosh-1", "parameterId": "sfx",
      "eventTime": 0, "gainDb": 0}],
    "parameters": [{"id": "sfx", "label": "Sound", "group": "", "type": "sound",
      "defaultValue": {"type": "sound", "sound": "whoosh-1"}, "minimum": 0, "maximum": 1,
      "keyframable": false, "choices": []},
      {"id": "headline", "label": "Headline", "group": "", "type": "text",
      "defaultValue": {"type": "text", "text": "Hello"}, "minimum": 0, "maximum": 1,
      "keyframable": false, "choices": []}],
    "bindings": [], "nodes": []}])";
const std::string kGraphicClip =
    ClipText(40, "graphic", 0, 25, 25,
             R"(, "graphicAudioOnTrack": true, "graphic": {"definitionId": 30, "overrides": [
      {"parameterId": "sfx", "value": {"type": "sound", "sound": "whoosh-1"}},
      {"parameterId": "headline", "value": {"type": "text", "text": "Hi"}}]})");
const std::string kHostedSound = ClipText(41, "audio", 0, 25, 25, R"(, "graphicHostId": 40)");

struct Band {
  const char* name;
  std::string text;
  bool upgraded;
  bool graphicSoundRemoved;
  std::int32_t repaired;
};

// Every band of versions opens with the upgrades its version needs and says so.
TEST(DocumentVersions, EachVersionBandOpensWithItsUpgrades) {
  const std::string plain = ClipText(10, "video", 0, 25, 25);
  const Band bands[] = {
      // Version 1 folds its title tracks at the step from 5 and runs the step from 8, which
      // finds no sounds here; its clip with a negative rate is repaired whatever the version.
      {"version 1",
       Document(1, ClipText(10, "video", 0, 50, 25, "", R"({"num": -2, "den": 1})"), "",
                kTitleTracks),
       true, false, 1},
      {"version 5", Document(5, plain, "", kTitleTracks), true, false, 0},
      // From version 6 on, title tracks are read the same way but are no upgrade.
      {"version 6", Document(6, plain, "", kTitleTracks), false, false, 0},
      {"version 8", Document(8, kGraphicClip, kHostedSound, "", kSoundDefinitions), true, true, 0},
      {"version 9", Document(9, kGraphicClip, kHostedSound, "", kSoundDefinitions), false, false,
       0},
      {"version 12", Document(12, plain, ClipText(11, "audio", 0, 25, 25)), false, false, 0},
  };
  for (const Band& band : bands) {
    SCOPED_TRACE(band.name);
    Project project;
    ProjectDocumentReadInfo info;
    std::string message;
    ASSERT_TRUE(
        ReadProjectDocument(ParseJson(band.text), u"/x/Band.rhvproj", &project, &message, &info))
        << message;
    testing::ExpectConsistent(project);
    EXPECT_EQ(info.upgraded, band.upgraded);
    EXPECT_EQ(info.upgradeStep8Changed, band.graphicSoundRemoved);
    EXPECT_EQ(info.repairedClipCount, band.repaired);
    EXPECT_FALSE(project->modified);
    EXPECT_EQ(project->name, u"Band");
  }
}

TEST(DocumentVersions, TheUpgradeFromEightTakesTheSoundsOutOfGraphics) {
  for (const int version : {8, 9}) {
    Project project;
    std::string message;
    ASSERT_TRUE(ReadProjectDocument(
        ParseJson(Document(version, kGraphicClip, kHostedSound, "", kSoundDefinitions)), u"",
        &project, &message))
        << message;
    const GraphicDefinition& definition = project.graphicDefinitions().front();
    const Sequence& sequence = project.sequences().front();
    const Clip& graphic = *(*sequence->videoTracks[0]->clips)[0];
    if (version == 9) {
      // A newer document means its sounds.
      EXPECT_EQ(definition.sounds.size(), 1u);
      EXPECT_EQ(definition.parameters.size(), 2u);
      EXPECT_EQ(sequence->audioTracks[0]->clips->size(), 1u);
      EXPECT_TRUE(graphic.graphicAudioOnTrack);
      EXPECT_EQ(graphic.graphic.overrides.size(), 2u);
      continue;
    }
    EXPECT_TRUE(definition.sounds.empty());
    ASSERT_EQ(definition.parameters.size(), 1u);
    EXPECT_EQ(definition.parameters[0].id, "headline");
    EXPECT_TRUE(sequence->audioTracks[0]->clips->empty());
    EXPECT_FALSE(graphic.graphicAudioOnTrack);
    ASSERT_EQ(graphic.graphic.overrides.size(), 1u);
    EXPECT_EQ(graphic.graphic.overrides[0].parameterId, "headline");
  }
}

TEST(DocumentVersions, ANewerVersionIsRefusedBeforeAnythingIsRead) {
  Project project;
  const Project before = project;
  ProjectDocumentReadInfo info;
  std::string message;
  EXPECT_FALSE(
      ReadProjectDocument(ParseJson(Document(13, "", "")), u"", &project, &message, &info));
  EXPECT_EQ(message, "This project was saved by a newer version of RHV. Update RHV to open it.");
  EXPECT_TRUE(project.SharesDataWith(before));
}

TEST(DocumentVersions, ClipTimingsAreRepairedIntoADocumentThatOpens) {
  struct Case {
    const char* name;
    std::string video;
    std::int32_t repaired;
    std::int32_t trimmed;
    std::int32_t dropped;
    // The clips left on the video track: id, start frame and length in frames.
    std::vector<std::array<std::int64_t, 3>> clips;
    bool reversed = false;
  };
  const Case cases[] = {
      {"a negative rate",
       ClipText(10, "video", 0, 50, 25, "", R"({"num": -2, "den": 1})"),
       1,
       0,
       0,
       {{10, 0, 25}},
       true},
      {"a wrong length with room",
       ClipText(10, "video", 0, 50, 20) + "," + ClipText(11, "video", 60, 25, 25),
       1,
       0,
       0,
       {{10, 0, 50}, {11, 60, 25}}},
      // The correct length would overlap the next clip: the clip keeps its start and loses
      // its tail; the next clip does not move.
      {"a wrong length without room",
       ClipText(10, "video", 0, 50, 20) + "," + ClipText(11, "video", 30, 25, 25),
       1,
       1,
       0,
       {{10, 0, 30}, {11, 30, 25}}},
      // No room at all: keeping it in any length would overlap.
      {"a clip with no room",
       ClipText(10, "video", 0, 50, 20) + "," + ClipText(11, "video", 0, 25, 25),
       1,
       0,
       1,
       {{11, 0, 25}}},
      {"fades longer than the clip",
       ClipText(10, "video", 0, 25, 25, R"(, "fadeIn": 99999999999999, "fadeOut": 0)"),
       1,
       0,
       0,
       {{10, 0, 25}}},
      {"a clip as it should be", ClipText(10, "video", 0, 25, 25), 0, 0, 0, {{10, 0, 25}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project;
    ProjectDocumentReadInfo info;
    std::string message;
    ASSERT_TRUE(
        ReadProjectDocument(ParseJson(Document(12, c.video, "")), u"", &project, &message, &info))
        << message;
    testing::ExpectConsistent(project);
    EXPECT_EQ(info.repairedClipCount, c.repaired);
    EXPECT_EQ(info.unrepairedClipCount, c.trimmed);
    EXPECT_EQ(info.droppedClipCount, c.dropped);
    const ClipList& clips = *project.sequences().front()->videoTracks[0]->clips;
    ASSERT_EQ(clips.size(), c.clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
      EXPECT_EQ(clips[i]->id, static_cast<std::uint64_t>(c.clips[i][0]));
      EXPECT_EQ(clips[i]->timelineStart, c.clips[i][1] * kFrame);
      EXPECT_EQ(clips[i]->timelineDuration, c.clips[i][2] * kFrame);
      EXPECT_LE(clips[i]->fadeIn, clips[i]->timelineDuration);
    }
    if (c.reversed) {
      EXPECT_EQ(clips[0]->speed.rate, (crl::Rational{2, 1}));
      EXPECT_TRUE(clips[0]->speed.reverse);
    }
  }
}

// The counts and flags of the upgrades are handed back even when a later check refuses.
TEST(DocumentVersions, UpgradesAreReportedWhenTheGraphicCheckRefuses) {
  std::string graphic = kGraphicClip;
  graphic.replace(graphic.find("\"definitionId\": 30"), 18, "\"definitionId\": 31");
  Project project;
  ProjectDocumentReadInfo info;
  std::string message;
  EXPECT_FALSE(
      ReadProjectDocument(ParseJson(Document(8, graphic, kHostedSound, "", kSoundDefinitions)), u"",
                          &project, &message, &info));
  EXPECT_EQ(message, "A Graphic clip names a package snapshot this project does not carry.");
  EXPECT_TRUE(info.upgraded);
  EXPECT_TRUE(info.upgradeStep8Changed);
  EXPECT_EQ(info.version, 8);
}

}  // namespace
}  // namespace rhv::project
