#include "media/hardware/hardware_decode_session.h"

#include <utility>

extern "C" {
#include <libavutil/frame.h>
}

namespace rhv::media {
namespace {

void SetError(std::u16string* error, std::u16string text) {
  if (error != nullptr) *error = std::move(text);
}

}  // namespace

HardwareDecodeConfig& HardwareDecodeConfig::Get() {
  static HardwareDecodeConfig config;
  return config;
}

HardwareDecodeSession::~HardwareDecodeSession() {
  framePool_.reset();
  deviceContext_.reset();
  if (budget_ != nullptr && reservationId_ != 0) budget_->Release(reservationId_);
  runtime_.reset();
}

bool HardwareDecodeSession::Open(std::shared_ptr<HardwareDecodeDevice> runtime,
                                 DecodeMemoryBudget* budget, const DecodeStreamInfo& stream,
                                 std::u16string* error) {
  if (runtime_ || !runtime || budget == nullptr || !runtime->HasVideoDecoder()) {
    SetError(error,
             u"This build or this adapter has no hardware video decoder, so the source plays "
             u"through software decoding.");
    return false;
  }
  const DecodeReservation reservation = budget->Reserve(stream);
  if (reservation.status != kDecodeFits) {
    SetError(error, reservation.message);
    return false;
  }
  std::shared_ptr<void> context = runtime->AllocateDeviceContext();
  if (!context) {
    budget->Release(reservation.id);
    SetError(error, u"The hardware decode device could not be allocated.");
    return false;
  }
  if (!runtime->InitializeDeviceContext(context.get())) {
    context.reset();
    budget->Release(reservation.id);
    SetError(error, u"The hardware decode device could not be initialized on this adapter.");
    return false;
  }
  runtime_ = std::move(runtime);
  deviceContext_ = std::move(context);
  budget_ = budget;
  reservationId_ = reservation.id;
  reservation_ = reservation;
  bitDepth_ = stream.bitDepth;
  width_ = stream.width;
  height_ = stream.height;
  pictureBytes_ = DecodeFrameBytes(stream);
  return true;
}

void HardwareDecodeSession::AttachTo(AVCodecContext* codec) {
  if (IsOpen() && codec != nullptr) runtime_->AttachDeviceContext(deviceContext_.get(), codec);
}

bool HardwareDecodeSession::CreateFramePool(AVCodecContext* codec, std::u16string* error) {
  if (!IsOpen() || codec == nullptr) {
    SetError(error, u"The decode session is not open.");
    return false;
  }
  HardwareFramePoolRequest request;
  request.tenBit = bitDepth_ > 8;
  request.width = width_;
  request.height = height_;
  request.initialPoolSize = reservation_.poolFrames;
  std::shared_ptr<void> pool = runtime_->AllocateFramePool(deviceContext_.get(), request);
  if (!pool) {
    SetError(error, u"The decode frame pool could not be allocated.");
    return false;
  }
  if (!runtime_->InitializeFramePool(pool.get(), codec)) {
    SetError(error, u"The decode frame pool could not be created at this size and format.");
    return false;
  }
  framePool_ = std::move(pool);
  return true;
}

bool HardwareDecodeSession::IsHardwarePicture(const AVFrame& frame) const {
  return runtime_ && runtime_->DescribeFrame(frame).has_value();
}

HardwareDecodedPicture HardwareDecodeSession::Import(const AVFrame& frame) {
  HardwareDecodedPicture picture;
  if (!runtime_) return picture;
  const std::optional<HardwareFrameDescriptor> descriptor = runtime_->DescribeFrame(frame);
  if (!descriptor || descriptor->resource == nullptr) return picture;
  AVFrame* clone = av_frame_clone(&frame);
  if (clone == nullptr) return picture;
  // The clone keeps FFmpeg's surface out of its pool until the last user of the texture goes.
  std::shared_ptr<void> owner(clone, [](void* p) {
    AVFrame* f = static_cast<AVFrame*>(p);
    av_frame_free(&f);
  });
  ExternalTextureDescription description;
  description.resource = descriptor->resource;
  description.width = frame.width;
  description.height = frame.height;
  description.format = bitDepth_ > 8 ? kRuntimeTextureP010 : kRuntimeTextureNv12;
  description.bytes = pictureBytes_;
  description.owner = std::move(owner);
  ImportedDecodeTexture imported = runtime_->ImportTexture(description);
  if (imported.handle == 0 || imported.format == kRuntimeTextureNone || imported.height < 0 ||
      !imported.lease || !imported.leaseValid) {
    return picture;
  }
  picture.texture = std::make_shared<const ImportedDecodeTexture>(std::move(imported));
  picture.subresource = descriptor->subresource;
  picture.fence = descriptor->fence;
  picture.fenceValue = descriptor->fenceValue;
  return picture;
}

}  // namespace rhv::media
