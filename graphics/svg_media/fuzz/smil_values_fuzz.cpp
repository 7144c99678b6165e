// Every SMIL reader takes any text without fault, and a clock value it accepts is one it can
// read again from the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/svg_media/smil_values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  rhv::media::SmilValues values;
  rhv::media::ParseSvgValueList(text, values);
  if (values.values.size() > rhv::media::kMaxSmilListEntries) std::abort();
  std::vector<double> keyTimes;
  if (rhv::media::ParseSvgKeyTimes(text, keyTimes)) {
    for (std::size_t i = 1; i < keyTimes.size(); ++i) {
      if (keyTimes[i] < keyTimes[i - 1] || keyTimes[i] > 1.0) std::abort();
    }
  }
  std::vector<rhv::media::SmilKeySpline> splines;
  rhv::media::ParseSvgKeySpline(splines, text);
  std::int64_t first = 0, second = 0;
  if (rhv::media::ParseSvgClockValue(text, first) &&
      (!rhv::media::ParseSvgClockValue(text, second) || first != second)) {
    std::abort();
  }
  return 0;
}
