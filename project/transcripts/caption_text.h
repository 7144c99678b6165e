#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/colors/color.h"
#include "project/records/caption_style.h"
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

// What the word styles of one caption layer are computed from: the live line cut to the shown
// words, the caption style's highlight, and the caption's own look.
struct CaptionWordHighlight : LiveCaptionLine {
  bool enabled = false;
  crl::Color spokenFill{1, 1, 1, 1};
  crl::Color saidFill{1, 1, 1, 1};
  double comingOpacity = 1.0;
  double spokenScale = 1.0;
  std::int64_t attack = 0;
  crl::Color textFill{1, 1, 1, 1};  // the caption text's own fill
  bool hasUnitAnimation = false;    // the caption's title carries a unit animation
  TitleAnimationType presetOverride = TitleAnimationType::Still;  // Still: none
  TitleMotion unitMotion;
  std::int64_t frameLength = 0;  // one frame of the sequence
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
// The line with only the listed words, in list order; indices past the words are skipped.
LiveCaptionLine SelectCaptionWords(const LiveCaptionLine& line,
                                   const std::vector<std::uint64_t>& indices);
// Each word's (start, end) when the timing is usable, else nothing.
std::vector<std::pair<std::int64_t, std::int64_t>> CaptionWordMarks(
    const CaptionWordHighlight& highlight);
// One style per word unit of the shown text `tick` ticks into the line: the spoken word tinted
// and scaled in over the attack, said words in the said colour, coming words faded, laid over the
// caption's unit animation timed by the words. Empty when nothing follows the words.
std::vector<CaptionWordStyle> BuildCaptionWordStyles(std::u16string_view text,
                                                     const CaptionWordHighlight& highlight,
                                                     std::int64_t tick);

}  // namespace rhv::project
