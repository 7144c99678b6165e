#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "project/clips/clip.h"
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

// A word of the line on screen; start and end count from the line's timeline start.
struct LiveCaptionWord {
  std::u16string text;
  std::int64_t sourceStart = 0;
  std::int64_t sourceEnd = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool interpolated = false;

  friend bool operator==(const LiveCaptionWord&, const LiveCaptionWord&) = default;
};

// The line on screen with every word's time, made monotonic so that a word-by-word highlight
// can follow the speech. Empty (no words, clip 0) when no line is on screen.
struct LiveCaptionLine {
  std::uint64_t clipId = 0;
  std::int64_t sourceStart = 0;
  std::int64_t sourceEnd = 0;
  std::int64_t timelineStart = 0;
  std::int64_t timelineEnd = 0;
  std::vector<LiveCaptionWord> words;
  // The word times can drive a word-by-word display: one word unit per word, a clip played
  // forwards, and times that say something.
  bool timingUsable = false;
  bool anyInterpolated = false;

  friend bool operator==(const LiveCaptionLine&, const LiveCaptionLine&) = default;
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

// The first line of the layout under the tick whose words say something; lines map through the
// clip (speed and direction) and are cut to its range. Nothing for a clip that is no enabled
// transcript clip.
ActiveCaptionLine FindCaptionLineAt(const Clip& clip, const TranscriptLayout& layout,
                                    std::int64_t tick);
LiveCaptionLine BuildLiveCaptionLine(const Clip& clip, const TranscriptLayout& layout,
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
