// Reads fuzz bytes as a pronunciation lexicon and looks words up in it: whatever the bytes, the
// reader keeps only entries it read whole, and a lookup always answers.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "speech/synthesis/pronunciation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  rhv::media::PronunciationLexicon lexicon;
  lexicon.Read(in);
  for (const char* word : {"hello", "the", "zebra", "'bout"}) {
    const std::string phonemes = lexicon.Lookup(word);
    (void)rhv::media::PhonemesToTokenIds(phonemes);
  }
  return 0;
}
