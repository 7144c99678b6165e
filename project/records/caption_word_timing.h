#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/colors/color.h"
#include "project/records/caption_style.h"
#include "project/titles/title_animation.h"

namespace rhv::project {

// A word of the caption cue on screen; start and end count from the cue's timeline start,
// clamped to the cue's length and never before the start.
struct LiveCaptionWord {
  std::u16string text;
  std::int64_t sourceStart = 0;
  std::int64_t sourceEnd = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool interpolated = false;

  friend bool operator==(const LiveCaptionWord&, const LiveCaptionWord&) = default;
};

// The cue on screen with every word's time, made monotonic so that a word-by-word highlight
// can follow the speech. Empty (no words, clip 0) when no cue is on screen.
struct LiveCaptionLine {
  std::uint64_t clipId = 0;
  std::int64_t sourceStart = 0;
  std::int64_t sourceEnd = 0;
  std::int64_t timelineStart = 0;  // limited to the transcript clip
  std::int64_t timelineEnd = 0;
  std::vector<LiveCaptionWord> words;
  // The word times can drive a word-by-word display: one word unit per word, a clip played
  // forwards, and times that say something.
  bool timingUsable = false;
  bool anyInterpolated = false;

  friend bool operator==(const LiveCaptionLine&, const LiveCaptionLine&) = default;
};

// Everything a title rasteriser needs to light up the words of a caption as they are spoken:
// the words shown now, the effective style's highlight and look, and the caption title's own
// animation. Held by value so that a frame plan carries it across threads without the document.
struct CaptionWordTiming : LiveCaptionLine {
  CaptionHighlight highlight;
  crl::Color fill{1.0f, 1.0f, 1.0f, 1.0f};  // the caption text's own fill
  bool animationActive = false;
  TitleAnimationType animationPreset = TitleAnimationType::Still;
  TitleMotion animationMotion;     // its own preset is not read: animationPreset takes its place
  std::int64_t frameDuration = 0;  // of the sequence; 0 without a frame rate

  friend bool operator==(const CaptionWordTiming&, const CaptionWordTiming&) = default;
};

}  // namespace rhv::project
