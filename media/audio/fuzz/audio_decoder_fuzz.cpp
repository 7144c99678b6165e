// Feeds arbitrary bytes through the audio decoder from memory: opening, reading to the end,
// seeking and reading again must never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/audio/audio_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rhv::media::FixedSourceBytes bytes(std::make_shared<rhv::media::MediaBytes>(data, data + size));
  rhv::media::AudioDecoder decoder = rhv::media::AudioDecoder::Create();
  if (!decoder.Open(u"fuzz.wav", -1, 44100, 6, &bytes)) return 0;
  std::vector<float> block(4096 * 6);
  for (int i = 0; i < 64 && decoder.Read(block.data(), 4096) == 4096; ++i) {
  }
  decoder.Seek(254016000000 / 10);
  decoder.Read(block.data(), 4096);
  return 0;
}
