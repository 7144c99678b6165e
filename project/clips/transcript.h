#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rhv::project {

// Where the words of a transcript came from.
enum class TranscriptOrigin : std::int32_t {
  Manual = 0,
  Imported = 1,
  OsApple = 2,
  OsWindows = 3,
  Whisper = 4,  // the offline speech recognizer
};

// One recognised or typed word. Times are source ticks of the transcript clip's media.
struct TranscriptWord {
  std::int64_t sourceStart = 0;
  std::int64_t sourceEnd = 0;
  std::u16string text;
  float confidence = 1.0f;        // 1 when the recognizer gave none
  bool timeInterpolated = false;  // the times were spread over a span, not measured

  friend bool operator==(const TranscriptWord&, const TranscriptWord&) = default;
};

// How one cue's captions differ from the caption style; keyed by the cue's source start.
struct TranscriptCueStyleOverride {
  std::int64_t sourceStart = 0;
  std::uint8_t preset = 0;  // 0 inherit, 1 broadcast, 2 openCaption, 3 newsroom, 4 boldSocial,
                            // 5 minimal
  bool hasBold = false;
  bool bold = false;
  bool hasItalic = false;
  bool italic = false;
  std::uint8_t align = 0;  // 0 inherit, 1 left, 2 center, 3 right

  // An override that changes nothing is never kept.
  bool IsEmpty() const { return preset == 0 && align == 0 && !hasBold && !hasItalic; }

  friend bool operator==(const TranscriptCueStyleOverride&,
                         const TranscriptCueStyleOverride&) = default;
};

// The words of a transcript clip, held whole by the clip. Every edit keeps three rules: word
// starts never decrease and no word ends before it starts (a word may end after the next one
// starts); breaks are ascending and each held once; cue style overrides are never empty,
// ascending by their source start and each key held once.
//
// A break b separates word i - 1 from word i when words[i - 1].sourceStart < b <=
// words[i].sourceStart; a break at or before the first word's start makes the first line start
// at a break.
struct Transcript {
  std::u16string locale;  // language tag of the words; empty when unknown
  TranscriptOrigin origin = TranscriptOrigin::Manual;
  bool userEdited = false;
  std::vector<TranscriptWord> words;
  std::vector<std::int64_t> breakTicks;  // source ticks where a cue is made to start
  std::vector<TranscriptCueStyleOverride> cueStyleOverrides;

  // Drops empty overrides, then orders the rest by key, keeping the first of equal keys.
  void NormalizeCueStyleOverrides();
  // Puts the override in the place of its key, replacing one there; an empty override removes
  // the one with its key instead.
  void SetCueStyleOverride(const TranscriptCueStyleOverride& entry);
  // The override with exactly that key, or null.
  const TranscriptCueStyleOverride* FindCueStyleOverride(std::int64_t sourceStart) const;

  // The breaks with the start of stored word `index` added, so that a cue begins at that word;
  // unchanged for the first word or an index past the words. Changes nothing itself.
  std::vector<std::int64_t> BreaksWithWordStart(std::size_t index) const;
  // The breaks without the one that starts the cue holding stored word `index` (the last break
  // at or before the word's start), so that cue joins the one before; unchanged when there is
  // no such break or the index is past the words. Changes nothing itself.
  std::vector<std::int64_t> BreaksWithoutCueStart(std::size_t index) const;

  friend bool operator==(const Transcript&, const Transcript&) = default;
};

// Raises each word's start to at least the previous word's start, then its end to at least its
// own start, in order.
void NormalizeWordTimes(std::vector<TranscriptWord>& words);

// Breaks ascending and once each, as every reader of them expects.
void SortTranscriptBreaks(Transcript& transcript);

}  // namespace rhv::project
