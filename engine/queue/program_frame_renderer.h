#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/plans/program_frame_plan.h"
#include "engine/queue/playback_prefetch.h"
#include "engine/queue/program_frame_records.h"
#include "media/video/video_frame.h"
#include "platform/time/rational.h"

namespace crl::ui {
class GraphicsDevice;
}

namespace rhv::media {
class AudioAnalysisStore;
class CutoutQueue;
class DecodedFrameStore;
class ProgramFrameCache;
class SourceByteCache;
}  // namespace rhv::media

namespace rhv::gfx {
class VideoCompositor;
}

namespace rhv::engine {

// The plan of one request, with what playback needs to know of its sequence.
struct ProgramPlanBuild {
  ProgramFramePlan plan;
  crl::Rational frameRate{0, 1};  // the sequence's; a zero part means none
  std::int64_t sequenceDuration = 0;
};

// One drawing pass of a plan.
struct ProgramFrameDraw {
  const ProgramFramePlan& plan;
  bool alwaysCompose = false;
  // A final-quality still: no larger source passed through, no cached effect results.
  bool exact = false;
  // This request's time minus the previous scrub request's, to recognise scrub jumps.
  std::int64_t scrubDelta = 0;
  // A first, cheaper answer may come back marked coarse; the worker then draws again.
  bool allowCoarse = false;
  crl::ui::GraphicsDevice& device;
  // Asked at every point where the drawing may be abandoned.
  const std::function<bool()>& cancelled;
  // An intermediate decoded frame while a source is still seeking.
  const std::function<void(rhv::media::VideoFrame)>& earlyFrame;
  // The request being drawn and the queue settings that shape its sources.
  std::uint64_t serial = 0;
  bool playing = false;
  double speed = 1.0;
  bool fromPlaybackPreview = false;
  bool background = false;
  bool allowLargerPassThrough = false;
  rhv::media::SourceByteCache* sourceBytes = nullptr;
  rhv::media::DecodedFrameStore* decoderPool = nullptr;
  rhv::media::ProgramFrameCache* frameCache = nullptr;
  // The Cutout stills; without them every Cutout clip is keyed.
  const rhv::media::CutoutQueue* cutouts = nullptr;
  // Where the drawing tells of a font a title asks for but cannot have.
  std::function<void(ProgramFontNotice)> fontNotice = {};
};

// What a drawing pass gives back.
struct ProgramFrameAnswer {
  std::optional<rhv::media::VideoFrame> picture;
  bool coarse = false;
  bool canceled = false;
  // An early frame of a scrub jump: the exact frame is to follow.
  bool incomplete = false;
  bool hardwareDecoded = false;
  bool playerPath = false;
  std::vector<MediaSlate> slates;
  std::string error;
  std::uint32_t seeks = 0;
  std::uint32_t decodedFrames = 0;
  std::uint32_t decoderOpens = 0;
  std::uint32_t decoderReuses = 0;
  std::uint64_t openUs = 0;
  std::uint64_t decodeUs = 0;
  std::uint64_t convertUs = 0;
  std::uint64_t compositeUs = 0;
  // What the trace reports of the drawing: rasterisations, time spent on graphics, titles and
  // masks, and the graphic renderer's eleven shape statistics in the trace's column order.
  std::uint32_t graphicRasterizes = 0;
  std::uint32_t titleRasterizes = 0;
  std::uint64_t graphicUs = 0;
  std::uint64_t titleUs = 0;
  std::uint64_t maskUs = 0;
  std::array<std::uint64_t, 11> shapeStatistics{};
  // The request was a scrub jump (half a second or more from the previous one), and its sources
  // were allowed to answer early.
  bool scrubJump = false;
  bool earlyArmed = false;
  // The effect result cache's hits and misses in this drawing; the entries the worker's
  // byte-counted caches gave up after it, and what the title, graphic, effect result and colour
  // matte caches hold then.
  std::uint32_t effectCacheHits = 0;
  std::uint32_t effectCacheMisses = 0;
  std::uint32_t cacheEvictions = 0;
  // Frames decoded on the way to a target and stored for the requests that follow.
  std::uint32_t nearFrames = 0;
  struct CacheHolding {
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;
  };
  CacheHolding titleCache;
  CacheHolding graphicCache;
  CacheHolding effectCache;
  CacheHolding colorMatteCache;
};

// What turns the requests of a queue into pictures: builds the plans of requests that bring a
// project snapshot and draws plans on the shared device. One lives on each queue's worker
// thread and is only ever called there, so it keeps its GPU objects, decoders and caches without
// a lock.
class ProgramFrameRenderer {
 public:
  virtual ~ProgramFrameRenderer() = default;
  // Nothing when the snapshot no longer holds the sequence.
  virtual std::optional<ProgramPlanBuild> BuildPlan(const rhv::project::Project& snapshot,
                                                    std::uint64_t sequenceId, std::int64_t time,
                                                    const ProgramFrameOptions& options,
                                                    rhv::media::AudioAnalysisStore* assets) = 0;
  // Called before drawing on a device other than the previous one: everything bound to the old
  // device is dropped.
  virtual void SwitchDevice(const std::shared_ptr<crl::ui::GraphicsDevice>& device) = 0;
  virtual ProgramFrameAnswer Draw(const ProgramFrameDraw& draw) = 0;
  // A playing frame takes the decoders the prefetch thread opened for the plan's clips.
  virtual void AdoptPrefetched(const ProgramFramePlan& /*plan*/, PlaybackPrefetch& /*prefetch*/) {}
  // A hint for every decoder the renderer holds open, made for the request at `time`.
  virtual std::vector<PrefetchDecoderHint> DecoderHints(std::int64_t /*time*/) const { return {}; }
  // The compositor the GPU cost probe measures; null when the renderer has none yet.
  virtual rhv::gfx::VideoCompositor* MainCompositor() { return nullptr; }
};

}  // namespace rhv::engine
