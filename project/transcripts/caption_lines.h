#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "project/clips/clip.h"
#include "project/records/caption_word_timing.h"
#include "project/sequences/sequence.h"
#include "project/transcripts/transcript_lines.h"

namespace rhv::project {

// The caption line of a transcript clip that is on screen at a timeline tick.
struct ActiveCaptionLine {
  bool found = false;
  std::uint64_t firstWord = 0;  // into the layout's words
  std::uint64_t endWord = 0;    // one past the last word, at most the word count
  std::int64_t sourceStart = 0;
  std::int64_t sourceEnd = 0;
  std::int64_t timelineStart = 0;  // clipped to the clip
  std::int64_t timelineEnd = 0;
  std::u16string text;  // the words joined with single spaces
};

// Which word is being spoken at a moment: its index (or -1 between words and before the first)
// and how many words have started by then.
struct CaptionWordAt {
  std::int64_t active = -1;
  std::uint64_t count = 0;

  friend bool operator==(const CaptionWordAt&, const CaptionWordAt&) = default;
};

enum class CaptionWordPhase : std::int32_t {
  Said = 0,
  Spoken = 1,
  Coming = 2,
};

// The caption cue under the tick: the first line of the layout whose words say something and
// whose span, mapped through the clip (speed and direction) and cut to its range, holds the
// tick. Nothing for a clip that is no enabled transcript clip.
ActiveCaptionLine CaptionCueAt(const Clip& clip, const TranscriptLayout& layout,
                               std::int64_t tick);
// The words of that cue with their timing: the words part of a caption's word-timing record.
LiveCaptionLine CaptionCueWords(const Clip& clip, const TranscriptLayout& layout,
                                std::int64_t tick);
// The same for the transcript clip under the tick on the sequence's active transcript track,
// laid out under the reading rules in force for it.
LiveCaptionLine CaptionLineAtTime(const Sequence& sequence, std::int64_t tick);

// No word starts before the previous one; each ends by the next one's start, and not before its
// own start.
void OrderCaptionWordTimes(std::vector<LiveCaptionWord>& words);
// Gives every word at least `minLength` ticks without overlaps, inside the line. When the line is
// too short for that, the words share it evenly and the answer is false.
bool SpreadCaptionWordTimes(LiveCaptionLine& line, std::int64_t minLength);
// `tick` counts from the line's timeline start.
CaptionWordAt FindCaptionWordAt(const LiveCaptionLine& line, std::int64_t tick);
CaptionWordPhase CaptionWordState(CaptionWordAt at, std::uint64_t index);

}  // namespace rhv::project
