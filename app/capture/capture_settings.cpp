#include "app/capture/capture_settings.h"

#include <algorithm>

namespace rhv::app {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

bool BoolAt(const Json& object, std::string_view key, bool fallback) {
  const Json& value = object.Member(key);
  return value.Kind() == JsonKind::kBool ? value.BoolOr(fallback) : fallback;
}

std::int32_t IntAt(const Json& object, std::string_view key, std::int32_t fallback) {
  const Json& value = object.Member(key);
  if (value.Kind() != JsonKind::kInt && value.Kind() != JsonKind::kUnsigned) return fallback;
  const std::int64_t number = value.IntOr(fallback);
  return number < INT32_MIN || number > INT32_MAX ? fallback : static_cast<std::int32_t>(number);
}

float NumberAt(const Json& object, std::string_view key, float fallback) {
  const Json& value = object.Member(key);
  const JsonKind kind = value.Kind();
  if (kind != JsonKind::kDouble && kind != JsonKind::kInt && kind != JsonKind::kUnsigned) {
    return fallback;
  }
  return static_cast<float>(value.DoubleOr(fallback));
}

SavedCaptureSource ReadSource(const Json& object) {
  SavedCaptureSource source;
  source.kind = IntAt(object, "kind", 0);
  source.deviceId = object.Member("deviceId").Kind() == JsonKind::kString
                        ? object.Member("deviceId").StringOr({})
                        : std::string();
  source.name = object.Member("deviceName").Kind() == JsonKind::kString
                    ? object.Member("deviceName").WideStringOr({})
                    : std::u16string();
  source.enabled = BoolAt(object, "enabled", true);
  source.width = IntAt(object, "width", 0);
  source.height = IntAt(object, "height", 0);
  source.bitrate = IntAt(object, "bitrate", 0);
  source.captureCursor = BoolAt(object, "captureCursor", true);
  source.gainDb = NumberAt(object, "gainDb", 0);
  source.toNewTrack = BoolAt(object, "toNewTrack", true);
  source.boxX = NumberAt(object, "destX", 0);
  source.boxY = NumberAt(object, "destY", 0);
  source.boxWidth = NumberAt(object, "destWidth", 1);
  source.boxHeight = NumberAt(object, "destHeight", 1);
  source.scaleMode = IntAt(object, "scaleMode", 0);
  return source;
}

}  // namespace

CaptureSettings ReadCaptureSettings(const Json& root) {
  CaptureSettings settings;
  const Json& sources = root.Member("captureSources");
  if (sources.Kind() == JsonKind::kArray) {
    for (const Json& item : sources.ArrayItems()) {
      if (item.Kind() == JsonKind::kObject) settings.sources.push_back(ReadSource(item));
    }
  }
  settings.newSequence = BoolAt(root, "captureNewSequence", false);
  settings.rackSeeded = BoolAt(root, "captureRackSeeded", false);
  const Json& folder = root.Member("narrationDirectory");
  if (folder.Kind() == JsonKind::kString) settings.recordingsFolder = folder.WideStringOr({});
  return settings;
}

void WriteCaptureSettings(const CaptureSettings& settings, Json& root) {
  Json sources = Json::MakeArray();
  for (const SavedCaptureSource& source : settings.sources) {
    Json object = Json::MakeObject();
    object.Set("kind", source.kind);
    object.Set("deviceId", source.deviceId);
    object.Set("deviceName", std::u16string_view(source.name));
    object.Set("enabled", source.enabled);
    object.Set("width", source.width);
    object.Set("height", source.height);
    object.Set("bitrate", source.bitrate);
    object.Set("captureCursor", source.captureCursor);
    object.Set("gainDb", static_cast<double>(source.gainDb));
    object.Set("toNewTrack", source.toNewTrack);
    object.Set("destX", static_cast<double>(source.boxX));
    object.Set("destY", static_cast<double>(source.boxY));
    object.Set("destWidth", static_cast<double>(source.boxWidth));
    object.Set("destHeight", static_cast<double>(source.boxHeight));
    object.Set("scaleMode", source.scaleMode);
    sources.Append(std::move(object));
  }
  root.Set("captureSources", std::move(sources));
  root.Set("captureNewSequence", settings.newSequence);
  root.Set("captureRackSeeded", settings.rackSeeded);
}

NarrationSettings ReadNarrationSettings(const Json& root) {
  NarrationSettings settings;
  const auto text = [&](std::string_view key, std::string fallback) {
    const Json& value = root.Member(key);
    return value.Kind() == JsonKind::kString ? value.StringOr(fallback) : fallback;
  };
  const auto wide = [&](std::string_view key) {
    const Json& value = root.Member(key);
    return value.Kind() == JsonKind::kString ? value.WideStringOr({}) : std::u16string();
  };
  settings.audioDeviceId = text("narrationAudioDeviceId", "");
  settings.audioDeviceName = wide("narrationAudioDeviceName");
  settings.videoDeviceId = text("narrationVideoDeviceId", "none");
  settings.videoDeviceName = wide("narrationVideoDeviceName");
  settings.muteSequence = BoolAt(root, "narrationMuteSequence", false);
  settings.countInSeconds = std::clamp(IntAt(root, "narrationCountInSeconds", 3), 0, 3);
  settings.alignmentOffsetMs = std::clamp(IntAt(root, "narrationAlignmentOffsetMs", 0), -500, 500);
  settings.recordingsFolder = wide("narrationDirectory");
  return settings;
}

void WriteNarrationSettings(const NarrationSettings& settings, Json& root) {
  root.Set("narrationAudioDeviceId", settings.audioDeviceId);
  root.Set("narrationAudioDeviceName", std::u16string_view(settings.audioDeviceName));
  root.Set("narrationVideoDeviceId", settings.videoDeviceId);
  root.Set("narrationVideoDeviceName", std::u16string_view(settings.videoDeviceName));
  root.Set("narrationMuteSequence", settings.muteSequence);
  root.Set("narrationCountInSeconds", settings.countInSeconds);
  root.Set("narrationAlignmentOffsetMs", settings.alignmentOffsetMs);
}

}  // namespace rhv::app
