// Feeds arbitrary bytes through the video decoder from memory: opening, reading every picture,
// seeking back and reading again must never crash, hang or leak.
#include <cstddef>
#include <cstdint>

#include "media/video/video_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rhv::media::FixedSourceBytes bytes(std::make_shared<rhv::media::MediaBytes>(data, data + size));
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
