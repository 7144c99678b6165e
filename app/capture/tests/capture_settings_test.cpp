#include "app/capture/capture_settings.h"

#include <gtest/gtest.h>

#include "app/capture/capture_source.h"

namespace rhv::app {
namespace {

using crl::platform::Json;

TEST(CaptureSettingsTest, SourcesSurviveTheSettingsFile) {
  CaptureSettings settings;
  SavedCaptureSource source;
  source.kind = 5;
  source.deviceId = "speakers";
  source.name = u"Lautsprecher \u00fc";
  source.enabled = false;
  source.width = 1280;
  source.height = 720;
  source.bitrate = 8000000;
  source.captureCursor = false;
  source.gainDb = -3.5f;
  source.boxX = 0.25f;
  source.boxY = 0.5f;
  source.boxWidth = 0.5f;
  source.boxHeight = 0.25f;
  source.scaleMode = 3;
  settings.sources = {source, SavedCaptureSource{}};
  settings.newSequence = true;
  settings.rackSeeded = true;
  Json root = Json::MakeObject();
  WriteCaptureSettings(settings, root);
  const CaptureSettings read = ReadCaptureSettings(root);
  ASSERT_EQ(read.sources.size(), 2u);
  const SavedCaptureSource& back = read.sources[0];
  EXPECT_EQ(back.kind, 5);
  EXPECT_EQ(back.deviceId, "speakers");
  EXPECT_EQ(back.name, source.name);
  EXPECT_FALSE(back.enabled);
  EXPECT_EQ(back.width, 1280);
  EXPECT_EQ(back.height, 720);
  EXPECT_EQ(back.bitrate, 8000000);
  EXPECT_FALSE(back.captureCursor);
  EXPECT_EQ(back.gainDb, -3.5f);
  EXPECT_EQ(back.boxX, 0.25f);
  EXPECT_EQ(back.boxY, 0.5f);
  EXPECT_EQ(back.boxWidth, 0.5f);
  EXPECT_EQ(back.boxHeight, 0.25f);
  EXPECT_EQ(back.scaleMode, 3);
  EXPECT_TRUE(read.newSequence);
  EXPECT_TRUE(read.rackSeeded);
}

TEST(CaptureSettingsTest, AbsentOrMistypedKeysReadAsTheirDefaults) {
  Json wrong = Json::MakeObject();
  for (const char* key : {"kind", "deviceId", "deviceName", "enabled", "width", "height",
                          "bitrate", "captureCursor", "gainDb", "toNewTrack", "destX", "destY",
                          "destWidth", "destHeight", "scaleMode"}) {
    wrong.Set(key, Json::MakeArray());
  }
  Json sources = Json::MakeArray();
  sources.Append(Json::MakeObject());
  sources.Append(std::move(wrong));
  sources.Append(Json("not an object"));
  Json root = Json::MakeObject();
  root.Set("captureSources", std::move(sources));
  root.Set("captureNewSequence", Json("yes"));
  const CaptureSettings read = ReadCaptureSettings(root);
  ASSERT_EQ(read.sources.size(), 2u);
  for (const SavedCaptureSource& source : read.sources) {
    EXPECT_EQ(source.kind, 0);
    EXPECT_EQ(source.deviceId, "");
    EXPECT_EQ(source.name, u"");
    EXPECT_TRUE(source.enabled);
    EXPECT_EQ(source.width, 0);
    EXPECT_EQ(source.bitrate, 0);
    EXPECT_TRUE(source.captureCursor);
    EXPECT_EQ(source.gainDb, 0.0f);
    EXPECT_TRUE(source.toNewTrack);
    EXPECT_EQ(source.boxX, 0.0f);
    EXPECT_EQ(source.boxWidth, 1.0f);
    EXPECT_EQ(source.boxHeight, 1.0f);
    EXPECT_EQ(source.scaleMode, 0);
  }
  EXPECT_FALSE(read.newSequence);
  EXPECT_FALSE(read.rackSeeded);
  EXPECT_TRUE(ReadCaptureSettings(Json::MakeObject()).sources.empty());
}

TEST(CaptureSourceKindsTest, EveryKindOfTheTable) {
  struct Kind {
    std::int32_t value;
    const char* automation;
    const char16_t* display;
    bool video;
  };
  const Kind kinds[] = {
      {0, "screen", u"Screen", true},
      {1, "window", u"Window", true},
      {2, "camera", u"Camera", true},
      {3, "capture_card", u"Capture Card", true},
      {4, "microphone", u"Microphone", false},
      {5, "system_audio", u"System Audio", false},
      {6, "application_audio", u"Application Audio", false},
      {7, "stream", u"Stream", true},
      {8, "screen", u"Source", false},
      {-1, "screen", u"Source", false},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.value);
    EXPECT_STREQ(CaptureKindAutomationName(kind.value), kind.automation);
    EXPECT_EQ(std::u16string(CaptureKindDisplayName(kind.value)), kind.display);
    EXPECT_EQ(IsVideoKind(kind.value), kind.video);
  }
  EXPECT_EQ(CaptureSourceKinds(), (std::vector<std::int32_t>{0, 1, 2, 4, 5, 6, 7}));
}

TEST(CaptureDestinationTest, UnusableSettingsBecomeUsable) {
  std::u16string name;
  project::SequenceSettings settings;
  settings.width = 0;
  settings.height = -5;
  settings.frameRate = {30, 0};
  settings.sampleRate = 7999;
  settings.channelCount = 0;
  settings.pixelAspect = {4, 3};
  NormalizeDestination(name, settings);
  EXPECT_EQ(name, u"Capture 01");
  EXPECT_EQ(settings.width, 1920);
  EXPECT_EQ(settings.height, 1080);
  EXPECT_EQ(settings.frameRate, (crl::Rational{25, 1}));
  EXPECT_EQ(settings.sampleRate, 48000);
  EXPECT_EQ(settings.channelCount, 2);
  EXPECT_EQ(settings.pixelAspect, (crl::Rational{4, 3})) << "passes unchanged";
  std::u16string kept = u"Interview";
  project::SequenceSettings good;
  good.width = 640;
  good.sampleRate = 8000;
  NormalizeDestination(kept, good);
  EXPECT_EQ(kept, u"Interview");
  EXPECT_EQ(good.width, 640);
  EXPECT_EQ(good.sampleRate, 8000);
}

}  // namespace
}  // namespace rhv::app
