// Reads fuzz bytes as a voice table: the reader must accept only a whole, exact table (eight
// voices of 400 rows of 256 values) and refuse everything else without crashing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "speech/synthesis/pronunciation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  rhv::media::SpeechVoiceTable table;
  if (!table.Read(in)) return 0;
  if (table.voices.size() != 8 || table.width != 256 || table.rows != 400) std::abort();
  for (const auto& voice : table.voices) {
    if (voice.size() != 102400) std::abort();
  }
  return 0;
}
