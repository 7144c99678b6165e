#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/plans/program_frame_plan.h"
#include "media/analyses/converter/gpu_video_converter.h"
#include "media/cutout/cutout_matte.h"
#include "media/video/video_decoder.h"
#include "media/video/video_frame.h"

namespace crl::ui {
class GraphicsDevice;
}

namespace rhv::media {
class CutoutQueue;
class DecodedFrameStore;
class FrameTextureCopier;
class ProgramFrameCache;
class SourceBytesProvider;
}  // namespace rhv::media

// Decoded frames for the media layers of a plan: per-clip decoders kept open from frame to frame,
// with the rules for reusing the last frame, reading on and seeking.
namespace rhv::engine {

inline constexpr std::int64_t kUnknownDecoderPosition = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kHalfSecondTicks = 127008000000;
inline constexpr std::int64_t kMaxForwardReadTicks = 1016064000000;  // 4 s
inline constexpr std::int32_t kMaxReadsPerPreparation = 600;

// What a decoder was opened with: the same file with other colour overrides is another source.
struct DecoderConfig {
  std::uint64_t identity = 0;
  std::uint64_t values[4] = {0, 0, 0, 0};
  std::uint8_t softwareOnly = 0;
  std::uint8_t overrides[4] = {0, 0, 0, 0};
  std::uint8_t overrideDepth = 0;

  friend bool operator==(const DecoderConfig&, const DecoderConfig&) = default;
};

DecoderConfig MakeDecoderConfig(const rhv::project::MediaItem& media);

// The duration of one source frame: the interpreted rate, else the native one, else 1/30 s.
std::int64_t SourceFrameDuration(const rhv::project::MediaItem& media);

// The optimized copy once it is ready, else the original.
const std::u16string& LayerMediaPath(const rhv::project::MediaItem& media);

struct SourceCacheMode {
  bool useStore = false;
  bool keepNearFrames = false;
  bool reverseBudget = false;
  friend bool operator==(const SourceCacheMode&, const SourceCacheMode&) = default;
};

SourceCacheMode ChooseSourceCacheMode(bool playing, bool exact, bool backwards, bool shared);

// The plate the layer is drawn into, for sizing conversions.
struct LayerGeometry {
  bool valid = false;
  std::int32_t canvasWidth = 0;
  std::int32_t canvasHeight = 0;
  std::int32_t outputWidth = 0;
  std::int32_t outputHeight = 0;
  std::int64_t planTime = 0;
};

// The size a decoded picture is converted to: the size it is shown at, in five steps, never
// larger than decoded.
struct SourceSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const SourceSize&, const SourceSize&) = default;
};
SourceSize SourceDisplaySize(const LayerGeometry& geometry, const ProgramLayer& layer,
                             std::int32_t width, std::int32_t height);

// The decoder state of one clip, kept between frames.
struct LayerSourceState {
  std::uint64_t clipId = 0;
  std::u16string path;
  DecoderConfig config;
  std::int64_t position = kUnknownDecoderPosition;
  std::int64_t clipEnd = 0;
  std::uint32_t mediaProperty = 0;
  std::int32_t lastWidth = 0;
  std::int32_t lastHeight = 0;
  std::uint64_t lastUse = 0;
  std::optional<rhv::media::VideoFrame> cachedFrame;
  // The Cutout the current preparation keys its frames with (none: unkeyed) and its key, which
  // the cached frame and stored frames carry.
  std::optional<rhv::media::CutoutParams> cutout;
  std::uint64_t cutoutKey = 0;
  rhv::media::VideoDecoder decoder;
  // Turns this clip's decoded pictures into surfaces of the device it was made for; made on the
  // first conversion and again when the device changes.
  std::unique_ptr<rhv::media::GpuVideoConverter> converter;
  const crl::ui::GraphicsDevice* converterDevice = nullptr;
  bool fellBack = false;

  // Closed decoder, no path, no configuration, position unknown, no cached frame. The converter
  // stays: it belongs to the device, not to the file.
  void Reset();
};

using SourceStateMap = std::map<std::uint64_t, std::unique_ptr<LayerSourceState>>;

std::unique_ptr<LayerSourceState> NewSourceState();

// What a frame's source preparation adds to the job's statistics.
struct SourceStatistics {
  std::uint32_t seeks = 0;
  std::uint32_t decodedFrames = 0;
  std::uint32_t opens = 0;
  std::uint32_t adoptions = 0;
  std::uint32_t reuses = 0;
  std::uint64_t openUs = 0;
  std::uint64_t decodeUs = 0;
  std::uint64_t convertUs = 0;
  // Frames decoded on the way to the target and stored for the requests that follow.
  std::uint32_t nearFrames = 0;
  std::uint64_t nearConvertUs = 0;
};

// What one preparation is allowed to use and must report to.
struct SourceJob {
  std::shared_ptr<crl::ui::GraphicsDevice> device;
  rhv::media::SourceBytesProvider* sourceBytes = nullptr;
  // Converted frames shared between queues; read and written only while the cache mode allows.
  rhv::media::ProgramFrameCache* frameCache = nullptr;
  rhv::media::FrameTextureCopier* copier = nullptr;
  // The Cutout stills: with them a Cutout clip is keyed only once its media's still is ready (the
  // timeline shows the media as building or failed until then); without them always.
  const rhv::media::CutoutQueue* cutouts = nullptr;
  std::function<bool()> cancelled;
  SourceStatistics* statistics = nullptr;
  LayerGeometry geometry;
  SourceCacheMode cache;
  // 0 none, 1 an earlier frame after 7 ms of decoding, 2 at once (a scrub jump).
  std::int32_t earlyMode = 0;
  std::function<void(rhv::media::VideoFrame)> earlyFrame;
  bool forwardPlayback = false;
  // Microseconds of a monotonic clock; the steady clock when empty.
  std::function<std::uint64_t()> clock;
  // The last decoder or converter error, for the decode-error slate.
  std::string* lastError = nullptr;
};

// Whether a frame decoded on the way to the target, ending `distance` ticks before it, is worth
// storing too: the frame or two just before the target while the preparation is young, or in
// reverse playback up to 24 frames (the next requests go backwards through them), each within
// its conversion time budget.
bool NearFrameAllowed(bool reverseBudget, std::uint32_t stored, std::uint64_t spentUs,
                      std::uint64_t elapsedUs, std::int64_t frameDuration, std::int64_t distance);

// Seek unless the target lies within the distance a decoder reads on in less time.
bool SourceNeedsSeek(std::int64_t position, std::int64_t target, std::int64_t frameDuration,
                     bool forwardPlayback);

// A GPU frame of the layer at its source time, falling back once and for good from optimized
// media that cannot be decoded to the original. `coarse` is set when an earlier frame answers
// early.
std::optional<rhv::media::VideoFrame> PrepareLayerSource(LayerSourceState& state,
                                                         const ProgramLayer& layer,
                                                         const SourceJob& job, bool& coarse);
// The same without the fallback.
std::optional<rhv::media::VideoFrame> PrepareLayerSourceOnce(LayerSourceState& state,
                                                             const ProgramLayer& layer,
                                                             const SourceJob& job, bool& coarse);

// The raster a still SVG of `width` × `height` shown at `scale` is drawn at: its larger side
// raised to the next of 22 steps (32 to 8192), the other in proportion, so that small zoom changes
// keep the raster.
SourceSize SvgStillRasterSize(std::int32_t width, std::int32_t height, double scale);

// The Cutout matte the state's preparation decided on, then conversion at the display size into
// a surface of the device through the state's frame converter. A decoder's YUV picture is converted
// and scaled there; a BGRA picture decoded in system memory is reduced to the display size before
// the converter uploads it.
std::optional<rhv::media::VideoFrame> ConvertSourceFrame(LayerSourceState& state,
                                                         const rhv::media::VideoFrame& frame,
                                                         const ProgramLayer& layer,
                                                         const SourceJob& job);

// Another clip's open decoder on the same file, so that a cut does not reopen it; removed from
// `states`. `planClips` are the clips of the current plan, whose states are not free.
std::unique_ptr<LayerSourceState> AdoptSourceState(const ProgramLayer& layer,
                                                   SourceStateMap& states,
                                                   const std::vector<std::uint64_t>& planClips);

// A decoder parked in the store for this file and configuration, in a new state.
std::unique_ptr<LayerSourceState> TakePooledSource(const ProgramLayer& layer,
                                                   rhv::media::DecodedFrameStore* store,
                                                   const void* owner);
// Parks the state's decoder in the store (or drops it without a store).
void ParkSourceState(std::unique_ptr<LayerSourceState> state,
                     rhv::media::DecodedFrameStore* store, const void* owner);

}  // namespace rhv::engine
