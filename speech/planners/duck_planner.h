#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "project/commands/audio_edits/parameter_keys.h"
#include "project/model/project.h"
#include "speech/planners/envelope_source.h"

// Duck Under: music lowered while a voice speaks, as volume keys on each music clip. The plan is
// a pure function of the sequence, the settings and the analyses; DuckUnder applies it.
namespace rhv::project::commands {

struct DuckSettings {
  std::uint64_t voiceTrackId = 0;
  double amountDb = -12.0;   // added to the music's base volume
  double attack = 0.15;      // seconds the drop takes before each phrase
  double hold = 0.3;         // seconds the music stays down after a phrase
  double release = 0.6;      // seconds it takes to come back up
  std::int32_t detection = 0;  // 0 speech (voice activity), 1 level
  float levelGateDb = 32.0f;   // level detection: quiet this far below the voice's loud level
};

enum class DuckStatus : std::int32_t {
  Ok = 0,
  NoMusic = 1,
  NoVoiceTrack = 2,
  NoVoiceClips = 3,
  Analyzing = 4,
  NoAnalysis = 5,
  NoSpeech = 6,
  Locked = 7,
  TooManyKeys = 8,
};

// "ok", "no_music", ... and the sentence shown; codes outside the table are "ok" and empty.
std::string_view DuckStatusName(DuckStatus status);
std::u16string_view DuckStatusText(DuckStatus status);

struct DuckSpan {
  std::int64_t start = 0;
  std::int64_t end = 0;

  friend bool operator==(const DuckSpan&, const DuckSpan&) = default;
};

struct DuckPlan {
  DuckStatus status = DuckStatus::Ok;
  std::uint64_t voiceTrackId = 0;
  double analysisSeconds = 0.0;
  bool levelFallback = false;  // a voice clip's level stood in for missing voice activity
  std::vector<DuckSpan> spans;  // merged speech under the music, sequence ticks
  std::vector<DuckClip> clips;
  std::int64_t lockedClips = 0;
};

DuckPlan PlanDuckUnder(const Sequence& sequence, const Project& project,
                       const std::vector<std::uint64_t>& musicClipIds, const DuckSettings& settings,
                       AudioEnvelopeSource& envelopes);

// The voice track offered by default: the first audio track other than the music's own that
// shows speech, else the first such track, else the first audio track; 0 without one.
std::uint64_t SuggestDuckVoiceTrack(const Sequence& sequence,
                                    const std::vector<std::uint64_t>& musicClipIds,
                                    AudioEnvelopeSource& envelopes);

// The voice clip's speech as (start, end) source seconds: the gaps between its silences inside
// its source range. Without voice activity (or with level detection asked) its level decides,
// and `levelFallback` is set when speech was asked for.
std::vector<std::pair<double, double>> DetectDuckSpeechSpans(const Clip& voiceClip,
                                                             const crl::audio::FeatureTrack* level,
                                                             const crl::audio::VadTrack* voice,
                                                             const DuckSettings& settings,
                                                             bool& levelFallback);

}  // namespace rhv::project::commands
