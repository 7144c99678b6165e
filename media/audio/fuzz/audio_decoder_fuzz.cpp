// Feeds arbitrary bytes through the audio decoder from memory: opening, reading to the end,
// seeking and reading again must never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/audio/audio_decoder.h"

namespace {
class Bytes : public rhv::media::SourceBytesProvider {
 public:
  explicit Bytes(rhv::media::SharedMediaBytes bytes) : bytes_(std::move(bytes)) {}
  rhv::media::SharedMediaBytes Take(std::u16string_view) override { return bytes_; }

 private:
  rhv::media::SharedMediaBytes bytes_;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes bytes(std::make_shared<rhv::media::MediaBytes>(data, data + size));
  rhv::media::AudioDecoder decoder = rhv::media::AudioDecoder::Create();
  if (!decoder.Open(u"fuzz.wav", -1, 44100, 6, &bytes)) return 0;
  std::vector<float> block(4096 * 6);
  for (int i = 0; i < 64 && decoder.Read(block.data(), 4096) == 4096; ++i) {
  }
  decoder.Seek(254016000000 / 10);
  decoder.Read(block.data(), 4096);
  return 0;
}
