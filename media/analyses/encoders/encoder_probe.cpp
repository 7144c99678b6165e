#include "media/analyses/encoders/encoder_probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <chrono>
#include <system_error>
#include <utility>

#include "export/formats/export_formats.h"
#include "gpu/device/graphics_device.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {

namespace {

constexpr char16_t kMediaFoundation[] = u"Media Foundation";

const AVCodec* EncoderProbeFindEncoder(const std::string& name) {
  return name.empty() ? nullptr : avcodec_find_encoder_by_name(name.c_str());
}

// Opens the encoder once with a tiny picture and frees it again; true when it opened.
bool EncoderProbeTrialOpen(const AVCodec* codec, AVPixelFormat format, std::int32_t width,
                           std::int32_t height) {
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (context == nullptr) return false;
  context->width = width;
  context->height = height;
  context->time_base = AVRational{1, 30};
  context->framerate = AVRational{30, 1};
  context->pix_fmt = format;
  context->bit_rate = 250000;
  const bool opened = avcodec_open2(context, codec, nullptr) >= 0;
  avcodec_free_context(&context);
  return opened;
}

bool EncoderProbeMuxerHolds(exporting::ExportContainer container, const AVCodec* codec) {
  if (codec == nullptr || codec->id == AV_CODEC_ID_NONE) return false;
  const std::string muxer(exporting::ExportContainerMuxer(container));
  if (muxer.empty()) return false;
  const AVOutputFormat* format = av_guess_format(muxer.c_str(), nullptr, nullptr);
  if (format == nullptr) return false;
  // 1 yes, 0 no, a negative value "cannot tell", which the export tries anyway.
  return avformat_query_codec(format, codec->id, FF_COMPLIANCE_NORMAL) != 0;
}

}  // namespace

std::string FindVideoEncoderName(exporting::ExportVideoCodec codec,
                                 std::u16string_view adapterName) {
  if (codec == exporting::kExportVideoNone) return {};
  for (const ListedEncoderCandidate& candidate :
       ListVideoEncoderCandidates(codec, 8, 0, adapterName)) {
    if (EncoderProbeFindEncoder(candidate.name) != nullptr) return candidate.name;
  }
  return {};
}

std::string FindAudioEncoderName(exporting::ExportAudioCodec codec) {
  std::string name(exporting::ExportAudioEncoderName(codec));
  return EncoderProbeFindEncoder(name) != nullptr ? name : std::string();
}

bool ContainerAcceptsVideo(exporting::ExportContainer container,
                           exporting::ExportVideoCodec codec, std::u16string_view adapterName) {
  return EncoderProbeMuxerHolds(container,
                                EncoderProbeFindEncoder(FindVideoEncoderName(codec, adapterName)));
}

bool ContainerAcceptsAudio(exporting::ExportContainer container,
                           exporting::ExportAudioCodec codec) {
  return EncoderProbeMuxerHolds(container, EncoderProbeFindEncoder(FindAudioEncoderName(codec)));
}

exporting::HardwareEncoderAnswer AnswerHardwareEncoder(
    const std::vector<ListedEncoderCandidate>& candidates) {
  exporting::HardwareEncoderAnswer answer;
  bool tried = false;
  for (const ListedEncoderCandidate& candidate : candidates) {
    if (!candidate.hardware || candidate.name.empty()) continue;
    const std::u16string backend = exporting::HardwareEncoderFamily(candidate.name);
    if (backend == kMediaFoundation) continue;
    answer.supported = true;
    const AVCodec* codec = EncoderProbeFindEncoder(candidate.name);
    if (codec == nullptr) continue;
    tried = true;
    const AVPixelFormat format = candidate.gpuSurface || candidate.pixelFormat == AV_PIX_FMT_NONE
                                     ? AV_PIX_FMT_NV12
                                     : candidate.pixelFormat;
    if (!EncoderProbeTrialOpen(codec, format, 320, 176)) continue;
    answer.available = true;
    answer.encoder = candidate.name;
    answer.backend = backend;
    return answer;
  }
  if (tried) {
    answer.reason = u"No hardware encoder on this computer accepted this format.";
  } else if (answer.supported) {
    answer.reason = u"This build of FFmpeg has no hardware encoder for this format.";
  } else {
    answer.reason = u"This format has no hardware encoder path.";
  }
  return answer;
}

exporting::HardwareEncoderAnswer AnswerHardwareEncoder(exporting::ExportVideoCodec codec,
                                                       std::u16string_view adapterName) {
  if (codec == exporting::kExportVideoNone) {
    exporting::HardwareEncoderAnswer answer;
    answer.reason = u"This format has no hardware encoder path.";
    return answer;
  }
  return AnswerHardwareEncoder(ListVideoEncoderCandidates(codec, 8, 0, adapterName));
}

std::u16string EncoderProbeCacheKey(std::u16string_view adapterName,
                                    std::u16string_view driverVersion) {
  std::u16string key = u"probe/1|";
  key += adapterName.empty() ? std::u16string_view(u"unknown-adapter") : adapterName;
  key += u"|";
  key += driverVersion.empty() ? std::u16string_view(u"unknown-driver") : driverVersion;
  key += u"|avcodec/";
  key += crl::platform::WidenText(std::to_string(avcodec_version()));
  key += u"|avformat/";
  key += crl::platform::WidenText(std::to_string(avformat_version()));
  return key;
}

exporting::EncoderProbe RealEncoderProbe(std::u16string adapterName) {
  exporting::EncoderProbe probe;
  probe.videoEncoder = [adapterName](exporting::ExportVideoCodec codec) {
    return FindVideoEncoderName(codec, adapterName);
  };
  probe.audioEncoder = [](exporting::ExportAudioCodec codec) {
    return FindAudioEncoderName(codec);
  };
  probe.containerAcceptsVideo = [adapterName](exporting::ExportContainer container,
                                              exporting::ExportVideoCodec codec) {
    return ContainerAcceptsVideo(container, codec, adapterName);
  };
  probe.containerAcceptsAudio = [](exporting::ExportContainer container,
                                   exporting::ExportAudioCodec codec) {
    return ContainerAcceptsAudio(container, codec);
  };
  probe.hardwareEncoder = [adapterName](exporting::ExportVideoCodec codec) {
    return AnswerHardwareEncoder(codec, adapterName);
  };
  probe.environmentKey = [adapterName] { return EncoderProbeCacheKey(adapterName, u""); };
  return probe;
}

EncoderWarmupResult WarmUpHardwareEncoder(const std::shared_ptr<crl::ui::GraphicsDevice>& device,
                                          const std::filesystem::path& folder) {
  EncoderWarmupResult result;
  const std::u16string adapter = device ? device->adapterDescription : std::u16string();
  // Installed even when nothing is primed: exports read the capabilities, not the warm-up.
  exporting::ExportCapabilities::Install(
      exporting::BuildExportCapabilities(RealEncoderProbe(adapter)));
  if (!device || !device->hardware) {
    result.error = "No hardware GPU is available.";
    return result;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) {
    result.error = "The encoder warmup directory is unavailable.";
    return result;
  }
  const std::filesystem::path file = folder / ".rhv-encoder-warmup.mp4";
  std::filesystem::remove(file, ec);
  const auto started = std::chrono::steady_clock::now();
  // The hardware encoder the probe accepted for H.264, opened once at the warm-up's size so that
  // its driver is initialised before the first export.
  const exporting::HardwareEncoderAnswer answer =
      AnswerHardwareEncoder(exporting::kExportVideoH264, adapter);
  const AVCodec* codec = answer.available ? EncoderProbeFindEncoder(answer.encoder) : nullptr;
  result.ok = codec != nullptr && EncoderProbeTrialOpen(codec, AV_PIX_FMT_NV12, 320, 180);
  if (!result.ok) {
    result.error = answer.available ? "Could not open the hardware encoder " + answer.encoder + "."
                                    : crl::platform::NarrowText(answer.reason);
  }
  result.elapsedMilliseconds =
      static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count()) /
      1000000.0;
  std::filesystem::remove(file, ec);
  return result;
}

}  // namespace rhv::media
