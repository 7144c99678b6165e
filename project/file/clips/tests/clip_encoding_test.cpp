#include "project/file/clips/clip_encoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "catalog/effects/make_effect.h"
#include "project/file/testing/file_checks.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using testing::ParseJson;
using testing::Set;

Clip TimedClip(ClipKind kind, std::uint64_t id) {
  Clip clip;
  clip.id = id;
  clip.kind = kind;
  clip.sourceIn = 100;
  clip.sourceOut = 500;
  clip.timelineStart = 1000;
  clip.timelineDuration = 400;
  return clip;
}

Mask SimpleMask(std::uint64_t id, std::uint64_t contourId) {
  Mask mask;
  mask.id = id;
  MaskContour contour;
  contour.id = contourId;
  mask.contours = {contour};
  return mask;
}

Clip BusyVideoClip() {
  Clip clip = TimedClip(ClipKind::Video, 40);
  clip.sourceId = 7;
  clip.streamIndex = 2;
  clip.nestedSourceDuration = 3;
  clip.speed = Speed{{-3, 2}, true, false};
  clip.animatedImage = ClipAnimatedImage{5, 50, 3, true};
  clip.freezeFrame = true;
  clip.freezeSourceTick = 200;
  clip.linkGroupId = 90;
  clip.groupId = 91;
  clip.graphicCueId = "cue";
  clip.graphicHostId = 12;
  clip.enabled = false;
  clip.showBeats = true;
  clip.name = u"Shot \u00e9";
  clip.labelColor = 4;
  clip.motion.scaleMode = ScaleMode::AspectFit;
  clip.opacity.opacity.SetKeyValue(0, 0, Interpolation::Linear);
  clip.opacity.opacity.SetKeyValue(40, 100, Interpolation::Bezier);
  clip.opacity.blendMode = BlendMode::Subtract;
  clip.crop.left = Curve(5);
  clip.audio.gainDb = Curve(-6);
  clip.audio.channelLevels = {0.5, 1, 0};
  Effect blur = MakeEffect(EffectType{1}, 41);
  blur.maskId = 50;
  clip.effects = {blur, MakeEffect(EffectType{41}, 42)};
  clip.masks = {SimpleMask(50, 51), SimpleMask(52, 53)};
  clip.alphaMaskId = 52;
  clip.fadeIn = 10;
  clip.fadeOut = 20;
  clip.fadeInOffset = 3;
  clip.fadeOutBeyond = 4;
  clip.nestedAudioOnTrack = true;
  clip.graphicAudioOnTrack = true;
  return clip;
}

bool ReadInto(const Json& value, Clip* out, std::string* message) {
  Project project;
  return ReadClip(value, out, &project, message);
}

void ExpectClipRoundTrip(const Clip& clip) {
  testing::ExpectRoundTrip(clip, WriteClip, ReadInto);
}

TEST(ClipEncoding, EveryKindRoundTrips) {
  ExpectClipRoundTrip(BusyVideoClip());
  Clip title = TimedClip(ClipKind::Title, 2);
  title.title.text = u"Hi";
  ExpectClipRoundTrip(title);
  ExpectClipRoundTrip(TimedClip(ClipKind::Transcript, 3));
  Clip graphic = TimedClip(ClipKind::Graphic, 4);
  graphic.graphic.definitionId = 8;
  ExpectClipRoundTrip(graphic);
  Clip backdrop = TimedClip(ClipKind::Backdrop, 5);
  backdrop.backdrop.type = EffectType{73};
  ExpectClipRoundTrip(backdrop);
  ExpectClipRoundTrip(TimedClip(ClipKind::Particle, 6));
  Clip caption = TimedClip(ClipKind::Caption, 7);
  caption.caption = ClipCaption{9, 10};
  ExpectClipRoundTrip(caption);
  Clip blank = TimedClip(ClipKind::Blank, 8);
  blank.blankColor = crl::Color{0.25f, 0.5f, 0.75f, 1};
  ExpectClipRoundTrip(blank);
  for (ClipKind kind :
       {ClipKind::Audio, ClipKind::Nested, ClipKind::Adjustment, ClipKind::Visualization}) {
    ExpectClipRoundTrip(TimedClip(kind, 9));
  }
}

TEST(ClipEncoding, ReadsTheRecordAndNotesEveryId) {
  Project project;
  Clip back;
  std::string message;
  ASSERT_TRUE(ReadClip(ParseJson(WriteClip(BusyVideoClip()).Dump()), &back, &project, &message))
      << message;
  EXPECT_EQ(project->lastIssuedId, 91u);
  EXPECT_EQ(back.speed.rate, (crl::Rational{-3, 2}));
  EXPECT_TRUE(back.speed.reverse);
  EXPECT_EQ(back.audio.channelLevels, (std::vector<double>{0.5, 1, 0}));
  EXPECT_EQ(back.opacity.blendMode, BlendMode::Subtract);
  EXPECT_EQ(back.masks.size(), 2u);
  EXPECT_EQ(back.alphaMaskId, 52u);
  EXPECT_EQ(back.effects[0].maskId, 50u);
  EXPECT_EQ(back.animatedImage.playCount, 3);
  EXPECT_EQ(back.motion, BusyVideoClip().motion);
}

// A clip object written from the busy clip with its members changed.
std::string ClipWith(const std::function<void(Json::Object&)>& change,
                     const Clip& clip = BusyVideoClip()) {
  Json::Object members = WriteClip(clip).ObjectItems();
  change(members);
  return Json(std::move(members)).Dump();
}

std::function<void(Json::Object&)> SetIn(const char* outer, const char* key, const char* member) {
  return [outer, key, member](Json::Object& object) {
    Json::Object inner = object[outer].ObjectItems();
    if (member == nullptr) {
      inner.erase(key);
    } else {
      inner[key] = ParseJson(member);
    }
    object[outer] = Json(std::move(inner));
  };
}

TEST(ClipEncoding, LenientMembersAndDefaults) {
  struct Case {
    std::string text;
    std::function<void(const Clip&)> check;
  };
  const Case cases[] = {
      {ClipWith(SetIn("animatedImage", "playCount", "5000")),
       [](const Clip& c) { EXPECT_EQ(c.animatedImage.playCount, 1000); }},
      {ClipWith(SetIn("animatedImage", "playCount", "-3")),
       [](const Clip& c) { EXPECT_EQ(c.animatedImage.playCount, 0); }},
      {ClipWith(Set("nestedSourceDuration", "-5")),
       [](const Clip& c) {
         EXPECT_EQ(c.nestedSourceDuration, 0);
         EXPECT_FALSE(WriteClip(c).Contains("nestedSourceDuration"));
       }},
      {ClipWith(SetIn("audio", "channelLevels", "[0.5, 1, 1]")),
       [](const Clip& c) { EXPECT_EQ(c.audio.channelLevels, std::vector<double>{0.5}); }},
      {ClipWith(SetIn("audio", "channelLevels", nullptr)),
       [](const Clip& c) { EXPECT_TRUE(c.audio.channelLevels.empty()); }},
      {ClipWith([](Json::Object& o) {
         Json::Object audio = o["audio"].ObjectItems();
         audio.erase("channelLevels");
         audio["muteRight"] = true;
         o["audio"] = Json(std::move(audio));
       }),
       [](const Clip& c) {
         EXPECT_EQ(c.audio.channelLevels, (std::vector<double>{1, 0}));
       }},
      {ClipWith([](Json::Object& o) {
         for (const char* key : {"effects", "masks", "animatedImage", "alphaMaskId", "fadeIn",
                                 "fadeOut", "fadeInOffset", "fadeOutBeyond"})
           o.erase(key);
       }),
       [](const Clip& c) {
         EXPECT_TRUE(c.effects.empty());
         EXPECT_TRUE(c.masks.empty());
         EXPECT_EQ(c.animatedImage.cycleDuration, 0);
         EXPECT_EQ(c.fadeIn, 0);
       }},
      {ClipWith(SetIn("opacity", "blendMode", "\"subtract\"")),
       [](const Clip& c) { EXPECT_EQ(c.opacity.blendMode, BlendMode::Normal); }},
      {ClipWith(Set("blankColor", "5"), TimedClip(ClipKind::Blank, 3)),
       [](const Clip& c) {
         EXPECT_EQ(c.blankColor, (crl::Color{0, 0, 0, 1}));
       }},
      {ClipWith(Set("caption", "[]"), TimedClip(ClipKind::Caption, 3)),
       [](const Clip& c) { EXPECT_EQ(c.caption.style, 0u); }},
      {ClipWith(Set("transcript", nullptr), TimedClip(ClipKind::Transcript, 3)),
       [](const Clip&) {}},
  };
  for (const Case& c : cases) {
    Clip clip;
    Project project;
    std::string message;
    ASSERT_TRUE(ReadClip(ParseJson(c.text), &clip, &project, &message)) << message;
    c.check(clip);
  }
  // A parameter the backdrop type does not define is skipped.
  Clip backdrop;
  Project project;
  ASSERT_TRUE(
      ReadClip(ParseJson(ClipWith(SetIn("backdrop", "params", R"([{"name": "Nope", "value": {}}])"),
                                  TimedClip(ClipKind::Backdrop, 3))),
               &backdrop, &project));
}

// References to other clips and to caption styles that no project can hold read as none. Cast to
// unsigned, -1 became 2^64 - 1, which the writer keeps and the next read turned into 0, and an id
// past the project's range passed the consistency check unnoticed.
TEST(ClipEncoding, ReferencesOutsideTheIdRangeReadAsNone) {
  struct Reference {
    const char* name;
    std::function<std::function<void(Json::Object&)>(const char* text)> set;
    std::function<std::uint64_t(const Clip&)> get;
  };
  Clip caption = TimedClip(ClipKind::Caption, 7);
  caption.caption = ClipCaption{9, 10};
  const Reference references[] = {
      {"caption.transcriptClip",
       [](const char* text) { return SetIn("caption", "transcriptClip", text); },
       [](const Clip& c) { return c.caption.transcriptClip; }},
      {"caption.style", [](const char* text) { return SetIn("caption", "style", text); },
       [](const Clip& c) { return c.caption.style; }},
      {"graphicHostId", [](const char* text) { return Set("graphicHostId", text); },
       [](const Clip& c) { return c.graphicHostId; }},
  };
  const struct {
    const char* text;
    std::uint64_t id;
  } values[] = {
      {"12", 12},
      {"281474976710656", kMaxProjectId},
      {"281474976710657", 0},
      {"-1", 0},
      {"-9223372036854775808", 0},
      {"9223372036854775807", 0},
      {"18446744073709551615", 0},
  };
  for (const Reference& reference : references) {
    for (const auto& value : values) {
      SCOPED_TRACE(std::string(reference.name) + " = " + value.text);
      Clip read;
      std::string message;
      ASSERT_TRUE(
          ReadInto(ParseJson(ClipWith(reference.set(value.text), caption)), &read, &message))
          << message;
      EXPECT_EQ(reference.get(read), value.id);
      // What was read is what the next read gives back.
      Clip again;
      ASSERT_TRUE(ReadInto(ParseJson(WriteClip(read).Dump()), &again, &message)) << message;
      EXPECT_EQ(reference.get(again), value.id);
    }
  }
}

TEST(ClipEncoding, RefusesInOrderAndLeavesTheClip) {
  struct Case {
    std::string text;
    const char* message;
  };
  Clip mixedIds = BusyVideoClip();
  mixedIds.masks = {SimpleMask(50, 51), SimpleMask(52, 50)};
  Clip pointIds = BusyVideoClip();
  pointIds.masks[1].contours[0].shape = MaskShape::Brush;
  MaskPoint point;
  point.id = 51;
  pointIds.masks[1].contours[0].points = {point};
  Clip sameMask = BusyVideoClip();
  sameMask.masks = {SimpleMask(50, 51), SimpleMask(50, 53)};
  Clip strayEffectMask = BusyVideoClip();
  strayEffectMask.effects[1].maskId = 99;
  Json tooManyMasks = Json::MakeArray();
  for (int i = 0; i < 33; ++i)
    tooManyMasks.Append(Json::MakeObject());
  const std::string masks33 = tooManyMasks.Dump();
  const Case cases[] = {
      {"[]", "Expected a clip object."},
      {ClipWith(Set("kind", nullptr)), "A clip has an invalid id or kind."},
      {ClipWith(Set("kind", "\"Video\"")), "A clip has an invalid id or kind."},
      {ClipWith(Set("id", nullptr)), "A clip has an invalid id or kind."},
      {ClipWith(Set("id", "-1")), "A clip has a negative id, which is not an id."},
      {ClipWith(Set("sourceId", "281474976710657")),
       "A clip source has an id outside the range a project can hold."},
      {ClipWith(Set("title", nullptr), TimedClip(ClipKind::Title, 3)), "Expected a title object."},
      {ClipWith(Set("graphic", "{}"), TimedClip(ClipKind::Graphic, 3)),
       "Expected a Graphic instance object."},
      {ClipWith(SetIn("backdrop", "type", "\"gaussianBlur\""), TimedClip(ClipKind::Backdrop, 3)),
       "A Backdrop clip has invalid source data."},
      {ClipWith(SetIn("backdrop", "params", nullptr), TimedClip(ClipKind::Backdrop, 3)),
       "Generated visual parameters must be an array."},
      {ClipWith(Set("particle", "[]"), TimedClip(ClipKind::Particle, 3)),
       "A Particle clip has invalid source data."},
      {ClipWith(Set("speed", nullptr)), "A clip has invalid speed data."},
      {ClipWith(SetIn("speed", "rate", R"({"den": 0})")), "A clip has invalid speed data."},
      {ClipWith(SetIn("animatedImage", "cycleStart", "9223372036854775800")),
       "An animated image cycle is outside the supported time range."},
      {ClipWith(Set("groupId", "-2")), "A clip group has a negative id, which is not an id."},
      {ClipWith(Set("motion", nullptr)), "Expected a motion object."},
      {ClipWith(Set("opacity", nullptr)), "A clip has invalid opacity data."},
      {ClipWith(SetIn("opacity", "opacity", "[]")), "A clip has invalid opacity data."},
      {ClipWith(SetIn("crop", "bottom", nullptr)), "A clip has invalid crop data."},
      {ClipWith(SetIn("audio", "pan", "1")), "A clip has invalid audio data."},
      {ClipWith(SetIn("audio", "channelLevels", "[1.2]")),
       "An audio channel level is outside 0 to 1."},
      {ClipWith(SetIn("audio", "channelLevels", "[\"0.5\"]")),
       "An audio channel level is outside 0 to 1."},
      {ClipWith(SetIn("audio", "channelLevels", "{}")),
       "Audio channel levels must be an array of no more than 64 values."},
      {ClipWith(Set("effects", "{}")), "Clip effects must be an array."},
      {ClipWith(Set("effects", "[{\"id\": 5}]")), "An effect has an invalid id or type."},
      {ClipWith(Set("masks", "7")), "Clip masks must be an array."},
      {ClipWith(Set("masks", masks33.c_str())), "A clip exceeds the 32-mask limit."},
      {ClipWith([](Json::Object&) {}, sameMask), "Mask ids must be unique within a clip."},
      {ClipWith([](Json::Object&) {}, mixedIds), "Mask contour ids must be unique within a clip."},
      {ClipWith([](Json::Object&) {}, pointIds), "Mask point ids must be unique within a clip."},
      {ClipWith(Set("alphaMaskId", "7")), "The clip's alpha mask is missing."},
      {ClipWith([](Json::Object&) {}, strayEffectMask), "An effect's mask is missing."},
      {ClipWith(Set("timelineDuration", "0")), "A clip contains an invalid time range."},
      {ClipWith(Set("sourceOut", "99")), "A clip contains an invalid time range."},
      {ClipWith(Set("timelineStart", "-1")), "A clip contains an invalid time range."},
      {ClipWith(Set("fadeOut", "-1")), "A clip contains an invalid time range."},
  };
  for (const Case& c : cases) {
    Clip out = BusyVideoClip();
    Project project;
    std::string message;
    EXPECT_FALSE(ReadClip(ParseJson(c.text), &out, &project, &message)) << c.text.substr(0, 200);
    EXPECT_EQ(message, c.message) << c.text.substr(0, 200);
    EXPECT_EQ(out.name, BusyVideoClip().name);
  }
  // The 65-entry level list is refused; 64 entries are fine.
  std::string levels = "[";
  for (int i = 0; i < 64; ++i)
    levels += i ? ",0.5" : "0.5";
  Clip out;
  Project project;
  ASSERT_TRUE(ReadClip(ParseJson(ClipWith(SetIn("audio", "channelLevels", (levels + "]").c_str()))),
                       &out, &project));
  std::string message;
  EXPECT_FALSE(
      ReadClip(ParseJson(ClipWith(SetIn("audio", "channelLevels", (levels + ",1]").c_str()))), &out,
               &project, &message));
  EXPECT_EQ(message, "Audio channel levels must be an array of no more than 64 values.");
}

TEST(ClipKinds, KeysAndFallback) {
  EXPECT_EQ(ClipKindKey(ClipKind::Caption), "caption");
  EXPECT_EQ(ClipKindKey(static_cast<ClipKind>(12)), "video");
  ClipKind kind = ClipKind::Audio;
  EXPECT_FALSE(ParseClipKind("Audio", &kind));
  EXPECT_EQ(kind, ClipKind::Audio);
  EXPECT_TRUE(ParseClipKind("visualization", &kind));
  EXPECT_EQ(kind, ClipKind::Visualization);
}

TEST(ChannelLevels, StayCanonical) {
  struct Case {
    std::vector<double> before;
    std::size_t channel;
    double gain;
    bool changed;
    std::vector<double> after;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {{}, 3, 0.5, true, {1, 1, 1, 0.5}},
      {{1, 1, 1, 0.5}, 3, 1.0, true, {}},
      {{}, 2, 1.7, false, {}},
      {{}, 64, 0.5, false, {}},
      {{}, 0, nan, false, {}},
      {{0.2, 0.4}, 0, 0.0, true, {0, 0.4}},
      {{0, 0.4}, 0, 0.0, false, {0, 0.4}},
      {{0.2, 0.4}, 1, -3.0, true, {0.2, 0}},
  };
  for (const Case& c : cases) {
    ClipAudio audio;
    audio.channelLevels = c.before;
    EXPECT_EQ(SetChannelLevel(audio, c.channel, c.gain), c.changed) << c.channel;
    EXPECT_EQ(audio.channelLevels, c.after) << c.channel;
  }
}

}  // namespace
}  // namespace rhv::project
