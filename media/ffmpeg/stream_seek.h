#pragma once

#include <cstdint>

extern "C" {
struct AVFormatContext;
}

namespace rhv::media {

// The stream timestamp to seek to for a time in ticks: the stream start plus the time in the
// stream's time base (num/den seconds per unit), rounded down, so that a time just before a
// picture's start never lands on that picture. Negative times count as 0; a time base with a zero
// part gives the stream start.
std::int64_t StreamTimeAtOrBefore(std::int64_t ticks, std::int64_t timeBaseNum,
                                  std::int64_t timeBaseDen, std::int64_t streamStart);

// A backward seek of a demuxer that can go further back when it landed too late or failed.
// FFmpeg's backward seek trusts the container's key picture marks and timestamps: transport
// streams with B-frames, and HEVC with open groups of pictures, land after the key picture a time
// needs, and the FLAC demuxer refuses positions in its last block once it has read to the end.
// Decoding from earlier and dropping what comes before the time is always right; Earlier steps
// back one second, then twice as far each time, and at last to the start of the file.
class StreamSeek {
 public:
  // Seeks to the last key picture or block at or before `timestamp` (stream units), which is not
  // earlier than `streamStart`; FFmpeg's code.
  int Start(AVFormatContext* format, int stream, std::int64_t timestamp, std::int64_t streamStart,
            std::int64_t unitsPerSecond);
  // Seeks further back than the last seek. False when the last seek went to the start of the
  // file already, or no seek further back succeeds: what the last seek gives is then the answer.
  bool Earlier(AVFormatContext* format, int stream);

 private:
  bool FromFileStart(AVFormatContext* format, int stream);

  std::int64_t timestamp_ = 0;
  std::int64_t streamStart_ = 0;
  std::int64_t step_ = 1;
  bool fromFileStart_ = false;
};

}  // namespace rhv::media
