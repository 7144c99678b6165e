#include "app/diagnostics/media_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/json.h"
#include "platform/time/rational.h"

namespace rhv::app {
namespace {

using crl::platform::Json;

project::MediaItem Video(crl::Rational rate) {
  project::MediaItem item;
  item.videoStreams = 1;
  item.codec = u"h264";
  item.width = 1920;
  item.height = 1080;
  item.frameRate = rate;
  item.pixelFormat = u"yuv420p";
  item.videoBitDepth = 8;
  return item;
}

project::MediaItem Audio() {
  project::MediaItem item;
  item.audioStreams = 1;
  item.sampleRate = 48000;
  item.channelCount = 2;
  return item;
}

TEST(MediaFormatSummaryTest, DescribesEachKindOnOneLine) {
  struct Case {
    project::MediaItem item;
    const char16_t* summary;
  };
  project::MediaItem withSound = Video({25, 1});
  withSound.audioStreams = 1;
  withSound.sampleRate = 44100;
  withSound.channelCount = 6;
  project::MediaItem still;
  still.stillImage = true;
  still.codec = u"png";
  still.width = 640;
  still.height = 480;
  still.frameRate = {25, 1};
  project::MediaItem gif;
  gif.animatedImage = true;
  gif.codec = u"gif";
  gif.frameRate = {10, 1};
  project::MediaItem font;
  font.fontFamilies = {u"Inter", u"Inter Bold"};
  font.audioStreams = 1;
  project::MediaItem nothing;
  project::MediaItem unknownSize = Video({0, 1});
  unknownSize.width = 0;
  unknownSize.codec.clear();
  unknownSize.pixelFormat.clear();
  unknownSize.videoBitDepth = 0;
  project::MediaItem bareAudio;
  bareAudio.audioStreams = 1;
  const Case cases[] = {
      {Video({30000, 1001}), u"video h264 1920x1080 29.97 fps yuv420p 8-bit"},
      {Video({30000, 1000}), u"video h264 1920x1080 30 fps yuv420p 8-bit"},
      {Video({24000, 1001}), u"video h264 1920x1080 23.98 fps yuv420p 8-bit"},
      {Video({0, 0}), u"video h264 1920x1080 yuv420p 8-bit"},
      {withSound, u"video h264 1920x1080 25 fps yuv420p 8-bit, audio 44100 Hz 6 ch"},
      {Audio(), u"audio 48000 Hz 2 ch"},
      {still, u"image png 640x480"},
      {gif, u"animation gif 10 fps"},
      {font, u"font Inter Inter Bold"},
      {nothing, u"unknown"},
      {unknownSize, u"video"},
      {bareAudio, u"audio"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MediaFormatSummary(c.item), c.summary);
  }
}

TEST(MediaListingTest, AProjectWithoutMedia) {
  project::Project project;
  project.SetName(u"Trailer");
  project.SetPath(u"/home/me/Trailer.rhvproj");
  EXPECT_EQ(BuildMediaListing(project).Dump(),
            R"({"media":[],"project":{"mediaCount":0,"name":"Trailer",)"
            R"("path":"/home/me/Trailer.rhvproj"}})");
}

TEST(MediaListingTest, EveryItemHasItsEighteenKeys) {
  project::Project project;
  project::MediaItem clip = Video({30000, 1001});
  clip.id = 7;
  clip.name = u"Interview \u00E9";
  clip.path = u"/media/day 1/interview.mov";
  clip.audioStreams = 1;
  clip.sampleRate = 48000;
  clip.channelCount = 2;
  clip.duration = crl::kTicksPerSecond * 3 / 2;
  clip.fileSize = 5'000'000'000;
  project.AppendMediaAsRead(clip);
  project::MediaItem wav = Audio();
  wav.id = 8;
  wav.path = u"/media/voice.wav";
  wav.fileName = u"Voice (stored).wav";
  wav.frameRate = {24, 0};
  project.AppendMediaAsRead(wav);

  const Json listing = BuildMediaListing(project);
  EXPECT_EQ(listing.Member("project").Member("mediaCount").IntOr(-1), 2);
  const Json& media = listing.Member("media");
  ASSERT_EQ(media.Size(), 2u);
  const Json& first = media.Item(0);
  EXPECT_EQ(first.Size(), 18u);
  EXPECT_EQ(first.Member("id").Kind(), crl::platform::JsonKind::kInt);
  EXPECT_EQ(first.Member("id").IntOr(0), 7);
  EXPECT_EQ(first.Member("name").StringOr(""), "Interview \xC3\xA9");
  EXPECT_EQ(first.Member("file").StringOr(""), "interview.mov");
  EXPECT_EQ(first.Member("path").StringOr(""), "/media/day 1/interview.mov");
  EXPECT_EQ(first.Member("kind").StringOr(""), "video");
  EXPECT_EQ(first.Member("format").StringOr(""),
            "video h264 1920x1080 29.97 fps yuv420p 8-bit, audio 48000 Hz 2 ch");
  EXPECT_EQ(first.Member("codec").StringOr("?"), "h264");
  EXPECT_EQ(first.Member("pixelFormat").StringOr("?"), "yuv420p");
  EXPECT_EQ(first.Member("width").IntOr(0), 1920);
  EXPECT_EQ(first.Member("height").IntOr(0), 1080);
  EXPECT_DOUBLE_EQ(first.Member("frameRate").DoubleOr(0), 30000.0 / 1001.0);
  EXPECT_EQ(first.Member("sampleRate").IntOr(0), 48000);
  EXPECT_EQ(first.Member("channels").IntOr(0), 2);
  EXPECT_EQ(first.Member("videoStreams").IntOr(0), 1);
  EXPECT_EQ(first.Member("audioStreams").IntOr(0), 1);
  EXPECT_DOUBLE_EQ(first.Member("durationSeconds").DoubleOr(0), 1.5);
  EXPECT_EQ(first.Member("durationTicks").IntOr(0), crl::kTicksPerSecond * 3 / 2);
  EXPECT_EQ(first.Member("fileSize").Kind(), crl::platform::JsonKind::kUnsigned);
  EXPECT_EQ(first.Member("fileSize").UnsignedOr(0), 5'000'000'000u);

  const Json& second = media.Item(1);
  EXPECT_EQ(second.Member("file").StringOr(""), "Voice (stored).wav");
  EXPECT_EQ(second.Member("kind").StringOr(""), "audio");
  EXPECT_EQ(second.Member("format").StringOr(""), "audio 48000 Hz 2 ch");
  EXPECT_EQ(second.Member("frameRate").DoubleOr(-1), 0.0);
  EXPECT_EQ(second.Member("codec").StringOr("?"), "");
}

}  // namespace
}  // namespace rhv::app
