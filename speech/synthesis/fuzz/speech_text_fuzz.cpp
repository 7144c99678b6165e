// Normalises fuzz text, cuts it into chunks and turns each into token ids: every chunk must be
// non-empty and end in punctuation, and a chunk over the limit must be a single word.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "speech/synthesis/pronunciation.h"
#include "speech/synthesis/speech_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string normalized = rhv::media::NormalizeSpeechText(text);
  const rhv::media::PronunciationLexicon lexicon;
  for (const std::string& chunk : rhv::media::SplitSpeechChunks(normalized, 40)) {
    if (chunk.empty() || std::string_view(".,!?;:").find(chunk.back()) == std::string_view::npos) std::abort();
    if (chunk.size() > 41 && chunk.find(' ') != std::string::npos) std::abort();
    if (rhv::media::PhonemesToTokenIds(rhv::media::PhonemizeText(chunk, lexicon)).size() > 400) std::abort();
  }
  return 0;
}
