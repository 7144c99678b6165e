#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/captions/caption_track.h"
#include "platform/time/rational.h"
#include "project/clips/transcript.h"
#include "project/commands/caption_clips/caption_clip_commands.h"
#include "project/model/project.h"
#include "project/records/caption_style.h"
#include "project/sequences/transcript_rules.h"
#include "project/undo/command.h"

// Finished transcriptions and picked subtitle files reaching the document: transcripts written
// onto transcript clips (made where needed), cue lists imported as transcript clips, and host
// clips given Captions effects that read the result, each as one undo step. The steps run on a
// private copy of the project; only when every one of them succeeded are the edited sequence and
// the id counter taken over, so a failing step refuses the whole operation.
namespace rhv::project::commands {

struct RecognizedTranscript {
  std::uint64_t clipId = 0;  // the transcribed audio clip
  Transcript transcript;
};

struct TranscriptionCaptionTarget {
  std::uint64_t sourceClipId = 0;             // a transcribed clip
  std::uint64_t hostClipId = 0;               // the clip that shows its captions
  std::shared_ptr<const CaptionStyle> style;  // may be empty
};

// A subtitle file to import. The key stands for the transcript track it will become.
struct CaptionTranscriptSource {
  std::uint64_t key = 0;
  std::u16string path;
  std::shared_ptr<const exporting::CaptionTrack> cues;
};

// The transcribed clip as it was when recognition started.
struct RecognizedClipState {
  std::uint64_t clipId = 0;
  std::uint64_t sourceId = 0;
  std::int32_t streamIndex = 0;
  std::int64_t sourceIn = 0;
  std::int64_t sourceOut = 0;
  std::int64_t timelineStart = 0;
  std::int64_t timelineDuration = 0;
  crl::Rational rate{1, 1};
  bool reverse = false;
  bool preservePitch = true;
  std::uint64_t linkGroupId = 0;

  // The state of the clip now.
  static RecognizedClipState Of(const Clip& clip);
};

// Whether the clip is still the material the result was made from: rates compare as fractions.
bool SameRecognizedClip(const RecognizedClipState& a, const RecognizedClipState& b);

struct LinkedTranscript {
  std::uint64_t clipId = 0;
  Transcript transcript;

  friend bool operator==(const LinkedTranscript&, const LinkedTranscript&) = default;
};

// A recognition result with what it was made from, so that a clip changed since is noticed.
// The key stands for the transcript track the result will be written to.
struct CaptionRecognizedSource {
  std::uint64_t key = 0;
  RecognizedTranscript result;
  RecognizedClipState clip;
  std::vector<LinkedTranscript> linkedTranscripts;  // the clip's transcript clips back then
};

inline constexpr std::size_t kMaxCaptionTranscriptSources = 16;
inline constexpr std::size_t kMaxCaptionRecognizedSources = 4096;
inline constexpr std::uint64_t kMaxCaptionSourceBytes = 32ull * 1024 * 1024;

// The transcripts of the clip's grouped transcript clips, in grouping order.
std::vector<LinkedTranscript> LinkedTranscriptsOf(const Sequence& sequence, std::uint64_t clipId);

// For every host that exists: the transcribed clips linked with it, else those whose timeline
// range overlaps it.
std::vector<TranscriptionCaptionTarget> BuildTranscriptionCaptionTargets(
    const Sequence& sequence, const std::vector<std::uint64_t>& transcribedClipIds,
    const std::vector<std::uint64_t>& hostClipIds);

// Whether the sources are few and small enough to be held by one command: at most 16 subtitle
// files and 4096 recognition results, every file with a non-zero key of its own and cues, and
// 32 MiB of data in all.
bool CaptionSourcesFitBudget(const std::vector<CaptionTranscriptSource>& transcriptSources,
                             const std::vector<CaptionRecognizedSource>& recognizedSources);

// Writes each transcript onto its clip's transcript clip. Transcript clips made for clips of one
// track share one new transcript track while they do not overlap. Every caption target then gets
// a Captions effect on its host reading its source clip's transcript track, unless one already
// reads it. The hosts' effects, new or found, go to `applied`.
std::unique_ptr<crl::Command<Project>> ApplyTranscriptionResults(
    std::uint64_t sequenceId, std::vector<RecognizedTranscript> recognized,
    std::vector<TranscriptionCaptionTarget> captionTargets, AppliedCaptionTargets applied);

// ApplyCaptionEffects, after first importing the subtitle files and writing the recognition
// results; a source's key given as the source track stands for the transcript track it became.
// A recognition result whose clip changed since is out of date and refuses the command. Without
// sources it is exactly ApplyCaptionEffects.
std::unique_ptr<crl::Command<Project>> ApplyCaptionEffectsWithSources(
    std::uint64_t sequenceId, std::vector<CaptionEffectTarget> targets, std::uint64_t sourceTrackId,
    CaptionStyle style, TranscriptRules rules,
    std::vector<CaptionTranscriptSource> transcriptSources, AppliedCaptionTargets applied,
    std::vector<CaptionRecognizedSource> recognizedSources);

}  // namespace rhv::project::commands
