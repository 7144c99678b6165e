#include "export/job/export_pass_through.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>
#include <utility>

#include "catalog/effects/effect_types.h"
#include "engine/plans/plan_queries.h"
#include "engine/render/layer_sources.h"
#include "platform/threads/thread_start.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace rhv::exporting {
namespace {

bool PassThroughCovers(const media::VideoFrame& frame, std::int64_t t) {
  return frame.time <= t && t < frame.time + std::max<std::int64_t>(1, frame.duration);
}

std::int64_t PassThroughEnd(const media::VideoFrame& frame) {
  return frame.time + std::max<std::int64_t>(1, frame.duration);
}

// The picture as the file shows it is the picture as decoded: square pixels, no turn, no fields.
bool PassThroughMediaShowsAsDecoded(const project::MediaItem& media) {
  const crl::Rational interpreted = media.interpretation.pixelAspect;
  const crl::Rational aspect =
      interpreted.num > 0 && interpreted.den > 0 ? interpreted : media.pixelAspect;
  if (aspect.num <= 0 || aspect.num != aspect.den) return false;
  using Rotation = project::InterpretRotation;
  const Rotation rotation = media.interpretation.rotation;
  if (rotation != Rotation::None &&
      !(rotation == Rotation::Source && media.rotationDegrees % 360 == 0)) {
    return false;
  }
  const project::FieldOrder order = media.interpretation.fieldOrder != project::FieldOrder::Source
                                        ? media.interpretation.fieldOrder
                                        : media.fieldOrder;
  return order == project::FieldOrder::Progressive && !media.stillImage && !media.animatedImage &&
         media.videoStreams > 0 && !media.stabilization;
}

}  // namespace

bool ExportPlanPassesThrough(const engine::ProgramFramePlan& plan) {
  if (plan.layers.size() != 1 || plan.titleAnimationPreview || plan.effectPreview ||
      plan.outputWidth <= 0 || plan.outputHeight <= 0 || plan.canvasWidth != plan.outputWidth ||
      plan.canvasHeight != plan.outputHeight) {
    return false;
  }
  const engine::ProgramLayer& layer = plan.layers.front();
  if (!engine::IsDecodableMediaLayer(layer) || layer.isVisualization != 0 ||
      layer.nestedOwnerClipId != 0 || !layer.captionOverlays.empty() || layer.captionWords ||
      layer.motionBlur != 0.0f || layer.clip.PlaysBackwards() ||
      !PassThroughMediaShowsAsDecoded(layer.media) || layer.media.width != plan.outputWidth ||
      layer.media.height != plan.outputHeight) {
    return false;
  }
  for (const project::Effect& effect : layer.clip.effects) {
    if (effect.enabled && !project::IsAudioEffect(effect.type)) return false;
  }
  // Opacity, blend mode, crop, motion, masks, transitions, rotation, output treatment and frame
  // blending: whatever makes the compositor change a single layer.
  return engine::ClassifyPlan(plan) == engine::CompositionClass::AsDecoded;
}

media::ColorDescription DecodedFrameColor(const media::VideoFrame& frame) {
  media::ColorDescription color;
  color.matrix = static_cast<std::uint8_t>(frame.color.matrix);
  color.range = static_cast<std::uint8_t>(frame.color.range);
  color.transfer = static_cast<std::uint8_t>(frame.color.transfer);
  color.primaries = static_cast<std::uint8_t>(frame.color.primaries);
  color.depth = frame.color.bitDepth;
  return color;
}

std::optional<media::VideoFrame> DecodedFrameAsBgra(const media::VideoFrame& frame) {
  const AVFrame* planes = media::DecoderPlanes(frame);
  if (planes == nullptr || planes->width < 1 || planes->height < 1) return std::nullopt;
  media::VideoFrame picture;
  picture.time = frame.time;
  picture.duration = frame.duration;
  picture.width = planes->width;
  picture.height = planes->height;
  picture.layout = media::kLayoutBgra8;
  picture.rowPitch = planes->width * 4;
  picture.pixels = std::make_shared<std::vector<std::uint8_t>>(
      static_cast<std::size_t>(picture.rowPitch) * static_cast<std::size_t>(planes->height));
  picture.color = frame.color;
  picture.color.matrix = project::ColorMatrix::Rgb;
  picture.color.range = project::ColorRange::Full;
  picture.color.bitDepth = 8;
  SwsContext* scaler = nullptr;
  const media::BgraConversion converted = media::ConvertPlanesToBgra(
      *planes, frame.color, &scaler, picture.pixels->data(), picture.rowPitch);
  sws_freeContext(scaler);
  if (converted != media::BgraConversion::kConverted) return std::nullopt;
  return picture;
}

ExportPassThroughReader::ExportPassThroughReader(media::SourceBytesProvider* bytes)
    : bytes_(bytes), decoder_(media::VideoDecoder::Create()),
      position_(engine::kUnknownDecoderPosition) {
  decoder_.SetKeepDecoderPlanes(true);
  worker_ = crl::platform::StartThread({"export-through"}, [this] { WorkerMain(); });
}

ExportPassThroughReader::~ExportPassThroughReader() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void ExportPassThroughReader::Request(std::int64_t index, const engine::ProgramLayer& layer) {
  {
    std::lock_guard lock(mutex_);
    requested_ = index;
    pendingLayer_ = layer;
    answer_.reset();
  }
  changed_.notify_all();
}

std::optional<ExportPassThroughReader::Answer> ExportPassThroughReader::Wait(
    const std::atomic<bool>& cancel) {
  std::unique_lock lock(mutex_);
  while (!answer_ || answer_->index != requested_) {
    if (cancel.load()) return std::nullopt;
    // The cancel flag has no signal of its own: it is looked at between short waits.
    changed_.wait_for(lock, std::chrono::milliseconds(10));
  }
  std::optional<Answer> answer = std::move(answer_);
  answer_.reset();
  return answer;
}

void ExportPassThroughReader::WorkerMain() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_.load() || pendingLayer_.has_value(); });
    if (stopping_) return;
    const engine::ProgramLayer layer = std::move(*pendingLayer_);
    pendingLayer_.reset();
    const std::int64_t index = requested_;
    lock.unlock();
    std::optional<media::VideoFrame> frame = Decode(layer);
    lock.lock();
    if (index == requested_ && !pendingLayer_) {
      answer_ = Answer{index, std::move(frame)};
      changed_.notify_all();
    }
    if (!pendingLayer_ && !stopping_) {
      lock.unlock();
      ReadAhead();
      lock.lock();
    }
  }
}

void ExportPassThroughReader::ReadAhead() {
  if (next_ || !decoder_.IsOpen() || position_ == engine::kUnknownDecoderPosition) return;
  std::optional<media::VideoFrame> frame = decoder_.ReadFrame();
  if (!frame) {
    // The end waits for the request that reaches it; a failure opens the file again then.
    if (!decoder_.LastError().empty()) decoder_.Reset();
    return;
  }
  if (media::DecoderPlanes(*frame) == nullptr) {
    decoder_.Reset();
    return;
  }
  position_ = frame->time;
  next_ = std::move(frame);
}

std::optional<media::VideoFrame> ExportPassThroughReader::Decode(
    const engine::ProgramLayer& layer) {
  const std::u16string& path = engine::LayerMediaPath(layer.media);
  if (!decoder_.IsOpen() || path != path_ || layer.media.id != mediaId_) {
    last_.reset();
    next_.reset();
    position_ = engine::kUnknownDecoderPosition;
    path_.clear();
    if (!decoder_.Open(layer.media, bytes_)) return std::nullopt;
    path_ = path;
    mediaId_ = layer.media.id;
  }
  // The frame the compositor would take for this time, found the way the frame queue finds it.
  const std::int64_t f = engine::SourceFrameDuration(layer.media);
  const std::int64_t target = layer.sourceTime + f / 8;
  if (last_ && PassThroughCovers(*last_, target)) return last_;
  if (engine::SourceNeedsSeek(position_, target, f, false)) {
    last_.reset();
    next_.reset();
    position_ = engine::kUnknownDecoderPosition;
    if (!decoder_.Seek(std::max<std::int64_t>(layer.sourceTime, 0))) {
      decoder_.Reset();
      return std::nullopt;
    }
  }
  return ReadUpTo(layer, target, f);
}

std::optional<media::VideoFrame> ExportPassThroughReader::ReadNext() {
  if (next_) {
    std::optional<media::VideoFrame> frame = std::move(next_);
    next_.reset();
    return frame;
  }
  return decoder_.ReadFrame();
}

std::optional<media::VideoFrame> ExportPassThroughReader::ReadUpTo(
    const engine::ProgramLayer& layer, std::int64_t target, std::int64_t frameDuration) {
  auto give = [&](media::VideoFrame frame) {
    last_ = std::move(frame);
    return last_;
  };
  std::optional<media::VideoFrame> held;
  for (std::int32_t reads = 0; reads < engine::kMaxReadsPerPreparation && !stopping_; ++reads) {
    std::optional<media::VideoFrame> frame = ReadNext();
    if (!frame) {
      if (!decoder_.LastError().empty()) {
        decoder_.Reset();
        return std::nullopt;
      }
      // At the end of the file its last frame stands for the time just after it.
      const std::int64_t earliest = layer.sourceTime - 2 * frameDuration;
      if (held && PassThroughEnd(*held) > earliest) return give(std::move(*held));
      if (last_ && PassThroughEnd(*last_) > earliest) return last_;
      return std::nullopt;
    }
    if (media::DecoderPlanes(*frame) == nullptr) return std::nullopt;
    position_ = PassThroughEnd(*frame);
    if (PassThroughCovers(*frame, target)) return give(std::move(*frame));
    if (PassThroughEnd(*frame) <= target) {
      held = std::move(frame);
      continue;
    }
    // Past the target: the frame before it stands for the gap, and this one waits its turn.
    position_ = frame->time;
    next_ = std::move(frame);
    if (held) return give(std::move(*held));
    return std::nullopt;
  }
  if (held) return give(std::move(*held));
  return std::nullopt;
}

}  // namespace rhv::exporting
