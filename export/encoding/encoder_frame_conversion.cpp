#include <algorithm>
#include <cerrno>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "export/encoders/gif_quantizer.h"
#include "export/encoding/export_encoder.h"
#include "gpu/device/graphics_device.h"
#include "platform/threads/parallel_for_pool.h"

namespace rhv::media {

namespace soft = crl::gpu::soft;

namespace {

// The machine's share for CPU-heavy loops, counted from the processors this process may run on
// (its affinity, as FFmpeg's automatic thread counts see them): the encoder's own threads want
// the rest, and on two processors slices only wait for each other.
int FrameConversionThreads() {
  return static_cast<int>(
      crl::platform::ProcessPoolParticipants(static_cast<unsigned>(std::max(av_cpu_count(), 1))));
}

// A planar YUV layout with three components: what a decoded picture must be to skip RGB.
bool FrameConversionPlanarYuv(int format) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  constexpr std::uint64_t kNotYuv = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL |
                                    AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_ALPHA |
                                    AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_BAYER;
  return d != nullptr && d->nb_components == 3 && (d->flags & kNotYuv) == 0 &&
         (d->flags & AV_PIX_FMT_FLAG_PLANAR) != 0;
}

int FrameConversionColorspace(std::uint8_t matrix) {
  return matrix == 2 ? SWS_CS_ITU601 : matrix == 4 ? SWS_CS_BT2020 : SWS_CS_ITU709;
}

// The staging texture owns the rows; libswscale's reference to them frees nothing.
void FrameConversionKeepsRows(void*, std::uint8_t*) {}

}  // namespace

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
  // The conversion is a large share of each frame's work and runs on the thread that feeds the
  // encoder, so libswscale converts in slices on several threads (the slices are exactly what
  // one thread would write).
  // From 8-bit pictures libswscale takes the chroma at full width (its vector code) and filters
  // it down, which costs about 40% less than its scalar averaging of pixel pairs and filters
  // better; from 10-bit pictures, which have no such vector code, it would cost more.
  const std::int64_t flags = SWS_BICUBIC | (inputDepth_ == 10 ? 0 : SWS_FULL_CHR_H_INP);
  scaler_ = sws_alloc_context();
  const bool configured =
      scaler_ != nullptr && av_opt_set_int(scaler_, "srcw", config_.width, 0) >= 0 &&
      av_opt_set_int(scaler_, "srch", config_.height, 0) >= 0 &&
      av_opt_set_int(scaler_, "src_format",
                     inputDepth_ == 10 ? AV_PIX_FMT_X2BGR10LE : AV_PIX_FMT_BGRA, 0) >= 0 &&
      av_opt_set_int(scaler_, "dstw", config_.width, 0) >= 0 &&
      av_opt_set_int(scaler_, "dsth", config_.height, 0) >= 0 &&
      av_opt_set_int(scaler_, "dst_format", format, 0) >= 0 &&
      av_opt_set_int(scaler_, "sws_flags", flags, 0) >= 0 &&
      av_opt_set_int(scaler_, "threads", FrameConversionThreads(), 0) >= 0 &&
      sws_init_context(scaler_, nullptr, nullptr) >= 0;
  if (!configured) return Fail("Could not initialize the export color converter.");
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  if (descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) == 0) {
    const int* coefficients = sws_getCoefficients(FrameConversionColorspace(signalled_.matrix));
    if (sws_setColorspaceDetails(scaler_, coefficients, 1, coefficients,
                                 signalled_.range == 2 ? 1 : 0, 0, 1 << 16, 1 << 16) < 0) {
      return Fail("Could not configure the export color transform.");
    }
  }
  return true;
}

// The mapped rows as a frame libswscale can take a reference to without copying them: the
// reference is dropped before the staging texture is unmapped.
bool ExportEncoder::ScaleMappedRows(const std::uint8_t* rows, int pitch) {
  AVFrame* source = av_frame_alloc();
  if (source == nullptr) return false;
  source->format = inputDepth_ == 10 ? AV_PIX_FMT_X2BGR10LE : AV_PIX_FMT_BGRA;
  source->width = config_.width;
  source->height = config_.height;
  source->data[0] = const_cast<std::uint8_t*>(rows);
  source->linesize[0] = pitch;
  source->buf[0] = av_buffer_create(source->data[0],
                                    static_cast<std::size_t>(pitch) * config_.height,
                                    &FrameConversionKeepsRows, nullptr, AV_BUFFER_FLAG_READONLY);
  const bool scaled = source->buf[0] != nullptr && sws_scale_frame(scaler_, frame_, source) >= 0;
  av_frame_free(&source);
  return scaled;
}

bool ExportEncoder::MakeFrameWritable() {
  // The picture buffer is kept from frame to frame unless the encoder still holds the last one:
  // a fresh 1080p buffer costs its page faults every frame.
  if (frame_->buf[0] == nullptr || av_frame_is_writable(frame_) == 0) {
    av_frame_unref(frame_);
    frame_->format = pixelFormat_;
    frame_->width = config_.width;
    frame_->height = config_.height;
    const int result = av_frame_get_buffer(frame_, 64);
    if (result < 0) return Fail("Could not allocate a software encoder frame", result);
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
  if (!MakeFrameWritable()) return false;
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
    rows = ScaleMappedRows(source, pitch) ? config_.height : 0;
  }
  {
    crl::ui::GraphicsDeviceLock lock(*device_);
    context.Unmap(staging_, 0);
  }
  return rows == config_.height || Fail("Could not convert the compositor surface for encoding.");
}

// A decoded picture only skips the compositor when nothing the compositor would do to it shows:
// the colour it is read with is the output's, and YUV stays YUV (any change of subsampling,
// depth or range is libswscale's, without a round trip through RGB).
bool ExportEncoder::AcceptsDecodedPicture(const AVFrame& picture,
                                          const ColorDescription& color) const {
  if (video_ == nullptr || !headerWritten_ || finished_ || picture.buf[0] == nullptr ||
      picture.width != config_.width || picture.height != config_.height) {
    return false;
  }
  const auto source = static_cast<AVPixelFormat>(picture.format);
  const auto target = static_cast<AVPixelFormat>(pixelFormat_);
  if (!FrameConversionPlanarYuv(source) || !FrameConversionPlanarYuv(target) ||
      sws_isSupportedInput(source) <= 0 || sws_isSupportedOutput(target) <= 0) {
    return false;
  }
  return color.matrix == signalled_.matrix && color.transfer == signalled_.transfer &&
         color.primaries == signalled_.primaries && (color.range == 1 || color.range == 2);
}

bool ExportEncoder::PrepareDecodedPicture(const AVFrame& picture, const ColorDescription& color) {
  av_frame_unref(decoded_);
  if (picture.format == pixelFormat_ && color.range == signalled_.range) {
    const int result = av_frame_ref(decoded_, &picture);
    if (result < 0) return Fail("Could not hand the decoded picture to the encoder", result);
    // What the source said about itself beyond its pixels (captions, HDR and stereo notes,
    // field order) is not the export's to repeat: composited frames carry none of it either.
    while (decoded_->nb_side_data > 0) {
      av_frame_remove_side_data(decoded_, decoded_->side_data[0]->type);
    }
    decoded_->interlaced_frame = 0;
    decoded_->top_field_first = 0;
    decoded_->sample_aspect_ratio = video_->sample_aspect_ratio;
    return true;
  }
  if (!MakeFrameWritable()) return false;
  // The ranges go in before the context is made: libswscale picks a plain copy between equal
  // formats unless it knows the ranges differ.
  const int sourceRange = color.range == 2 ? 1 : 0;
  const std::int64_t key = (std::int64_t{picture.format} << 8) | sourceRange;
  if (planeScaler_ == nullptr || planeScalerKey_ != key) {
    sws_freeContext(planeScaler_);
    planeScaler_ = sws_alloc_context();
    const int* coefficients = sws_getCoefficients(FrameConversionColorspace(signalled_.matrix));
    const bool configured =
        planeScaler_ != nullptr && av_opt_set_int(planeScaler_, "srcw", picture.width, 0) >= 0 &&
        av_opt_set_int(planeScaler_, "srch", picture.height, 0) >= 0 &&
        av_opt_set_int(planeScaler_, "src_format", picture.format, 0) >= 0 &&
        av_opt_set_int(planeScaler_, "src_range", sourceRange, 0) >= 0 &&
        av_opt_set_int(planeScaler_, "dstw", config_.width, 0) >= 0 &&
        av_opt_set_int(planeScaler_, "dsth", config_.height, 0) >= 0 &&
        av_opt_set_int(planeScaler_, "dst_format", pixelFormat_, 0) >= 0 &&
        av_opt_set_int(planeScaler_, "dst_range", signalled_.range == 2 ? 1 : 0, 0) >= 0 &&
        av_opt_set_int(planeScaler_, "sws_flags", SWS_BICUBIC, 0) >= 0 &&
        sws_init_context(planeScaler_, nullptr, nullptr) >= 0 &&
        sws_setColorspaceDetails(planeScaler_, coefficients, sourceRange, coefficients,
                                 signalled_.range == 2 ? 1 : 0, 0, 1 << 16, 1 << 16) >= 0;
    if (!configured) {
      sws_freeContext(planeScaler_);
      planeScaler_ = nullptr;
      return Fail("Could not initialize the export color converter.");
    }
    planeScalerKey_ = key;
  }
  const int rows = sws_scale(planeScaler_, picture.data, picture.linesize, 0, picture.height,
                             frame_->data, frame_->linesize);
  return rows == config_.height || Fail("Could not convert the decoded picture for encoding.");
}

}  // namespace rhv::media
