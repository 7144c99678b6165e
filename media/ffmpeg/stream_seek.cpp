#include "media/ffmpeg/stream_seek.h"

#include <algorithm>
#include <limits>

#include "platform/time/tick_math.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace rhv::media {

std::int64_t StreamTimeAtOrBefore(std::int64_t ticks, std::int64_t timeBaseNum,
                                  std::int64_t timeBaseDen, std::int64_t streamStart) {
  if (timeBaseNum <= 0 || timeBaseDen <= 0) return streamStart;
  // Truncation is rounding down here: the time is never negative.
  const std::int64_t units = crl::MulDiv128Truncated(std::max<std::int64_t>(ticks, 0),
                                                     timeBaseDen,
                                                     timeBaseNum * crl::kTicksPerSecond);
  return units > std::numeric_limits<std::int64_t>::max() - streamStart ? streamStart
                                                                        : streamStart + units;
}

int StreamSeek::Start(AVFormatContext* format, int stream, std::int64_t timestamp,
                       std::int64_t streamStart, std::int64_t unitsPerSecond) {
  timestamp_ = timestamp;
  streamStart_ = streamStart;
  step_ = std::max<std::int64_t>(unitsPerSecond, 1);
  fromFileStart_ = false;
  return av_seek_frame(format, stream, timestamp, AVSEEK_FLAG_BACKWARD);
}

bool StreamSeek::Earlier(AVFormatContext* format, int stream) {
  if (fromFileStart_) return false;
  while (timestamp_ > streamStart_) {
    timestamp_ = timestamp_ - streamStart_ > step_ ? timestamp_ - step_ : streamStart_;
    step_ = step_ > std::numeric_limits<std::int64_t>::max() / 2 ? step_ : step_ * 2;
    if (av_seek_frame(format, stream, timestamp_, AVSEEK_FLAG_BACKWARD) >= 0) return true;
  }
  fromFileStart_ = true;
  return FromFileStart(format, stream);
}

bool StreamSeek::FromFileStart(AVFormatContext* format, int stream) {
  // A byte position needs no index or timestamp; containers that cannot seek by bytes seek by
  // index, where a time before the first entry gives the first.
  if ((format->iformat->flags & AVFMT_NO_BYTE_SEEK) == 0 &&
      av_seek_frame(format, stream, 0, AVSEEK_FLAG_BYTE) >= 0) {
    return true;
  }
  return av_seek_frame(format, stream, std::numeric_limits<std::int64_t>::min() / 4,
                       AVSEEK_FLAG_BACKWARD) >= 0;
}

}  // namespace rhv::media
