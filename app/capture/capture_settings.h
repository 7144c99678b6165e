#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"

// The capture rack as the settings file keeps it: "captureSources", "captureNewSequence" and
// "captureRackSeeded". Ids, tracks, frame rates, crops and the missing flag are not kept.
namespace rhv::app {

struct SavedCaptureSource {
  std::int32_t kind = 0;
  std::string deviceId;
  std::u16string name;
  bool enabled = true;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bitrate = 0;
  bool captureCursor = true;
  float gainDb = 0;
  bool toNewTrack = true;
  float boxX = 0;
  float boxY = 0;
  float boxWidth = 1;
  float boxHeight = 1;
  std::int32_t scaleMode = 0;  // the settings numbering: 1 stretch, 2 fit, 3 fill
};

struct CaptureSettings {
  std::vector<SavedCaptureSource> sources;
  bool newSequence = false;
  bool rackSeeded = false;
  // The recordings folder of the preferences ("narrationDirectory"), read only here.
  std::u16string recordingsFolder;
};

// Narration's sticky choices as the settings file keeps them ("narrationAudioDeviceId" ...),
// and the recordings folder it shares with capture.
struct NarrationSettings {
  std::string audioDeviceId;
  std::u16string audioDeviceName;
  std::string videoDeviceId = "none";
  std::u16string videoDeviceName;
  bool muteSequence = false;
  std::int32_t countInSeconds = 3;     // clamped to 0..3 when read
  std::int32_t alignmentOffsetMs = 0;  // clamped to -500..500 when read
  std::u16string recordingsFolder;     // "narrationDirectory", never written here
};

// Absent keys and values of the wrong type read as their defaults.
NarrationSettings ReadNarrationSettings(const crl::platform::Json& root);
// Sets the seven narration keys on the settings object.
void WriteNarrationSettings(const NarrationSettings& settings, crl::platform::Json& root);

// Absent keys and values of the wrong type read as their defaults.
CaptureSettings ReadCaptureSettings(const crl::platform::Json& root);
// Sets the three keys on the settings object.
void WriteCaptureSettings(const CaptureSettings& settings, crl::platform::Json& root);

}  // namespace rhv::app
