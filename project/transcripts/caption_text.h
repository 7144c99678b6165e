#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/colors/color.h"
#include "project/records/caption_style.h"
#include "project/records/caption_word_timing.h"
#include "project/titles/title_animation.h"
#include "project/transcripts/caption_lines.h"

namespace rhv::project {

// The text a caption shows at a moment, with the live line's word behind each word of it.
struct CaptionText {
  std::u16string text;
  // Empty when the text cannot be matched word for word.
  std::vector<std::uint64_t> wordIndices;

  friend bool operator==(const CaptionText&, const CaptionText&) = default;
};

// One word unit of the shown text: its character range and how it is drawn.
struct CaptionWordStyle {
  TitleTextUnit range;
  TitleUnitTransform transform;

  friend bool operator==(const CaptionWordStyle&, const CaptionWordStyle&) = default;
};

// White space is kept and starts a new word; title case capitalises each word's first letter and
// lowers the rest.
std::u16string ApplyTextCase(std::u16string_view text, CaptionCasing textCase);

// The whole line, broken into display rows under the rules.
CaptionText CaptionLineText(const ActiveCaptionLine& active, const TranscriptRules& rules,
                            const LiveCaptionLine& live, CaptionCasing textCase);
// What the style's window shows `tick` ticks into the line: the whole line, the spoken word
// alone (nothing between words), or a run of the last words said up to the spoken one.
CaptionText CaptionWindowText(const ActiveCaptionLine& active, const TranscriptRules& rules,
                              const LiveCaptionLine& live, std::int64_t tick,
                              const CaptionStyle& style);
// The words part of a caption's word-timing record for the words shown now: nothing at all for
// no index, the cue whole when the indices are all of its words in order, else the cue with only
// the listed words, in list order (indices past the words are skipped).
LiveCaptionLine BuildCaptionWordTiming(const LiveCaptionLine& cue,
                                       const std::vector<std::uint64_t>& indices);
// Each word's (start, end) when the timing is usable, else nothing.
std::vector<std::pair<std::int64_t, std::int64_t>> CaptionWordMarks(const LiveCaptionLine& cue);
// One state per word unit of the shown text `tick` ticks into the cue: the spoken word tinted
// and scaled in over the attack, said words in the said colour, coming words faded, laid over the
// caption's unit animation timed by the words. Empty when nothing follows the words.
std::vector<CaptionWordStyle> EvaluateWordUnitStates(std::u16string_view text,
                                                     const CaptionWordTiming& timing,
                                                     std::int64_t tick);

}  // namespace rhv::project
