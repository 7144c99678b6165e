// Feeds arbitrary bytes to the readers of outside media data: the FFmpeg probe from memory under
// several names (so that the image, GIF and container paths are all reached), the GIF timing scan
// and the font naming table reader.
#include <cstddef>
#include <cstdint>

#include "media/probe/font_file.h"
#include "media/probe/gif_timing.h"
#include "media/probe/stream_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_shared<rhv::media::MediaBytes>(data, data + size);
  const char16_t* names[] = {u"fuzz.mp4", u"fuzz.png", u"fuzz.wav"};
  rhv::media::ProbeMediaBytes(names[size % 3], bytes);
  rhv::media::ReadGifTimingFromBytes(bytes);
  rhv::media::FontFileInfo info;
  rhv::media::ReadFontFaceName(data, size, 0, info);
  return 0;
}
