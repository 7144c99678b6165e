#pragma once

#include <string_view>
#include <vector>

#include "project/clips/transcript.h"
#include "project/sequences/sequence.h"
#include "project/sequences/transcript_rules.h"

namespace rhv::project {

// The caption reading rules in force for a transcript of the sequence: the sequence's own
// rules when it has them, otherwise the defaults for the transcript's script.
TranscriptRules EffectiveTranscriptRules(const Sequence& sequence, const Transcript& transcript);

// The default rules for words of these texts. Kana, CJK ideographs and Hangul syllables carry
// far more per character than Latin letters, so when they make up at least half of the
// characters, lines hold 16 characters and are read at 8 characters a second.
TranscriptRules DefaultTranscriptRulesForWords(const std::vector<std::u16string_view>& wordTexts);
TranscriptRules DefaultTranscriptRulesForWords(const std::vector<TranscriptWord>& words);

// The rules the sequence's captions read by: its own rules when set, else the defaults for the
// words of the first enabled transcript clip with words on the active transcript track, else the
// plain defaults.
TranscriptRules SequenceTranscriptRules(const Sequence& sequence);

}  // namespace rhv::project
