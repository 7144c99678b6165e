#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/colors/color.h"
#include "project/records/caption_style.h"
#include "project/titles/title_animation.h"

namespace rhv::project {

// One word of a caption as it is shown now. Ticks in the transcript; the cue-relative ends are
// clamped to the cue's length and never come before the start.
struct CaptionTimedWord {
  std::u16string text;
  std::int64_t transcriptStart = 0;
  std::int64_t transcriptEnd = 0;
  std::int64_t cueStart = 0;
  std::int64_t cueEnd = 0;
  std::uint8_t flagged = 0;
};

// Everything a title rasteriser needs to light up the words of a caption as they are spoken, held
// by value so that a frame plan carries it across threads without the document.
struct CaptionWordTiming {
  // The words part.
  std::int64_t transcriptClipId = 0;
  std::int64_t cueTranscriptStart = 0;
  std::int64_t cueTranscriptEnd = 0;
  std::int64_t cueSequenceStart = 0;  // limited to the transcript clip
  std::int64_t cueSequenceEnd = 0;
  std::vector<CaptionTimedWord> words;
  std::uint8_t hasWordTiming = 0;
  std::uint8_t anyWordFlagged = 0;
  // The effective caption style's highlight and its look's fill colour.
  CaptionHighlight highlight;
  crl::Color fill{1.0f, 1.0f, 1.0f, 1.0f};
  // The caption title text's own animation.
  std::uint8_t animationActive = 0;
  std::int32_t animationPreset = 0;
  TitleMotion animationMotion;
  std::int64_t frameDuration = 0;  // of the sequence; 0 without a frame rate
};

}  // namespace rhv::project
