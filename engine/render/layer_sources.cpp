#include "engine/render/layer_sources.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/plans/clip_placement.h"
#include "gpu/device/graphics_device.h"
#include "media/analyses/cutout/cutout_queue.h"
#include "media/analyses/identity/media_source_identity.h"
#include "media/cutout/cutout_effect.h"
#include "media/cutout/cutout_params.h"
#include "media/frame_store/decoded_frame_store.h"
#include "media/frame_store/program_frame_cache.h"
#include "media/vector/raster_frame.h"
#include "media/vector/svg_reader.h"
#include "project/animation/uv_transform.h"

namespace rhv::engine {
namespace {

using rhv::media::VideoFrame;

constexpr std::int64_t kFallbackSourceFrame = 8467200000;  // 1/30 s
constexpr std::int64_t kEndTolerance = 12700800000;        // 0.05 s
constexpr std::uint64_t kEarlyDeliveryUs = 7000;

std::uint64_t SplitMixByte(std::uint8_t x) {
  std::uint64_t z = x + 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

std::uint64_t SourceNowUs(const SourceJob& job) {
  if (job.clock) return job.clock();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

bool SourceCancelled(const SourceJob& job) { return job.cancelled && job.cancelled(); }

std::int64_t ClipTimeOf(const ProgramLayer& layer, std::int64_t planTime) {
  return std::clamp<std::int64_t>(planTime - layer.clip.timelineStart, 0,
                                   std::max<std::int64_t>(layer.clip.timelineDuration, 0));
}

bool Covers(const VideoFrame& frame, std::int64_t t) {
  return frame.time <= t && t < frame.time + std::max<std::int64_t>(1, frame.duration);
}

std::int64_t EndOf(const VideoFrame& frame) {
  return frame.time + std::max<std::int64_t>(1, frame.duration);
}

bool PlainMediaLayer(const ProgramLayer& layer) {
  return layer.isTitle == 0 && layer.isGraphic == 0 && layer.isColorMatte == 0 &&
         layer.isBackdrop == 0 && layer.isParticle == 0 && !layer.slate && !layer.nestedPlan;
}

// The clip's Cutout settings at the plan time, when it has an active Cutout that keys its frames
// now: with the Cutout stills at hand, only once its media's still is ready.
std::optional<rhv::media::CutoutParams> CutoutAt(const ProgramLayer& layer, const SourceJob& job) {
  const rhv::project::Effect* effect = rhv::project::FindCutoutEffect(layer.clip);
  if (effect == nullptr) return std::nullopt;
  const rhv::media::CutoutParams params = rhv::media::ReadCutoutParams(
      *effect, ClipTimeOf(layer, job.geometry.planTime), layer.honourMatteView != 0);
  if (params.mix <= 0.0f) return std::nullopt;
  if (job.cutouts != nullptr) {
    const auto still = job.cutouts->Find(rhv::media::MediaSourceIdentityOf(layer.media));
    if (!still || still->width <= 0 || still->height <= 0) return std::nullopt;
  }
  return params;
}

std::uint64_t StoreKey(const LayerSourceState& state, SourceSize size) {
  const DecoderConfig& c = state.config;
  const std::uint64_t words[5] = {c.identity, c.values[0], c.values[1], c.values[2], c.values[3]};
  return rhv::media::ProgramFrameCache::MakeKey(state.path, words, 1, size.width, size.height, 1,
                                                state.cutoutKey);
}

bool StoreUsable(const SourceJob& job) {
  return job.cache.useStore && job.frameCache != nullptr;
}

// Area-averaged BGRA rows into a packed picture of the smaller size.
std::vector<std::uint8_t> ShrinkBgra(const std::uint8_t* src, std::int32_t width,
                                     std::int32_t height, std::int32_t pitch, SourceSize to) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(to.width) * to.height * 4);
  for (std::int32_t y = 0; y < to.height; ++y) {
    const std::int32_t y0 = static_cast<std::int32_t>(static_cast<std::int64_t>(y) * height / to.height);
    const std::int32_t y1 = std::max<std::int32_t>(
        y0 + 1, static_cast<std::int32_t>(static_cast<std::int64_t>(y + 1) * height / to.height));
    for (std::int32_t x = 0; x < to.width; ++x) {
      const std::int32_t x0 = static_cast<std::int32_t>(static_cast<std::int64_t>(x) * width / to.width);
      const std::int32_t x1 = std::max<std::int32_t>(
          x0 + 1, static_cast<std::int32_t>(static_cast<std::int64_t>(x + 1) * width / to.width));
      std::uint32_t sum[4] = {0, 0, 0, 0};
      for (std::int32_t sy = y0; sy < y1; ++sy) {
        const std::uint8_t* row = src + static_cast<std::size_t>(sy) * pitch;
        for (std::int32_t sx = x0; sx < x1; ++sx) {
          for (int c = 0; c < 4; ++c) sum[c] += row[sx * 4 + c];
        }
      }
      const std::uint32_t n = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
      std::uint8_t* d = &out[(static_cast<std::size_t>(y) * to.width + x) * 4];
      for (int c = 0; c < 4; ++c) d[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

float DisplayFactor(double scale) {
  if (scale >= 1.0 || scale <= 0.0) return 1.0f;
  for (const float step : {0.25f, 0.375f, 0.5f, 0.75f}) {
    if (scale <= step) return step;
  }
  return 1.0f;
}

// The held frame converted, or the state's cached frame, when it ends after the source time or
// within the tolerance before it.
std::optional<VideoFrame> AnswerAtEnd(LayerSourceState& state, const ProgramLayer& layer,
                                      const SourceJob& job, const std::optional<VideoFrame>& held,
                                      std::int64_t frameDuration) {
  const std::int64_t tolerance = std::max<std::int64_t>(2 * frameDuration, kEndTolerance);
  const std::int64_t source = layer.sourceTime;
  if (held && EndOf(*held) > source - tolerance) {
    auto converted = ConvertSourceFrame(state, *held, layer, job);
    if (converted) state.cachedFrame = converted;
    return converted;
  }
  if (state.cachedFrame && EndOf(*state.cachedFrame) > source - tolerance) {
    return state.cachedFrame;
  }
  return std::nullopt;
}

void RecordError(const SourceJob& job, const std::string& text) {
  if (job.lastError != nullptr && !text.empty()) *job.lastError = text;
}

}  // namespace

DecoderConfig MakeDecoderConfig(const rhv::project::MediaItem& media) {
  DecoderConfig config;
  const std::uint64_t identity = media.identityHigh ^ media.identityLow;
  config.values[0] = media.identityHigh;
  config.values[1] = media.identityLow;
  config.values[2] = media.fileSize;
  config.values[3] = static_cast<std::uint64_t>(media.sourceWriteStamp);
  config.softwareOnly = media.softwareDecodeOnly ? 1 : 0;
  const rhv::project::ColorInfo& o = media.colorOverride;
  config.overrides[0] = static_cast<std::uint8_t>(o.matrix);
  config.overrides[1] = static_cast<std::uint8_t>(o.range);
  config.overrides[2] = static_cast<std::uint8_t>(o.transfer);
  config.overrides[3] = static_cast<std::uint8_t>(o.primaries);
  config.overrideDepth = o.bitDepth;
  if (config.overrides[0] == 0 && config.overrides[1] == 0 && config.overrides[2] == 0 &&
      config.overrides[3] == 0) {
    config.identity = identity;
    return config;
  }
  constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ull;
  std::uint64_t h = (SplitMixByte(config.overrides[0]) ^ 0xcbf29ce484222325ull) * kGolden;
  for (int i = 1; i < 4; ++i) h = (h ^ (h >> 29) ^ SplitMixByte(config.overrides[i])) * kGolden;
  std::uint64_t f = h ^ (h >> 29);
  if (h == 0) f = 1;
  config.identity = identity ^ f;
  return config;
}

std::int64_t SourceFrameDuration(const rhv::project::MediaItem& media) {
  crl::Rational rate = media.interpretation.frameRate;
  if (rate.num == 0 || rate.den == 0) rate = media.frameRate;
  if (rate.num == 0 || rate.den == 0) return kFallbackSourceFrame;
  const __int128 ticks = static_cast<__int128>(rate.den) * 254016000000 / rate.num;
  return static_cast<std::int64_t>(ticks);
}

const std::u16string& LayerMediaPath(const rhv::project::MediaItem& media) {
  if (media.optimizedState == rhv::project::OptimizedMediaState::Ready &&
      !media.optimizedPath.empty()) {
    return media.optimizedPath;
  }
  return media.path;
}

SourceCacheMode ChooseSourceCacheMode(bool playing, bool exact, bool backwards, bool shared) {
  SourceCacheMode mode;
  mode.reverseBudget = playing && backwards;
  mode.useStore = !(exact || (playing && !mode.reverseBudget && !shared));
  mode.keepNearFrames = mode.useStore && (!playing || mode.reverseBudget);
  return mode;
}

SourceSize SourceDisplaySize(const LayerGeometry& geometry, const ProgramLayer& layer,
                             std::int32_t width, std::int32_t height) {
  const SourceSize decoded{width, height};
  if (!geometry.valid || width < 3 || height < 3) return decoded;
  const PlacementSizes sizes{width,
                             height,
                             geometry.canvasWidth,
                             geometry.canvasHeight,
                             geometry.outputWidth,
                             geometry.outputHeight};
  const bool plain = PlainMediaLayer(layer);
  const std::int64_t clipTime = ClipTimeOf(layer, geometry.planTime);
  const LayerPlacement p = ComputeClipPlacement(layer.clip.motion, layer, sizes, clipTime,
                                                !plain && !layer.slate && !layer.nestedPlan, plain);
  double sx = std::fabs(p.scaleX);
  double sy = std::fabs(p.scaleY);
  // A texture transform showing a fraction of a tile stretches that fraction over the layer: the
  // pixels are shown that much larger.
  if (layer.clip.motion.uv.enabled) {
    const rhv::project::UvTransformValues uv = rhv::project::UvTransformAt(layer.clip.motion.uv, clipTime);
    if (uv.tileU > 0.0 && uv.tileU < 1.0) sx /= uv.tileU;
    if (uv.tileV > 0.0 && uv.tileV < 1.0) sy /= uv.tileV;
  }
  auto side = [](std::int32_t a, double scale) {
    const float factor = DisplayFactor(scale);
    if (factor == 1.0f) return a;
    const auto rounded = static_cast<std::int32_t>(std::lround(a * static_cast<double>(factor)));
    return std::min(a, std::max(2, rounded & ~1));
  };
  return {side(width, sx), side(height, sy)};
}

void LayerSourceState::Reset() {
  decoder.Reset();
  path.clear();
  config = DecoderConfig{};
  position = kUnknownDecoderPosition;
  cachedFrame.reset();
}

std::unique_ptr<LayerSourceState> NewSourceState() {
  auto state = std::make_unique<LayerSourceState>();
  state->decoder = rhv::media::VideoDecoder::Create();
  return state;
}

bool NearFrameAllowed(bool reverseBudget, std::uint32_t stored, std::uint64_t spentUs,
                      std::uint64_t elapsedUs, std::int64_t frameDuration, std::int64_t distance) {
  if (frameDuration < 1 || distance < 0) return false;
  const std::int64_t frames = distance / frameDuration;
  if (reverseBudget) return stored < 24 && spentUs <= 11999 && frames <= 23;
  return stored < 2 && spentUs <= 1499 && elapsedUs <= 7999 && frames <= 1;
}

bool SourceNeedsSeek(std::int64_t position, std::int64_t target, std::int64_t frameDuration,
                     bool forwardPlayback) {
  if (position == kUnknownDecoderPosition || target < position) return true;
  const std::int64_t f = std::max<std::int64_t>(frameDuration, 1);
  std::int64_t threshold = std::max<std::int64_t>(8 * f, kHalfSecondTicks);
  if (forwardPlayback) {
    threshold = std::max(threshold,
                         std::min<std::int64_t>(120 * std::min(f, kMaxForwardReadTicks),
                                                kMaxForwardReadTicks));
  }
  return target - position > threshold;
}

namespace {

// The state's converter for the job's device: a converter's surfaces belong to one device.
rhv::media::GpuVideoConverter& SourceConverter(LayerSourceState& state, const SourceJob& job) {
  if (!state.converter || state.converterDevice != job.device.get()) {
    state.converter = std::make_unique<rhv::media::GpuVideoConverter>();
    state.converter->SetGraphicsDevice(job.device);
    state.converterDevice = job.device.get();
  }
  return *state.converter;
}

// A device made without video processing has no converter; it still takes BGRA rows.
std::optional<VideoFrame> UploadWithoutConverter(const VideoFrame& picture, const SourceJob& job) {
  const auto texture =
      job.device->UploadBgraTexture(picture.pixels->data(), picture.width, picture.height);
  if (!texture) return std::nullopt;
  VideoFrame gpu = picture;
  gpu.onGpu = true;
  gpu.texture = texture->texture;
  gpu.pixels.reset();
  gpu.rowPitch = 0;
  gpu.keepAlive.reset();
  return gpu;
}

// A CPU BGRA picture at `size`, packed, keeping the size it is displayed at.
VideoFrame ReducedBgraPicture(const VideoFrame& frame, std::int32_t stride, SourceSize size) {
  VideoFrame picture = frame;
  picture.displayWidth = frame.displayWidth > 0 ? frame.displayWidth : frame.width;
  picture.displayHeight = frame.displayHeight > 0 ? frame.displayHeight : frame.height;
  if (size.width != frame.width || size.height != frame.height || stride != frame.width * 4) {
    picture.pixels = std::make_shared<std::vector<std::uint8_t>>(
        ShrinkBgra(frame.pixels->data(), frame.width, frame.height, stride, size));
    picture.width = size.width;
    picture.height = size.height;
  }
  picture.rowPitch = picture.width * 4;
  return picture;
}

// The frame with the Cutout matte the state's preparation decided on, as a surface of the device
// at `at` (its own size when none).
std::optional<VideoFrame> UploadSourceFrame(LayerSourceState& state, const VideoFrame& input,
                                            const SourceJob& job, std::optional<SourceSize> at) {
  if (job.device == nullptr) return std::nullopt;
  const std::uint64_t start = SourceNowUs(job);
  VideoFrame frame = input;
  if (state.cutout) frame.ApplyCutout(*state.cutout);
  const SourceSize size = at.value_or(SourceSize{frame.width, frame.height});
  std::optional<VideoFrame> result;
  std::string failure;
  if (frame.onGpu && frame.texture && frame.layout == rhv::media::kLayoutBgra8) {
    result = frame;  // already an RGB surface of the device
  } else if (frame.onGpu) {
    VideoFrame picture = frame;
    picture.displayWidth = frame.displayWidth > 0 ? frame.displayWidth : frame.width;
    picture.displayHeight = frame.displayHeight > 0 ? frame.displayHeight : frame.height;
    rhv::media::GpuVideoConverter& converter = SourceConverter(state, job);
    result = converter.Convert(picture, false, size.width, size.height);
    if (!result) failure = converter.LastError();
  } else if (const rhv::media::BgraFrameCheck check = rhv::media::CheckBgraFrame(frame); check.ok) {
    const VideoFrame picture = ReducedBgraPicture(frame, check.stride, size);
    if (job.device->videoDevice) {
      rhv::media::GpuVideoConverter& converter = SourceConverter(state, job);
      result = converter.Convert(picture, false);
      if (!result) failure = converter.LastError();
    } else {
      result = UploadWithoutConverter(picture, job);
    }
    if (!result && failure.empty()) failure = "The decoded frame could not be copied to the GPU.";
  } else {
    failure = "The decoded frame has no picture the renderer can convert.";
  }
  if (!result) {
    RecordError(job, failure.empty() ? std::string("The decoded frame could not be converted.")
                                     : failure);
  }
  if (job.statistics != nullptr) job.statistics->convertUs += SourceNowUs(job) - start;
  return result;
}

constexpr std::int64_t kSvgStillDuration = 914457600000000;  // one hour

bool IsSvgStill(const rhv::project::MediaItem& media, const std::u16string& path) {
  if (!media.stillImage || path.size() < 4) return false;
  std::u16string ending = path.substr(path.size() - 4);
  for (char16_t& c : ending) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return ending == u".svg";
}

}  // namespace

SourceSize SvgStillRasterSize(std::int32_t width, std::int32_t height, double scale) {
  const std::int64_t k = std::max<std::int64_t>(1, std::llround(width * scale));
  const std::int64_t l = std::max<std::int64_t>(1, std::llround(height * scale));
  const std::int64_t m = std::max(k, l);
  std::int64_t bucket = 8192;
  if (m == 1) {
    bucket = 1;
  } else {
    for (const std::int64_t step : {32, 64, 96, 128, 192, 256, 384, 512, 768, 1024, 1280, 1536,
                                    1920, 2048, 2560, 3200, 3840, 4096, 5120, 6144, 7680, 8192}) {
      if (step >= m) {
        bucket = step;
        break;
      }
    }
  }
  auto side = [&](std::int64_t a) {
    const double scaled = static_cast<double>(a) * static_cast<double>(bucket) / static_cast<double>(m);
    return static_cast<std::int32_t>(std::clamp<long long>(std::llround(scaled), 1, 8192));
  };
  return {side(k), side(l)};
}

std::optional<VideoFrame> ConvertSourceFrame(LayerSourceState& state, const VideoFrame& frame,
                                             const ProgramLayer& layer, const SourceJob& job) {
  return UploadSourceFrame(state, frame, job,
                           SourceDisplaySize(job.geometry, layer, frame.width, frame.height));
}

namespace {

// A still SVG drawn at the size it is shown at, in steps, instead of decoded at its own size.
std::optional<VideoFrame> PrepareSvgStill(LayerSourceState& state, const ProgramLayer& layer,
                                          const SourceJob& job, const std::u16string& path,
                                          const DecoderConfig& config) {
  const rhv::project::MediaItem& media = layer.media;
  const LayerGeometry& g = job.geometry;
  const std::int32_t w = std::max(media.width, 1);
  const std::int32_t h = std::max(media.height, 1);
  const bool canvasKnown = g.valid && g.canvasWidth > 0 && g.canvasHeight > 0;
  const std::int32_t canvasWidth = canvasKnown ? g.canvasWidth : w;
  const std::int32_t canvasHeight = canvasKnown ? g.canvasHeight : h;
  const bool outputKnown = g.valid && g.outputWidth > 0 && g.outputHeight > 0;
  const PlacementSizes sizes{w,
                             h,
                             canvasWidth,
                             canvasHeight,
                             outputKnown ? g.outputWidth : canvasWidth,
                             outputKnown ? g.outputHeight : canvasHeight};
  const LayerPlacement p = ComputeClipPlacement(layer.clip.motion, layer, sizes,
                                                ClipTimeOf(layer, g.planTime), false, true);
  const SourceSize raster =
      SvgStillRasterSize(w, h, std::max(std::fabs(p.scaleX), std::fabs(p.scaleY)));
  if (state.path != path || !(state.config == config)) {
    state.Reset();
    state.path = path;
    state.config = config;
  }
  // Playback reads no store: the raster this state drew last stands while nothing changes it.
  const std::optional<VideoFrame>& last = state.cachedFrame;
  if (last && last->width == raster.width && last->height == raster.height &&
      last->duration == kSvgStillDuration && !state.cutout) {
    return last;
  }
  std::optional<std::uint64_t> key;
  if (StoreUsable(job)) {
    key = StoreKey(state, raster);
    if (auto hit = job.frameCache->Lookup(*key, 0)) {
      state.cachedFrame = hit;
      return hit;
    }
  }
  if (SourceCancelled(job)) return std::nullopt;
  const rhv::media::VectorRaster drawn = rhv::media::RenderSvgFile(path, raster.width, raster.height);
  if (!drawn.pixels || drawn.width <= 0 || drawn.height <= 0) {
    RecordError(job, drawn.error.empty() ? std::string("The SVG file could not be drawn.")
                                         : drawn.error);
    return std::nullopt;
  }
  if (SourceCancelled(job)) return std::nullopt;
  std::optional<VideoFrame> converted =
      UploadSourceFrame(state, rhv::media::MakeRasterFrame(drawn, media), job, std::nullopt);
  if (!converted) return std::nullopt;
  converted->displayWidth = media.width > 0 ? media.width : converted->width;
  converted->displayHeight = media.height > 0 ? media.height : converted->height;
  converted->time = 0;
  converted->duration = kSvgStillDuration;
  if (key) job.frameCache->Insert(*key, *converted, job.copier);
  state.cachedFrame = converted;
  state.lastWidth = converted->width;
  state.lastHeight = converted->height;
  state.position = EndOf(*converted);
  return converted;
}

}  // namespace

std::optional<VideoFrame> PrepareLayerSourceOnce(LayerSourceState& state,
                                                 const ProgramLayer& layer, const SourceJob& job,
                                                 bool& coarse) {
  if (SourceCancelled(job)) return std::nullopt;
  const rhv::project::MediaItem& media = layer.media;
  const std::u16string& path = LayerMediaPath(media);
  const DecoderConfig config = MakeDecoderConfig(media);
  SourceStatistics scratch;
  SourceStatistics& stats = job.statistics != nullptr ? *job.statistics : scratch;
  // Decided once, so that every frame this preparation converts or stores is keyed alike even
  // when the media's still becomes ready meanwhile. A frame keyed otherwise (the settings
  // changed, or the still became ready) does not stand for this one.
  state.cutout = CutoutAt(layer, job);
  const std::uint64_t cutoutKey = state.cutout ? rhv::media::HashCutoutParams(*state.cutout) : 0;
  if (state.cutoutKey != cutoutKey) state.cachedFrame.reset();
  state.cutoutKey = cutoutKey;
  if (IsSvgStill(media, path)) return PrepareSvgStill(state, layer, job, path, config);

  if (!state.decoder.IsOpen() || state.path != path || !(state.config == config)) {
    state.Reset();
    const std::uint64_t openStart = SourceNowUs(job);
    rhv::project::MediaItem item = media;
    item.path = path;
    if (!state.decoder.Open(item, job.sourceBytes)) {
      stats.openUs += SourceNowUs(job) - openStart;
      ++stats.opens;
      RecordError(job, state.decoder.LastError());
      return std::nullopt;
    }
    stats.openUs += SourceNowUs(job) - openStart;
    ++stats.opens;
    state.path = path;
    state.config = config;
  }
  if (SourceCancelled(job)) return std::nullopt;

  const std::int64_t f = SourceFrameDuration(media);
  const std::int64_t target = layer.sourceTime + f / 8;
  if (state.cachedFrame && Covers(*state.cachedFrame, target)) return state.cachedFrame;

  if (StoreUsable(job) && state.lastWidth > 0 && state.lastHeight > 0) {
    const SourceSize size =
        SourceDisplaySize(job.geometry, layer, state.lastWidth, state.lastHeight);
    if (auto hit = job.frameCache->Lookup(StoreKey(state, size), target)) {
      return hit;
    }
  }

  const std::uint64_t started = SourceNowUs(job);
  const std::uint64_t convertBefore = stats.convertUs;
  auto finish = [&](std::optional<VideoFrame> answer) {
    const std::uint64_t spent = SourceNowUs(job) - started;
    const std::uint64_t converting = stats.convertUs - convertBefore;
    stats.decodeUs += spent > converting ? spent - converting : 0;
    return answer;
  };
  auto convertAndKeep = [&](const VideoFrame& frame) {
    auto converted = ConvertSourceFrame(state, frame, layer, job);
    if (converted) {
      state.cachedFrame = converted;
      if (StoreUsable(job)) {
        const SourceSize size = SourceDisplaySize(job.geometry, layer, frame.width, frame.height);
        job.frameCache->Insert(StoreKey(state, size), *converted, job.copier);
      }
    }
    return converted;
  };
  auto seekTo = [&](std::int64_t time) {
    ++stats.seeks;
    state.position = kUnknownDecoderPosition;
    state.cachedFrame.reset();
    if (!state.decoder.Seek(time)) {
      RecordError(job, state.decoder.LastError());
      return false;
    }
    return true;
  };

  if (SourceNeedsSeek(state.position, target, f, job.forwardPlayback)) {
    if (!seekTo(std::max<std::int64_t>(layer.sourceTime, 0))) return finish(std::nullopt);
  }

  // Frames just before the target go into the store too, so that the requests after this one
  // (stepping back, or playing in reverse) find them without decoding.
  std::uint32_t nearStored = 0;
  std::uint64_t nearUs = 0;
  auto keepNear = [&](const VideoFrame& frame) {
    if (!job.cache.keepNearFrames || !StoreUsable(job)) return;
    if (!NearFrameAllowed(job.cache.reverseBudget, nearStored, nearUs,
                          SourceNowUs(job) - started, f, target - EndOf(frame))) {
      return;
    }
    const std::uint64_t before = SourceNowUs(job);
    if (auto converted = ConvertSourceFrame(state, frame, layer, job)) {
      const SourceSize size = SourceDisplaySize(job.geometry, layer, frame.width, frame.height);
      job.frameCache->Insert(StoreKey(state, size), *converted, job.copier);
      ++nearStored;
      ++stats.nearFrames;
    }
    const std::uint64_t spent = SourceNowUs(job) - before;
    nearUs += spent;
    stats.nearConvertUs += spent;
  };

  std::optional<VideoFrame> held;
  bool soughtBack = false;
  bool earlyDone = false;
  for (std::int32_t reads = 0; reads < kMaxReadsPerPreparation; ++reads) {
    if (SourceCancelled(job)) return finish(std::nullopt);
    std::optional<VideoFrame> frame = state.decoder.ReadFrame();
    if (!frame) {
      if (!state.decoder.LastError().empty()) {
        RecordError(job, state.decoder.LastError());
        return finish(std::nullopt);
      }
      return finish(AnswerAtEnd(state, layer, job, held, f));
    }
    ++stats.decodedFrames;
    state.lastWidth = frame->width;
    state.lastHeight = frame->height;
    state.position = EndOf(*frame);
    if (Covers(*frame, target)) return finish(convertAndKeep(*frame));
    if (EndOf(*frame) <= target) {
      held = std::move(frame);
      if (job.earlyMode != 0 && !earlyDone &&
          (job.earlyMode == 2 || SourceNowUs(job) - started > kEarlyDeliveryUs)) {
        earlyDone = true;
        auto early = convertAndKeep(*held);
        if (job.earlyMode == 1 && job.earlyFrame && early) {
          job.earlyFrame(*early);
        } else if (early) {
          coarse = true;
          return finish(early);
        }
        continue;  // converted and stored already
      }
      keepNear(*held);
      continue;
    }
    // The frame starts after the target: the decoder landed past it.
    if (held) return finish(convertAndKeep(*held));
    if (soughtBack) {
      convertAndKeep(*frame);
      return finish(std::nullopt);
    }
    soughtBack = true;
    const std::int64_t back = std::max<std::int64_t>(0, 2 * layer.sourceTime - frame->time - f);
    if (!seekTo(back)) {
      convertAndKeep(*frame);
      return finish(std::nullopt);
    }
  }
  if (held) return finish(convertAndKeep(*held));
  return finish(std::nullopt);
}

std::optional<VideoFrame> PrepareLayerSource(LayerSourceState& state, const ProgramLayer& layer,
                                             const SourceJob& job, bool& coarse) {
  const rhv::project::MediaItem& media = layer.media;
  const bool usesOptimized = media.optimizedState == rhv::project::OptimizedMediaState::Ready &&
                             !media.optimizedPath.empty() && !media.path.empty() &&
                             media.optimizedPath != media.path;
  auto original = [&] {
    ProgramLayer copy = layer;
    copy.media.optimizedPath.clear();
    copy.media.optimizedState = rhv::project::OptimizedMediaState::NotRequested;
    return copy;
  };
  if (usesOptimized && state.fellBack) return PrepareLayerSourceOnce(state, original(), job, coarse);
  auto answer = PrepareLayerSourceOnce(state, layer, job, coarse);
  if (answer || SourceCancelled(job) || !usesOptimized || state.fellBack) return answer;
  state.Reset();
  state.fellBack = true;
  return PrepareLayerSourceOnce(state, original(), job, coarse);
}

std::unique_ptr<LayerSourceState> AdoptSourceState(const ProgramLayer& layer,
                                                   SourceStateMap& states,
                                                   const std::vector<std::uint64_t>& planClips) {
  const std::u16string& path = LayerMediaPath(layer.media);
  const DecoderConfig config = MakeDecoderConfig(layer.media);
  const std::int64_t f = std::max<std::int64_t>(SourceFrameDuration(layer.media), 1);
  const std::int64_t window = std::max<std::int64_t>(8 * f, kHalfSecondTicks);
  const std::int64_t source = layer.sourceTime;
  SourceStateMap::iterator covering = states.end();
  SourceStateMap::iterator nearest = states.end();
  SourceStateMap::iterator oldest = states.end();
  for (auto it = states.begin(); it != states.end(); ++it) {
    const LayerSourceState& s = *it->second;
    if (!s.decoder.IsOpen() || s.path != path || !(s.config == config)) continue;
    if (std::find(planClips.begin(), planClips.end(), s.clipId) != planClips.end()) continue;
    auto older = [](SourceStateMap::iterator a, SourceStateMap::iterator b) {
      return a->second->lastUse < b->second->lastUse;
    };
    if (s.cachedFrame && Covers(*s.cachedFrame, source)) {
      if (covering == states.end() || older(it, covering)) covering = it;
    } else if (s.position != kUnknownDecoderPosition && s.position <= source &&
               source <= s.position + window) {
      if (nearest == states.end()) {
        nearest = it;
      } else {
        const std::int64_t d = source - s.position;
        const std::int64_t best = source - nearest->second->position;
        if (d < best || (d == best && older(it, nearest))) nearest = it;
      }
    } else if (oldest == states.end() || older(it, oldest)) {
      oldest = it;
    }
  }
  auto chosen = covering != states.end() ? covering : nearest != states.end() ? nearest : oldest;
  if (chosen == states.end()) return nullptr;
  std::unique_ptr<LayerSourceState> state = std::move(chosen->second);
  states.erase(chosen);
  return state;
}

namespace {

rhv::media::DecodeSettingsKey SettingsKeyOf(const DecoderConfig& c) {
  rhv::media::DecodeSettingsKey key;
  key.words = {c.identity, c.values[0], c.values[1], c.values[2], c.values[3]};
  key.bytes = {c.softwareOnly, c.overrides[0], c.overrides[1], c.overrides[2], c.overrides[3],
               c.overrideDepth};
  return key;
}

}  // namespace

std::unique_ptr<LayerSourceState> TakePooledSource(const ProgramLayer& layer,
                                                   rhv::media::DecodedFrameStore* store,
                                                   const void* owner) {
  if (store == nullptr) return nullptr;
  const DecoderConfig config = MakeDecoderConfig(layer.media);
  const std::int64_t f = std::max<std::int64_t>(SourceFrameDuration(layer.media), 1);
  const std::int64_t window = std::max<std::int64_t>(8 * f, kHalfSecondTicks);
  std::unique_ptr<rhv::media::ParkedDecoder> parked = store->Take(
      LayerMediaPath(layer.media), layer.sourceTime, window, owner, SettingsKeyOf(config));
  if (!parked) return nullptr;
  auto state = std::make_unique<LayerSourceState>();
  state->path = parked->path;
  state->config = config;
  state->position = parked->position;
  state->cachedFrame = std::move(parked->lastFrame);
  state->decoder = std::move(parked->decoder);
  return state;
}

void ParkSourceState(std::unique_ptr<LayerSourceState> state,
                     rhv::media::DecodedFrameStore* store, const void* owner) {
  if (store == nullptr || !state || !state->decoder.IsOpen()) return;
  auto parked = std::make_unique<rhv::media::ParkedDecoder>();
  parked->path = state->path;
  parked->settings = SettingsKeyOf(state->config);
  parked->position = state->position;
  // Whoever takes the decoder starts unkeyed: a keyed frame would stand for the unkeyed one.
  if (state->cutoutKey == 0) parked->lastFrame = std::move(state->cachedFrame);
  parked->decoder = std::move(state->decoder);
  parked->owner = owner;
  parked->bytes = rhv::media::EstimateDecoderBytes(state->lastWidth, state->lastHeight, 8);
  store->Park(std::move(parked));
}

}  // namespace rhv::engine
