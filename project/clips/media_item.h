#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/rational.h"
#include "project/clips/analysis_samples.h"
#include "project/clips/color_info.h"

namespace rhv::project {

// Interlacing of a picture.
enum class FieldOrder : std::uint8_t {
  Source = 0,
  Progressive = 1,
  UpperFirst = 2,
  LowerFirst = 3,
};

// How a picture's alpha is to be read.
enum class AlphaMode : std::uint8_t {
  Source = 0,
  Straight = 1,
  Premultiplied = 2,
  Ignore = 3,
};

enum class InterpretRotation : std::uint8_t {
  Source = 0,
  None = 1,
  Clockwise90 = 2,
  Clockwise180 = 3,
  Clockwise270 = 4,
};

enum class AudioChannelMapping : std::uint8_t {
  Source = 0,
  Mono = 1,
  Stereo = 2,
  Left = 3,
  Right = 4,
};

enum class OptimizedMediaState : std::int32_t {
  NotRequested = 0,
  Queued = 1,
  Ready = 2,
  Failed = 3,
};

// The user's overrides of what the file says; every default keeps the file's own value.
struct MediaInterpretation {
  crl::Rational frameRate{0, 1};
  crl::Rational pixelAspect{0, 1};
  FieldOrder fieldOrder = FieldOrder::Source;
  AlphaMode alpha = AlphaMode::Source;
  InterpretRotation rotation = InterpretRotation::Source;
  AudioChannelMapping audioChannels = AudioChannelMapping::Source;
  std::int32_t audioStreamIndex = -1;  // the file's default stream
};

struct MediaMetadata {
  std::u16string title;
  std::u16string creator;
  std::u16string description;
  std::u16string rights;
  std::u16string date;
  std::u16string keywords;
};

struct MediaBeats {
  std::vector<std::int64_t> ticks;  // source ticks, strictly increasing, none negative
  double bpm = 0.0;
  double confidence = 0.0;
  std::int32_t streamIndex = 0;
};

// Stabilization data of the older form: positions of the picture as fractions of its size at
// strictly increasing source ticks. Held only while an older project is being converted.
struct MediaStabilizeSamples {
  std::vector<std::int64_t> ticks;
  std::vector<float> x;
  std::vector<float> y;
  std::int32_t streamIndex = 0;
};

struct MediaSceneColorRun {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::int64_t count = 1;  // samples covered, after those of the runs before it
};

struct MediaSceneColors {
  std::vector<MediaSceneColorRun> runs;
  std::int64_t sampleInterval = 0;  // ticks between samples
  std::int32_t streamIndex = 0;
};

struct MediaTrackedTarget {
  std::int32_t version = 1;
  std::uint64_t id = 0;
  std::u16string name;
  std::int32_t streamIndex = 0;
  crl::Rational frameRate{0, 1};
  std::int64_t rangeStart = 0;
  std::int64_t frameCount = 0;
  std::int64_t seedTime = 0;
  // The box the tracking started from.
  double seedX = 0.0;
  double seedY = 0.0;
  double seedWidth = 0.0;
  double seedHeight = 0.0;
  std::int32_t analyzedWidth = 0;
  std::int32_t analyzedHeight = 0;
  TrackedTargetSampleList samples;
  // The identity of the file that was analysed.
  std::uint64_t identityHigh = 0;
  std::uint64_t identityLow = 0;
};

struct MediaStabilization {
  std::int32_t version = 1;
  std::int32_t model = 0;  // see stabilization_model.h
  std::int32_t streamIndex = 0;
  crl::Rational frameRate{0, 1};
  std::int64_t frameCount = 0;
  std::int32_t analyzedWidth = 0;
  std::int32_t analyzedHeight = 0;
  StabilizationSampleList samples;
  std::uint64_t identityHigh = 0;
  std::uint64_t identityLow = 0;
};

// Where an audio file extracted from a clip for editing came from.
struct MediaAudioEditOrigin {
  bool extracted = false;
  std::uint64_t originMediaId = 0;
  std::uint64_t originClipId = 0;
  std::int64_t originSourceIn = 0;
  std::int64_t originSourceOut = 0;
  std::int64_t extractStart = 0;
  std::int64_t handleTicks = 0;
  std::int32_t originStreamIndex = 0;
};

// Why an item is offline. Every reason is 0 while the item is online; the volume monitor
// adds codes of its own.
inline constexpr std::uint32_t kOfflineFileNotFound = 1;

// What stabilizationStatus says about the item's stabilization.
inline constexpr std::int32_t kStabilizationNone = 0;
inline constexpr std::int32_t kStabilizationAnalysed = 3;
inline constexpr std::int32_t kStabilizationReanalyse = 4;

inline constexpr std::int64_t kNoPosterFrame = std::numeric_limits<std::int64_t>::min();

// One source of the project. A value: copies are deep, except that the sample lists of the
// tracked targets and of the stabilization are shared, since an analysis replaces its list
// whole. Fields without a key in the project file: pixelAspectKnown, offlineReason,
// stabilizationStatus and stabilizationMessage.
struct MediaItem {
  // What the item is, first match winning: "font" (it has font faces), "animation", "image",
  // "video" (a video stream), "audio" (an audio stream), else "unknown".
  std::u16string_view KindName() const;

  std::uint64_t id = 0;
  std::string bundledSoundId;
  std::u16string path;
  std::u16string name;
  std::u16string fileName;
  std::u16string relativePath;
  std::uint64_t identityHigh = 0;
  std::uint64_t identityLow = 0;
  std::uint64_t fileSize = 0;
  std::int64_t sourceWriteStamp = 0;
  std::int64_t sourceChangeStamp = 0;
  std::int64_t duration = 0;
  std::int64_t videoDuration = 0;
  crl::Rational frameRate{0, 1};
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t videoStreams = 0;
  std::int32_t audioStreams = 0;
  std::int32_t sampleRate = 0;
  std::int32_t channelCount = 0;
  std::u16string codec;
  std::u16string pixelFormat;
  std::int32_t videoBitDepth = 0;
  std::int32_t codecProfile = -99;  // -99: not reported
  std::int32_t codecLevel = -99;
  bool stillImage = false;
  bool animatedImage = false;                // never also a still image
  std::int32_t animatedImageLoopCount = -1;  // -1: the file gives none
  std::vector<std::u16string> fontFamilies;
  crl::Rational pixelAspect{1, 1};
  FieldOrder fieldOrder = FieldOrder::Progressive;
  AlphaMode alphaMode = AlphaMode::Straight;
  std::int32_t rotationDegrees = 0;  // 0 to 359
  MediaInterpretation interpretation;
  bool pixelAspectKnown = false;  // the project file gave pixelAspect
  ColorInfo color;
  ColorInfo colorOverride;
  MediaMetadata metadata;
  bool offline = false;
  std::uint32_t offlineReason = 0;
  bool softwareDecodeOnly = false;
  std::int32_t labelColor = 0;
  std::int64_t posterFrame = kNoPosterFrame;
  std::u16string optimizedPath;
  OptimizedMediaState optimizedState = OptimizedMediaState::NotRequested;
  std::int32_t optimizedWidth = 0;
  std::int32_t optimizedHeight = 0;
  std::u16string optimizedCodec;
  std::u16string optimizedError;
  std::optional<MediaBeats> beats;
  std::optional<MediaStabilizeSamples> stabilize;  // never written
  std::optional<MediaSceneColors> sceneColors;
  std::vector<MediaTrackedTarget> trackedTargets;
  std::int32_t stabilizationStatus = kStabilizationNone;
  std::optional<MediaStabilization> stabilization;
  std::u16string stabilizationMessage;  // why the stabilization must be analysed again
  MediaAudioEditOrigin audioEdit;
};

}  // namespace rhv::project
