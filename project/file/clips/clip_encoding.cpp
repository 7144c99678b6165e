#include "project/file/clips/clip_encoding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"
#include "project/animation/blend_mode.h"
#include "project/file/effects/effect_encoding.h"
#include "project/file/graphics/graphic_encoding.h"
#include "project/file/motion_encoding.h"
#include "project/file/name_tables.h"
#include "project/file/project_ids.h"
#include "project/file/rational_encoding.h"
#include "project/file/titles/title_encoding.h"
#include "project/file/values/curve_encoding.h"
#include "project/file/values/read_failure.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

constexpr std::array<std::string_view, 12> kClipKindKeys{
    "video",   "audio", "title",         "nested",   "adjustment", "transcript",
    "graphic", "blank", "visualization", "backdrop", "particle",   "caption"};

constexpr EffectType kParticleSystemType{39};
constexpr std::size_t kMaxChannelLevels = 64;
constexpr std::int64_t kMaxPlayCount = 1000;

bool IsGiven(const Json& value) {
  return value.Kind() != JsonKind::kNull;
}

// Ticks that may not be negative; below 1 counts as 0.
std::int64_t PositiveTicks(const Json& value) {
  return std::max<std::int64_t>(value.IntOr(0), 0);
}

// A reference to another record (a clip, a caption style). One that is negative or beyond the
// ids a project can hold names nothing and reads as none, like any malformed member: taken as
// unsigned, -1 would become an id that the next read turns into 0.
std::uint64_t ReferencedId(const Json& value) {
  const std::int64_t id = value.IntOr(0);
  if (id < 0 || static_cast<std::uint64_t>(id) > kMaxProjectId) return 0;
  return static_cast<std::uint64_t>(id);
}

bool IsJsonNumber(const Json& value) {
  const JsonKind kind = value.Kind();
  return kind == JsonKind::kInt || kind == JsonKind::kUnsigned || kind == JsonKind::kDouble;
}

Json SpeedObject(const Speed& speed) {
  Json object = Json::MakeObject();
  object.Set("rate", WriteRational(speed.rate));
  object.Set("reverse", speed.reverse);
  object.Set("preservePitch", speed.preservePitch);
  return object;
}

bool ReadKindPayload(const Json& value, Clip& clip, std::string* message) {
  switch (clip.kind) {
    case ClipKind::Title:
      return ReadTitleText(value.Member("title"), &clip.title, message);
    case ClipKind::Transcript:
      return !IsGiven(value.Member("transcript")) ||
             ReadTranscript(value.Member("transcript"), &clip.transcript, message);
    case ClipKind::Graphic:
      return ReadGraphicInstance(value.Member("graphic"), &clip.graphic, message);
    case ClipKind::Backdrop: {
      const Json& backdrop = value.Member("backdrop");
      EffectType type{};
      if (backdrop.Kind() != JsonKind::kObject ||
          !ParseEffectTypeKey(backdrop.Member("type").StringOr(std::string()), &type) ||
          !IsBackdropEffect(type))
        return FailWith(message, "A Backdrop clip has invalid source data.");
      clip.backdrop.type = type;
      clip.backdrop.params = MakeEffect(type, 0).params;
      return ReadGeneratedVisualParameters(backdrop.Member("params"), &clip.backdrop.params,
                                           message);
    }
    case ClipKind::Particle: {
      const Json& particle = value.Member("particle");
      if (particle.Kind() != JsonKind::kObject)
        return FailWith(message, "A Particle clip has invalid source data.");
      clip.particle.params = MakeEffect(kParticleSystemType, 0).params;
      return ReadGeneratedVisualParameters(particle.Member("params"), &clip.particle.params,
                                           message);
    }
    case ClipKind::Caption: {
      const Json& caption = value.Member("caption");
      if (caption.Kind() == JsonKind::kObject) {
        clip.caption.transcriptClip = ReferencedId(caption.Member("transcriptClip"));
        clip.caption.style = ReferencedId(caption.Member("style"));
      }
      return true;
    }
    case ClipKind::Blank:
    case ClipKind::Visualization:
      // A colour that does not read leaves the default opaque black.
      if (IsGiven(value.Member("blankColor")))
        ReadColor(value.Member("blankColor"), &clip.blankColor);
      return true;
    default:
      return true;
  }
}

bool ReadChannelLevels(const Json& audio, ClipAudio& out, std::string* message) {
  const Json& levels = audio.Member("channelLevels");
  if (IsGiven(levels)) {
    if (levels.Kind() != JsonKind::kArray || levels.Size() > kMaxChannelLevels)
      return FailWith(message, "Audio channel levels must be an array of no more than 64 values.");
    for (std::size_t i = 0; i < levels.Size(); ++i) {
      const Json& level = levels.Item(i);
      const double gain = level.DoubleOr(-1.0);
      if (!IsJsonNumber(level) || !std::isfinite(gain) || gain < 0.0 || gain > 1.0)
        return FailWith(message, "An audio channel level is outside 0 to 1.");
      SetChannelLevel(out, i, gain);
    }
    return true;
  }
  // Older documents muted each side instead.
  if (audio.Member("muteLeft").BoolOr(false)) SetChannelLevel(out, 0, 0.0);
  if (audio.Member("muteRight").BoolOr(false)) SetChannelLevel(out, 1, 0.0);
  return true;
}

// Reads the effects and masks; the mask, contour and point ids of one clip share one set.
bool ReadChildren(const Json& value, Clip& clip, Project& project, std::string* message,
                  MaskDataBudget& budget) {
  const Json& effects = value.Member("effects");
  if (IsGiven(effects) && effects.Kind() != JsonKind::kArray)
    return FailWith(message, "Clip effects must be an array.");
  clip.effects.reserve(effects.Size());
  for (const Json& item : effects.ArrayItems()) {
    Effect effect;
    if (!ReadEffect(item, &effect, message)) return false;
    project.AdoptId(effect.id);
    for (const EffectParam& param : effect.params) {
      if (param.kind != EffectParamKind::Reference) continue;
      project.AdoptId(param.reference);
      project.AdoptId(param.referenceScope);
    }
    clip.effects.push_back(std::move(effect));
  }
  const Json& masks = value.Member("masks");
  if (IsGiven(masks) && masks.Kind() != JsonKind::kArray)
    return FailWith(message, "Clip masks must be an array.");
  if (masks.Size() > kMaxMasksPerClip)
    return FailWith(message, "A clip exceeds the 32-mask limit.");
  NoteUniqueId note(&project);
  for (const Json& item : masks.ArrayItems()) {
    Mask mask;
    if (!ReadMask(item, &mask, message, &budget)) return false;
    if (!note(mask.id)) return FailWith(message, "Mask ids must be unique within a clip.");
    for (const MaskContour& contour : mask.contours) {
      if (!note(contour.id))
        return FailWith(message, "Mask contour ids must be unique within a clip.");
      for (const MaskPoint& point : contour.points) {
        if (!note(point.id))
          return FailWith(message, "Mask point ids must be unique within a clip.");
      }
    }
    clip.masks.push_back(std::move(mask));
  }
  clip.alphaMaskId = static_cast<std::uint64_t>(value.Member("alphaMaskId").IntOr(0));
  if (clip.alphaMaskId != 0 && clip.FindMask(clip.alphaMaskId) == nullptr)
    return FailWith(message, "The clip's alpha mask is missing.");
  for (const Effect& effect : clip.effects) {
    if (effect.maskId != 0 && clip.FindMask(effect.maskId) == nullptr)
      return FailWith(message, "An effect's mask is missing.");
  }
  return true;
}

}  // namespace

std::string_view ClipKindKey(ClipKind kind) {
  return NameOfValue(kClipKindKeys, kind, 0);
}

bool ParseClipKind(std::string_view text, ClipKind* out) {
  return ParseName(text, kClipKindKeys, out);
}

bool SetChannelLevel(ClipAudio& audio, std::size_t channel, double gain) {
  if (channel >= kMaxChannelLevels || !std::isfinite(gain)) return false;
  gain = std::clamp(gain, 0.0, 1.0);
  std::vector<double>& levels = audio.channelLevels;
  const double current = channel < levels.size() ? levels[channel] : 1.0;
  if (gain == current) return false;
  if (channel >= levels.size()) levels.resize(channel + 1, 1.0);
  levels[channel] = gain;
  while (!levels.empty() && levels.back() == 1.0)
    levels.pop_back();
  return true;
}

Json WriteClip(const Clip& clip) {
  Json object = Json::MakeObject();
  object.Set("id", clip.id);
  object.Set("kind", std::string(ClipKindKey(clip.kind)));
  object.Set("sourceId", clip.sourceId);
  object.Set("streamIndex", static_cast<std::int64_t>(clip.streamIndex));
  switch (clip.kind) {
    case ClipKind::Title:
      object.Set("title", WriteTitleText(clip.title));
      break;
    case ClipKind::Transcript:
      object.Set("transcript", WriteTranscript(clip.transcript));
      break;
    case ClipKind::Graphic:
      object.Set("graphic", WriteGraphicInstance(clip.graphic));
      break;
    case ClipKind::Backdrop: {
      Json backdrop = Json::MakeObject();
      backdrop.Set("type", std::string(EffectTypeKey(clip.backdrop.type)));
      backdrop.Set("params", WriteGeneratedVisualParameters(clip.backdrop.params));
      object.Set("backdrop", std::move(backdrop));
      break;
    }
    case ClipKind::Particle:
      object.Set("particle", Json::MakeObject().Set(
                                 "params", WriteGeneratedVisualParameters(clip.particle.params)));
      break;
    case ClipKind::Caption: {
      Json caption = Json::MakeObject();
      caption.Set("transcriptClip", clip.caption.transcriptClip);
      caption.Set("style", clip.caption.style);
      object.Set("caption", std::move(caption));
      break;
    }
    case ClipKind::Blank:
    case ClipKind::Visualization:
      object.Set("blankColor", WriteColor(clip.blankColor));
      break;
    default:
      break;
  }
  object.Set("sourceIn", clip.sourceIn);
  object.Set("sourceOut", clip.sourceOut);
  if (clip.nestedSourceDuration > 0) object.Set("nestedSourceDuration", clip.nestedSourceDuration);
  object.Set("timelineStart", clip.timelineStart);
  object.Set("timelineDuration", clip.timelineDuration);
  object.Set("speed", SpeedObject(clip.speed));
  if (clip.animatedImage.cycleDuration > 0) {
    Json animated = Json::MakeObject();
    animated.Set("cycleStart", clip.animatedImage.cycleStart);
    animated.Set("cycleDuration", clip.animatedImage.cycleDuration);
    animated.Set("playCount", static_cast<std::int64_t>(clip.animatedImage.playCount));
    animated.Set("pingPong", clip.animatedImage.pingPong);
    object.Set("animatedImage", std::move(animated));
  }
  if (clip.freezeFrame) {
    object.Set("freezeFrame", true);
    object.Set("freezeSourceTick", clip.freezeSourceTick);
  }
  object.Set("linkGroupId", clip.linkGroupId);
  object.Set("groupId", clip.groupId);
  if (clip.nestedAudioOnTrack) object.Set("nestedAudioOnTrack", true);
  if (clip.graphicAudioOnTrack) object.Set("graphicAudioOnTrack", true);
  if (!clip.graphicCueId.empty()) object.Set("graphicCueId", clip.graphicCueId);
  if (clip.graphicHostId != 0) object.Set("graphicHostId", clip.graphicHostId);
  object.Set("enabled", clip.enabled);
  object.Set("showBeats", clip.showBeats);
  object.Set("name", Json(clip.name));
  object.Set("labelColor", static_cast<std::int64_t>(clip.labelColor));
  object.Set("motion", WriteMotion(clip.motion));
  Json opacity = Json::MakeObject();
  opacity.Set("opacity", WriteCurve(clip.opacity.opacity));
  opacity.Set("blendMode", Json(BlendModeDisplayName(clip.opacity.blendMode)));
  object.Set("opacity", std::move(opacity));
  Json crop = Json::MakeObject();
  crop.Set("left", WriteCurve(clip.crop.left));
  crop.Set("top", WriteCurve(clip.crop.top));
  crop.Set("right", WriteCurve(clip.crop.right));
  crop.Set("bottom", WriteCurve(clip.crop.bottom));
  object.Set("crop", std::move(crop));
  Json audio = Json::MakeObject();
  audio.Set("gainDb", WriteCurve(clip.audio.gainDb));
  audio.Set("pan", WriteCurve(clip.audio.pan));
  if (!clip.audio.channelLevels.empty()) {
    Json levels = Json::MakeArray();
    for (const double level : clip.audio.channelLevels)
      levels.Append(level);
    audio.Set("channelLevels", std::move(levels));
  }
  object.Set("audio", std::move(audio));
  Json effects = Json::MakeArray();
  for (const Effect& effect : clip.effects)
    effects.Append(WriteEffect(effect));
  object.Set("effects", std::move(effects));
  if (!clip.masks.empty()) {
    Json masks = Json::MakeArray();
    for (const Mask& mask : clip.masks)
      masks.Append(WriteMask(mask, true));
    object.Set("masks", std::move(masks));
    object.Set("alphaMaskId", clip.alphaMaskId);
  }
  object.Set("fadeIn", clip.fadeIn);
  object.Set("fadeOut", clip.fadeOut);
  if (clip.fadeInOffset != 0) object.Set("fadeInOffset", clip.fadeInOffset);
  if (clip.fadeOutBeyond != 0) object.Set("fadeOutBeyond", clip.fadeOutBeyond);
  return object;
}

bool ReadClip(const Json& value, Clip* out, Project* project, std::string* message,
              MaskDataBudget* budget) {
  if (out == nullptr || project == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a clip object.");
  Clip clip;
  if (!ReadProjectId(value.Member("id"), "clip", &clip.id, message)) return false;
  if (clip.id == 0 || !ParseClipKind(value.Member("kind").StringOr(std::string()), &clip.kind))
    return FailWith(message, "A clip has an invalid id or kind.");
  if (!ReadProjectId(value.Member("sourceId"), "clip source", &clip.sourceId, message))
    return false;
  clip.streamIndex = static_cast<std::int32_t>(value.Member("streamIndex").IntOr(0));
  if (!ReadKindPayload(value, clip, message)) return false;
  clip.sourceIn = value.Member("sourceIn").IntOr(0);
  clip.sourceOut = value.Member("sourceOut").IntOr(0);
  clip.nestedSourceDuration = PositiveTicks(value.Member("nestedSourceDuration"));
  clip.timelineStart = value.Member("timelineStart").IntOr(0);
  clip.timelineDuration = value.Member("timelineDuration").IntOr(0);

  const Json& speed = value.Member("speed");
  if (speed.Kind() != JsonKind::kObject || !ReadRational(speed.Member("rate"), &clip.speed.rate))
    return FailWith(message, "A clip has invalid speed data.");
  clip.speed.reverse = speed.Member("reverse").BoolOr(false);
  clip.speed.preservePitch = speed.Member("preservePitch").BoolOr(true);

  const Json& animated = value.Member("animatedImage");
  if (animated.Kind() == JsonKind::kObject) {
    clip.animatedImage.cycleStart = PositiveTicks(animated.Member("cycleStart"));
    clip.animatedImage.cycleDuration = PositiveTicks(animated.Member("cycleDuration"));
    if (clip.animatedImage.cycleDuration > 0 &&
        clip.animatedImage.cycleStart >
            std::numeric_limits<std::int64_t>::max() - clip.animatedImage.cycleDuration)
      return FailWith(message, "An animated image cycle is outside the supported time range.");
    clip.animatedImage.playCount = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(animated.Member("playCount").IntOr(0), 0, kMaxPlayCount));
    clip.animatedImage.pingPong = animated.Member("pingPong").BoolOr(false);
  }
  clip.freezeFrame = value.Member("freezeFrame").BoolOr(false);
  clip.freezeSourceTick = PositiveTicks(value.Member("freezeSourceTick"));
  if (!ReadProjectId(value.Member("linkGroupId"), "clip link group", &clip.linkGroupId, message) ||
      !ReadProjectId(value.Member("groupId"), "clip group", &clip.groupId, message))
    return false;
  clip.nestedAudioOnTrack = value.Member("nestedAudioOnTrack").BoolOr(false);
  clip.graphicAudioOnTrack = value.Member("graphicAudioOnTrack").BoolOr(false);
  clip.graphicCueId = value.Member("graphicCueId").StringOr(std::string());
  clip.graphicHostId = ReferencedId(value.Member("graphicHostId"));
  clip.enabled = value.Member("enabled").BoolOr(true);
  clip.showBeats = value.Member("showBeats").BoolOr(false);
  clip.name = value.Member("name").WideStringOr(std::u16string());
  clip.labelColor = static_cast<std::int32_t>(value.Member("labelColor").IntOr(0));
  if (!ReadMotion(value.Member("motion"), &clip.motion, message)) return false;

  const Json& opacity = value.Member("opacity");
  if (opacity.Kind() != JsonKind::kObject ||
      !ReadCurve(opacity.Member("opacity"), &clip.opacity.opacity))
    return FailWith(message, "A clip has invalid opacity data.");
  clip.opacity.blendMode = BlendModeFromName(opacity.Member("blendMode").WideStringOr(u"Normal"));
  const Json& crop = value.Member("crop");
  if (crop.Kind() != JsonKind::kObject || !ReadCurveMembers(crop,
                                                            {{"left", &clip.crop.left},
                                                             {"top", &clip.crop.top},
                                                             {"right", &clip.crop.right},
                                                             {"bottom", &clip.crop.bottom}},
                                                            nullptr))
    return FailWith(message, "A clip has invalid crop data.");
  const Json& audio = value.Member("audio");
  if (audio.Kind() != JsonKind::kObject ||
      !ReadCurveMembers(audio, {{"gainDb", &clip.audio.gainDb}, {"pan", &clip.audio.pan}}, nullptr))
    return FailWith(message, "A clip has invalid audio data.");
  if (!ReadChannelLevels(audio, clip.audio, message)) return false;

  MaskDataBudget own;
  if (!ReadChildren(value, clip, *project, message, budget != nullptr ? *budget : own))
    return false;

  clip.fadeIn = value.Member("fadeIn").IntOr(0);
  clip.fadeOut = value.Member("fadeOut").IntOr(0);
  clip.fadeInOffset = PositiveTicks(value.Member("fadeInOffset"));
  clip.fadeOutBeyond = PositiveTicks(value.Member("fadeOutBeyond"));
  if (clip.sourceIn < 0 || clip.sourceOut < clip.sourceIn || clip.timelineStart < 0 ||
      clip.timelineDuration <= 0 || clip.fadeIn < 0 || clip.fadeOut < 0)
    return FailWith(message, "A clip contains an invalid time range.");

  project->AdoptId(clip.id);
  if (clip.linkGroupId != 0) project->AdoptId(clip.linkGroupId);
  if (clip.groupId != 0) project->AdoptId(clip.groupId);
  *out = std::move(clip);
  return true;
}

}  // namespace rhv::project
