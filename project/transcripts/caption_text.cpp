#include "project/transcripts/caption_text.h"

#include <algorithm>

#include "platform/text/char_class.h"
#include "platform/time/saturating_ticks.h"
#include "project/titles/title_text_units.h"
#include "project/titles/title_unit_motion.h"
#include "project/titles/title_unit_transform.h"

namespace rhv::project {
namespace {

using crl::ticks::SaturatingAdd;

constexpr int kMinRunWords = 2;
constexpr int kMaxRunWords = 8;
// How long one word's move lasts when the animation does not say.
constexpr std::int64_t kFadeUnitDuration = 20321280000;  // 0.08 s
constexpr std::int64_t kUnitDuration = 30481920000;      // 0.12 s

bool IsCaseBreak(char16_t c) {
  return c == u'\n' || c == u'\r' || crl::platform::IsWhiteSpaceUnit(c);
}

std::vector<std::uint64_t> AllIndices(std::size_t count) {
  std::vector<std::uint64_t> indices(count);
  for (std::size_t i = 0; i < count; ++i)
    indices[i] = i;
  return indices;
}

// The words [first, last] joined with single spaces, cased.
CaptionText WordRange(const LiveCaptionLine& live, std::uint64_t first, std::uint64_t last,
                      CaptionCasing textCase) {
  CaptionText shown;
  std::u16string text;
  for (std::uint64_t i = first; i <= last; ++i) {
    if (i > first) text += u' ';
    text += live.words[i].text;
    shown.wordIndices.push_back(i);
  }
  shown.text = ApplyTextCase(text, textCase);
  return shown;
}

}  // namespace

std::u16string ApplyTextCase(std::u16string_view text, CaptionCasing textCase) {
  if (textCase == CaptionCasing::AsWritten) return std::u16string(text);
  std::u16string out;
  out.reserve(text.size());
  bool wordStart = true;
  for (const char16_t c : text) {
    if (IsCaseBreak(c)) {
      out += c;
      wordStart = true;
      continue;
    }
    switch (textCase) {
      case CaptionCasing::Uppercase:
        out += crl::platform::UpperCaseUnit(c);
        break;
      case CaptionCasing::Lowercase:
        out += crl::platform::LowerCaseUnit(c);
        break;
      default:
        out += wordStart ? crl::platform::UpperCaseUnit(c) : crl::platform::LowerCaseUnit(c);
        break;
    }
    wordStart = false;
  }
  return out;
}

CaptionText CaptionLineText(const ActiveCaptionLine& active, const TranscriptRules& rules,
                            const LiveCaptionLine& live, CaptionCasing textCase) {
  CaptionText shown;
  shown.text = ApplyTextCase(JoinTranscriptLines(active.text, rules), textCase);
  if (SplitTitleUnits(shown.text, TitleUnit::Word).size() == live.words.size())
    shown.wordIndices = AllIndices(live.words.size());
  return shown;
}

CaptionText CaptionWindowText(const ActiveCaptionLine& active, const TranscriptRules& rules,
                              const LiveCaptionLine& live, std::int64_t tick,
                              const CaptionStyle& style) {
  if (!active.found) return {};
  if (style.window == CaptionWindow::Line || !live.timingUsable || live.words.empty())
    return CaptionLineText(active, rules, live, style.textCase);
  const auto run =
      static_cast<std::uint64_t>(std::clamp(style.runWords, kMinRunWords, kMaxRunWords));
  const CaptionWordAt at = FindCaptionWordAt(live, tick);
  if (at.active < 0) {
    // Between words a word window shows nothing; a run shows what was last said.
    if (style.window == CaptionWindow::Word || at.count == 0) return {};
    return WordRange(live, at.count > run ? at.count - run : 0, at.count - 1, style.textCase);
  }
  const auto spoken = static_cast<std::uint64_t>(at.active);
  if (style.window == CaptionWindow::Word) return WordRange(live, spoken, spoken, style.textCase);
  return WordRange(live, spoken + 1 > run ? spoken + 1 - run : 0, spoken, style.textCase);
}

LiveCaptionLine BuildCaptionWordTiming(const LiveCaptionLine& cue,
                                       const std::vector<std::uint64_t>& indices) {
  if (indices.empty()) return {};
  if (indices == AllIndices(cue.words.size())) return cue;
  LiveCaptionLine selected = cue;
  selected.words.clear();
  for (const std::uint64_t index : indices) {
    if (index < cue.words.size()) selected.words.push_back(cue.words[index]);
  }
  return selected;
}

std::vector<std::pair<std::int64_t, std::int64_t>> CaptionWordMarks(const LiveCaptionLine& cue) {
  std::vector<std::pair<std::int64_t, std::int64_t>> marks;
  if (!cue.timingUsable) return marks;
  marks.reserve(cue.words.size());
  for (const LiveCaptionWord& word : cue.words)
    marks.emplace_back(word.start, word.end);
  return marks;
}

std::vector<CaptionWordStyle> EvaluateWordUnitStates(std::u16string_view text,
                                                     const CaptionWordTiming& timing,
                                                     std::int64_t tick) {
  if (text.empty()) return {};
  CaptionWordTiming line = timing;
  if (line.frameDuration > 0) SpreadCaptionWordTimes(line, line.frameDuration);
  const CaptionHighlight& highlight = line.highlight;
  const bool karaoke = highlight.enabled && line.timingUsable && !line.words.empty();
  if (!karaoke && !line.animationActive) return {};
  if (!line.timingUsable || line.words.empty()) return {};
  const std::vector<TitleTextUnit> units = SplitTitleUnits(text, TitleUnit::Word);
  if (units.size() != line.words.size()) return {};

  // The spoken word is looked up half a frame ahead, so a word that starts within a frame
  // already shows on it.
  const std::int64_t lookup =
      line.frameDuration >= 1 ? SaturatingAdd(tick, line.frameDuration / 2) : tick;
  const CaptionWordAt at = FindCaptionWordAt(line, lookup);

  std::vector<TitleUnitTransform> transforms;
  if (line.animationActive) {
    TitleMotion motion = line.animationMotion;
    if (line.animationPreset != TitleAnimationType::Still) motion.preset = line.animationPreset;
    std::int64_t unitLength = motion.unitDuration;
    if (unitLength < 1)
      unitLength =
          motion.preset == TitleAnimationType::RevealByUnit ? kFadeUnitDuration : kUnitDuration;
    TitleUnitTimes marks = CaptionWordMarks(line);
    for (auto& [start, end] : marks) {
      const std::int64_t length = end - start;
      const std::int64_t move = length > 0 && length < unitLength ? length : unitLength;
      end = SaturatingAdd(start, std::max<std::int64_t>(move, 1));
    }
    transforms = EvaluateUnitTransforms(text, TitleUnit::Word, marks, motion, tick);
  }
  if (transforms.size() != units.size()) transforms.assign(units.size(), TitleUnitTransform());

  std::vector<CaptionWordStyle> styles;
  styles.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    TitleUnitTransform transform = transforms[i];
    if (karaoke) {
      TitleUnitTransform style;
      switch (CaptionWordState(at, i)) {
        case CaptionWordPhase::Spoken: {
          double progress = 1.0;
          if (highlight.attack >= 1) {
            const std::int64_t start = line.words[i].start;
            progress = start >= lookup ? 0.0
                                       : std::min(1.0, static_cast<double>(lookup - start) /
                                                           static_cast<double>(highlight.attack));
          }
          style.scaleX = style.scaleY = 1.0 + (highlight.spokenScale - 1.0) * progress;
          style.color = highlight.spokenFill;
          style.colorMix = progress;
          break;
        }
        case CaptionWordPhase::Coming:
          style.opacity = highlight.comingOpacity;
          break;
        case CaptionWordPhase::Said:
          if (highlight.saidFill != line.fill) {
            style.color = highlight.saidFill;
            style.colorMix = 1.0;
          }
          break;
      }
      ComposeUnitTransform(transform, style);
    }
    styles.push_back({units[i], transform});
  }
  return styles;
}

}  // namespace rhv::project
