#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/capture/frames/capture_frame.h"
#include "platform/time/rational.h"
#include "project/capture/capture_layout.h"
#include "project/sequences/sequence_settings.h"

// The capture rack's records: what a source is, what can be captured, and where a take lands.
namespace rhv::app {

enum class CaptureSourceKind : std::int32_t {
  Screen = 0,
  Window = 1,
  Camera = 2,
  CaptureCard = 3,
  Microphone = 4,
  SystemAudio = 5,
  ApplicationAudio = 6,
  Stream = 7,
};

// "screen", "window", ...; "screen" for a kind outside the table.
const char* CaptureKindAutomationName(std::int32_t kind);
// "Screen", "Window", ...; "Source" for a kind outside the table.
const char16_t* CaptureKindDisplayName(std::int32_t kind);
bool IsVideoKind(std::int32_t kind);
// The kinds the rack offers, capture cards being listed among the cameras.
std::vector<std::int32_t> CaptureSourceKinds();

struct CaptureSource {
  std::uint64_t id = 0;  // never 0, never reused within a run
  std::int32_t kind = 0;
  std::string deviceId;  // empty: the source's default
  std::u16string name;
  bool enabled = true;
  bool missing = false;  // its device was not found when the rack was restored
  std::uint64_t trackId = 0;
  bool toNewTrack = true;
  std::int32_t width = 0;  // 0: the source's own size
  std::int32_t height = 0;
  crl::Rational frameRate{0, 1};  // a zero part: the source's own rate
  std::int32_t bitrate = 0;       // 0: the writer chooses
  bool captureCursor = false;
  float gainDb = 0;
  CaptureSourceLayout layout;
};

struct CaptureSourceOption {
  std::string id;
  std::u16string name;
  bool isDefault = false;
  bool available = true;
  std::int32_t sampleRate = 0;  // audio endpoints only
  std::int32_t channels = 0;
  std::vector<media::capture::CaptureVideoFormat> formats;
};

struct CaptureDestination {
  bool newSequence = false;  // false: the sequence active when recording starts
  std::u16string name;
  project::SequenceSettings settings;
};

// A usable size, rate and sound format, and a name ("Capture 01" when empty).
void NormalizeDestination(std::u16string& name, project::SequenceSettings& settings);

}  // namespace rhv::app
