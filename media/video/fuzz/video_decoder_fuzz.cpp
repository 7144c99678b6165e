// Feeds arbitrary bytes through the video decoder from memory: opening, reading every picture,
// seeking back and reading again must never crash, hang or leak.
#include <cstddef>
#include <cstdint>

#include "media/video/video_decoder.h"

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
  rhv::project::MediaItem item;
  item.path = u"fuzz.mp4";
  rhv::media::VideoDecoder decoder = rhv::media::VideoDecoder::Create();
  if (!decoder.Open(item, &bytes)) return 0;
  for (int i = 0; i < 64 && decoder.ReadFrame(); ++i) {
  }
  decoder.Seek(0);
  for (int i = 0; i < 8 && decoder.ReadFrame(); ++i) {
  }
  return 0;
}
