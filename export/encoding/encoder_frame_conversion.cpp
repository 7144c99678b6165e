#include <cerrno>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "export/encoders/gif_quantizer.h"
#include "export/encoding/export_encoder.h"
#include "gpu/device/graphics_device.h"

namespace rhv::media {

namespace soft = crl::gpu::soft;

// Frames reach the encoder through memory: each composited texture is copied into one staging
// texture, mapped, and converted from its rows (libswscale, or the GIF quantizer for pal8).
bool ExportEncoder::PrepareReadBack() {
  soft::TextureDesc desc;
  desc.width = static_cast<std::uint32_t>(config_.width);
  desc.height = static_cast<std::uint32_t>(config_.height);
  desc.format = inputDepth_ == 10 ? soft::Format::R10G10B10A2Unorm : soft::Format::B8G8R8A8Unorm;
  desc.usage = soft::Usage::Staging;
  desc.cpuAccessFlags = soft::kCpuAccessRead;
  if (device_->Device()->CreateTexture(desc, nullptr, &staging_) != soft::kOk || !staging_) {
    staging_.reset();
    return Fail("Could not allocate the encoder readback surface.");
  }
  const auto format = static_cast<AVPixelFormat>(pixelFormat_);
  if (config_.videoCodec == exporting::kExportVideoGif && format == AV_PIX_FMT_PAL8) return true;
  scaler_ = sws_getContext(config_.width, config_.height,
                           inputDepth_ == 10 ? AV_PIX_FMT_X2BGR10LE : AV_PIX_FMT_BGRA,
                           config_.width, config_.height, format, SWS_BICUBIC, nullptr, nullptr,
                           nullptr);
  if (scaler_ == nullptr) return Fail("Could not initialize the export color converter.");
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  if (descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) == 0) {
    const int space = signalled_.matrix == 2   ? SWS_CS_ITU601
                      : signalled_.matrix == 4 ? SWS_CS_BT2020
                                               : SWS_CS_ITU709;
    const int* coefficients = sws_getCoefficients(space);
    if (sws_setColorspaceDetails(scaler_, coefficients, 1, coefficients,
                                 signalled_.range == 2 ? 1 : 0, 0, 1 << 16, 1 << 16) < 0) {
      return Fail("Could not configure the export color transform.");
    }
  }
  return true;
}

bool ExportEncoder::ConvertFrame(const std::shared_ptr<soft::Resource>& texture) {
  const soft::TextureDesc& t = texture->Desc();
  const soft::Format wanted =
      inputDepth_ == 10 ? soft::Format::R10G10B10A2Unorm : soft::Format::B8G8R8A8Unorm;
  if (texture->IsBuffer() || t.width != static_cast<std::uint32_t>(config_.width) ||
      t.height != static_cast<std::uint32_t>(config_.height) || t.format != wanted) {
    return Fail("The compositor output does not match the GPU encoder surface.");
  }
  av_frame_unref(frame_);
  frame_->format = pixelFormat_;
  frame_->width = config_.width;
  frame_->height = config_.height;
  int result = av_frame_get_buffer(frame_, 64);
  if (result < 0) return Fail("Could not allocate a software encoder frame", result);
  result = av_frame_make_writable(frame_);
  if (result < 0) return Fail("Could not prepare a software encoder frame", result);
  soft::DeviceContext& context = *device_->Context();
  soft::MappedSubresource mapped;
  soft::Hresult mappedResult = soft::kFail;
  {
    crl::ui::GraphicsDeviceLock lock(*device_);
    context.CopyResource(staging_, texture);
    mappedResult = context.Map(staging_, 0, soft::MapType::Read, &mapped);
  }
  if (mappedResult != soft::kOk || mapped.data == nullptr) {
    return Fail("Could not read the compositor surface for this codec.");
  }
  // The conversion runs without the device lock; only this worker touches the staging texture.
  int rows = 0;
  const auto* source = static_cast<const std::uint8_t*>(mapped.data);
  const int pitch = static_cast<int>(mapped.rowPitch);
  if (scaler_ == nullptr) {
    const auto dither = static_cast<GifDither>(config_.gifDither <= 2 ? config_.gifDither : 2);
    rows = QuantizeGifFrame(source, pitch, frame_, static_cast<int>(config_.gifPaletteSize), dither)
               ? config_.height
               : 0;
  } else {
    const std::uint8_t* planes[1] = {source};
    const int pitches[1] = {pitch};
    rows = sws_scale(scaler_, planes, pitches, 0, config_.height, frame_->data, frame_->linesize);
  }
  {
    crl::ui::GraphicsDeviceLock lock(*device_);
    context.Unmap(staging_, 0);
  }
  return rows == config_.height || Fail("Could not convert the compositor surface for encoding.");
}

}  // namespace rhv::media
