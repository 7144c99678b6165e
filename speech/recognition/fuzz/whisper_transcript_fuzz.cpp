// Reads fuzz bytes as the whisper program's JSON transcript. Whatever the bytes, the reader must
// answer words only on success, each with finite, ordered, non-negative times and text that is
// trimmed and not empty, or the one invalid-transcript sentence and no words.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "speech/recognition/whisper_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  crl::platform::Json document;
  if (!crl::platform::Json::Parse(std::string_view(reinterpret_cast<const char*>(data), size), &document)) {
    return 0;
  }
  std::vector<rhv::media::RecognizerWord> words;
  std::string error;
  const bool ok = rhv::media::whisper::ParseTranscriptDocument(document, &words, &error, {});
  if (!ok) {
    if (!words.empty() || error != rhv::media::whisper::kInvalidTranscript) std::abort();
    return 0;
  }
  double previous = 0.0;
  for (const rhv::media::RecognizerWord& word : words) {
    if (!std::isfinite(word.start) || !std::isfinite(word.end) || word.start < 0.0 ||
        word.end < word.start || word.start < previous || word.text.empty() ||
        !(word.confidence >= 0.0f && word.confidence <= 1.0f) || !word.timeInterpolated) {
      std::abort();
    }
    if (rhv::media::whisper::TrimWhiteSpace(word.text) != word.text) std::abort();
    previous = word.start;
  }
  return 0;
}
