#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/plans/program_frame_plan.h"
#include "export/encoders/color_description.h"
#include "media/video/video_decoder.h"
#include "media/video/video_frame.h"

namespace rhv::media {
class SourceBytesProvider;
}

// Export frames that are one source frame shown unaltered skip the compositor: the decoder's
// YUV picture goes to the encoder as it is. Everything else renders.
namespace rhv::exporting {

// Whether an export frame's finished plan (overlays, captions and output treatment added) is
// exactly one progressive video frame of a file, drawn at its own size onto a canvas of the
// output's size with nothing done to it: no effect (not even a neutral one), mask, motion, crop,
// opacity, blend mode, transition, nesting, caption, generated or burned-in layer, output
// treatment, rotation or frame blending; played forwards, with square pixels and no stabilization.
// Whether its colours and pixel format suit the encoder is only known once it is decoded.
bool ExportPlanPassesThrough(const engine::ProgramFramePlan& plan);

// The colour a decoded frame is read with, in the encoder's codes.
media::ColorDescription DecodedFrameColor(const media::VideoFrame& frame);

// A decoded frame as a CPU BGRA picture, for the export's preview; nothing when it cannot be
// converted.
std::optional<media::VideoFrame> DecodedFrameAsBgra(const media::VideoFrame& frame);

// Decodes the source frames of passed-through export frames on a worker of its own, so that the
// next frame decodes while the current one encodes, and the source frame after it too while
// nobody asks. One request at a time: Request, then Wait. Reads forward from the last frame it
// gave, seeking only where the frame queue would.
class ExportPassThroughReader {
 public:
  struct Answer {
    std::int64_t index = 0;
    // The decoder's picture (layout kLayoutDecoderPlanes); nothing when this frame has to be
    // rendered instead (a decode or seek failure, or the frame is not where the plan says):
    // the rendered path then reports what is wrong, if anything.
    std::optional<media::VideoFrame> frame;
  };

  // `bytes` (may be null) serves the files from memory; it must outlive the reader.
  explicit ExportPassThroughReader(media::SourceBytesProvider* bytes);
  ~ExportPassThroughReader();
  ExportPassThroughReader(const ExportPassThroughReader&) = delete;
  ExportPassThroughReader& operator=(const ExportPassThroughReader&) = delete;

  // Asks for the source frame of the plan's only layer for export frame `index`; the layer is
  // copied. A request still unanswered is replaced.
  void Request(std::int64_t index, const engine::ProgramLayer& layer);
  // The answer to the last request; nothing when `cancel` was raised first.
  std::optional<Answer> Wait(const std::atomic<bool>& cancel);

 private:
  void WorkerMain();
  std::optional<media::VideoFrame> Decode(const engine::ProgramLayer& layer);
  // While nobody asks, the decoder reads on by one frame: the next request of an export that
  // moves forwards usually wants it.
  void ReadAhead();
  std::optional<media::VideoFrame> ReadNext();
  std::optional<media::VideoFrame> ReadUpTo(const engine::ProgramLayer& layer,
                                            std::int64_t target, std::int64_t frameDuration);

  media::SourceBytesProvider* bytes_;
  // Worker state: only the worker touches these.
  media::VideoDecoder decoder_;
  std::u16string path_;
  std::uint64_t mediaId_ = 0;
  std::int64_t position_ = 0;  // where the decoder reads next; kUnknownDecoderPosition if unknown
  std::optional<media::VideoFrame> last_;  // the frame given last, for rates below the export's
  std::optional<media::VideoFrame> next_;  // read past a target, not yet given

  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t requested_ = -1;
  std::optional<engine::ProgramLayer> pendingLayer_;
  std::optional<Answer> answer_;
  std::atomic<bool> stopping_{false};
  std::thread worker_;
};

}  // namespace rhv::exporting
