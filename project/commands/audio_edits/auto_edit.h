#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "project/model/project.h"
#include "project/undo/command.h"

// Um/Silence Removal: the records its planner answers with, the range arithmetic it shares with
// the undoable cut, and that cut itself. Ranges are sequence ticks.
namespace rhv::project::commands {

enum class SilenceDetection : std::int32_t {
  Speech = 0,  // listen for voice with the voice-activity track
  Level = 1,   // the clip's own level envelope
};

struct AutoEditRange;

struct AutoEditSettings {
  bool removeSilence = true;
  bool removeFillers = true;
  bool removeRepeats = false;
  // The silence detectors' parameter block, in this order.
  float thresholdDb = 32.0f;  // gate below the clip's loud level
  float hysteresisDb = 3.0f;
  double minSilenceSeconds = 0.35;
  double leadInSeconds = 0.10;
  double leadOutSeconds = 0.12;
  double mergeGapSeconds = 0.20;
  SilenceDetection detection = SilenceDetection::Level;
  std::u16string fillerLanguage;
  std::int64_t softenFrames = 0;  // a dissolve this many frames long at each new picture cut
  std::vector<std::u16string> fillerPhrases;
  std::vector<AutoEditRange> keepRanges;  // only start and end are read
};

enum class AutoEditRangeKind : std::int32_t {
  Silence = 0,
  Filler = 1,
  Repeat = 2,
};

struct AutoEditRange {
  std::int64_t start = 0;
  std::int64_t end = 0;
  AutoEditRangeKind kind = AutoEditRangeKind::Silence;
  std::u16string text;  // the removed words; empty for pauses

  friend bool operator==(const AutoEditRange&, const AutoEditRange&) = default;
};

// "silence", "filler", "repeat"; any value but filler and repeat is "silence".
std::string_view AutoEditRangeKindName(AutoEditRangeKind kind);

enum class AutoEditStatus : std::uint32_t {
  Ready = 0,
  NoSelection = 1,
  NoAudio = 2,
  NoAnalysis = 3,
  Analyzing = 4,
  NoTranscript = 5,
  NothingFound = 6,
  AllSilent = 7,
  Locked = 8,
  NothingToDo = 9,
};

// The name automation publishes ("ready", "no_selection", ...) and the sentence the user reads;
// values from 10 up are "nothing_to_do", "Nothing to do".
std::string_view AutoEditStatusName(AutoEditStatus status);
std::u16string_view AutoEditStatusText(AutoEditStatus status);

struct AutoEditPlan {
  AutoEditStatus status = AutoEditStatus::NoSelection;
  std::vector<AutoEditRange> ranges;         // sorted and apart
  std::vector<std::uint64_t> targetClipIds;  // ascending
  std::int64_t totalRemoved = 0;
  std::int64_t resultingDuration = 0;
  std::int64_t lockedClips = 0;
  std::int64_t transitions = 0;
  std::int64_t lowConfidenceWords = 0;
  std::int64_t tightWords = 0;
  bool transcriptUnavailable = false;
  bool overlappingAudioKept = false;
  double analysisSeconds = 0.0;
  double mediaDurationSeconds = 0.0;
  std::uint64_t mediaId = 0;
  std::uint32_t audioStream = 0;
  std::u16string analysisError;
};

// Sorts the ranges by start, then end, drops empty ones and joins those that overlap or touch:
// a joined range keeps the first one's kind and gathers the texts, ", " between them.
void NormalizeAutoEditRanges(std::vector<AutoEditRange>& ranges);

// Where the track's material ends once the ranges (sorted, apart) are cut out of it.
std::int64_t TrackEndAfterRemoval(const Track& track, const std::vector<AutoEditRange>& ranges);
// The sequence's length after the cut: target tracks as TrackEndAfterRemoval says, the others
// as they are.
std::int64_t ResultingDurationAfterRemoval(const Sequence& sequence,
                                           const std::set<std::uint64_t>& targetTrackIds,
                                           const std::vector<AutoEditRange>& ranges);

// Clips joined through shared link or group ids, transitively; locked when any member's track
// is. In the order of each group's first member; clips that are not found are left out.
struct AutoEditClipGroup {
  std::vector<std::uint64_t> clipIds;
  bool locked = false;
};
std::vector<AutoEditClipGroup> GroupClipsByLinkAndGroup(const Sequence& sequence,
                                                        const std::vector<std::uint64_t>& clipIds);

// The transcript clip that carries the audio clip's words, or null.
const Clip* FindLinkedTranscriptClip(const Sequence& sequence, const Clip& audioClip);

// The undoable cut of a reviewed plan: each range is removed from every track holding one of
// the clips (grown over their link and group shares), the gaps closed; with softenFrames, each
// new picture cut gets a dissolve. None for no clips or no ranges. Labelled by the kinds the
// settings ask for: "Remove Silence", "Remove Filler Words", "Remove Repeated Words", else
// "Um/Silence Removal". Refused when a clip vanished or sits on a locked track.
std::unique_ptr<crl::Command<Project>> UmSilenceRemoval(std::uint64_t sequenceId,
                                                        std::vector<std::uint64_t> clipIds,
                                                        AutoEditSettings settings,
                                                        std::vector<AutoEditRange> ranges);

}  // namespace rhv::project::commands
