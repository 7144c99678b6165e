#include "media/probe/import_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "media/ffmpeg/ffmpeg_libraries.h"
#include "media/ffmpeg/readable_media.h"
#include "media/import/import_classification.h"
#include "media/probe/font_file.h"
#include "media/probe/gif_timing.h"
#include "platform/text/text_conversion.h"
#include "platform/time/tick_math.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
using rhv::project::MediaItem;

constexpr const char* kNotFound =
    "The media file was not found or is not a regular file. Check that it was not moved, then "
    "choose the source file again.";

fs::path ToPath(std::u16string_view path) { return fs::path(crl::platform::NarrowText(path)); }

bool IsRegular(std::u16string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  const bool regular = fs::is_regular_file(ToPath(path), ec);
  return regular && !ec;
}

MediaProbeResult NewResult(std::u16string_view path) {
  MediaProbeResult result;
  result.path = std::u16string(path);
  result.item.path = result.path;
  result.item.name = FileNameOf(path);
  return result;
}

void ApplyIdentity(MediaItem& item, std::u16string_view path) {
  AssignFileIdentity(item, ReadFileIdentityFields(path));
}

// The fixed description of a picture drawn by a vector renderer.
void DescribeVectorPicture(MediaItem& item, std::int32_t width, std::int32_t height,
                           const char16_t* codec) {
  item.width = width;
  item.height = height;
  item.videoStreams = 1;
  item.codec = codec;
  item.pixelFormat = u"bgra";
  item.videoBitDepth = 8;
  item.pixelAspect = crl::Rational{1, 1};
  item.fieldOrder = rhv::project::FieldOrder::Progressive;
  item.alphaMode = rhv::project::AlphaMode::Premultiplied;
  item.rotationDegrees = 0;
  item.color = SourceColor{rhv::project::ColorMatrix::Rgb, rhv::project::ColorRange::Full,
                           rhv::project::ColorTransfer::Srgb, rhv::project::ColorPrimaries::Bt709, 8};
  item.offline = false;
  item.pixelAspectKnown = true;
}

std::string JoinFeatures(const std::vector<std::string>& features) {
  std::string joined;
  for (const std::string& feature : features) {
    if (!joined.empty()) joined += ", ";
    joined += feature;
  }
  return joined;
}


bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Whether opening the file for reading is refused for want of permission. FFmpeg's generic failure
// code (-1) reads as "Operation not permitted" too, so its text alone does not tell.
bool RefusesReading(std::u16string_view path) {
  const int fd = ::open(crl::platform::NarrowText(path).c_str(),
                        O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  return errno == EACCES || errno == EPERM;
}

}  // namespace

void ApplyStillImageTiming(MediaItem& item) {
  item.stillImage = ClassifyImportPath(item.path) == ImportKind::StillImage;
  if (!item.stillImage) return;
  if (item.frameRate.num == 0 || item.frameRate.den == 0) item.frameRate = crl::Rational{25, 1};
  item.duration = crl::MulDiv128(1, item.frameRate.den * crl::kTicksPerSecond, item.frameRate.num);
}

MediaProbeResult ToMediaProbeResult(StreamProbe probe) {
  MediaProbeResult result;
  result.path = probe.sourcePath;
  result.error = std::move(probe.error);
  MediaItem& item = result.item;
  item.path = std::move(probe.sourcePath);
  item.name = std::move(probe.name);
  item.identityHigh = probe.identityHigh;
  item.identityLow = probe.identityLow;
  item.fileSize = probe.fileSize;
  item.sourceWriteStamp = probe.sourceWriteStamp;
  item.sourceChangeStamp = probe.sourceChangeStamp;
  item.duration = probe.duration;
  item.videoDuration = probe.videoDuration;
  item.frameRate = crl::Rational{probe.frameRateNum, probe.frameRateDen};
  item.width = probe.width;
  item.height = probe.height;
  item.videoStreams = probe.videoStreams;
  item.audioStreams = probe.audioStreams;
  item.sampleRate = probe.sampleRate;
  item.channelCount = probe.channelCount;
  item.codec = std::move(probe.codec);
  item.pixelFormat = std::move(probe.pixelFormat);
  item.videoBitDepth = probe.videoBitDepth;
  item.codecProfile = probe.codecProfile;
  item.codecLevel = probe.codecLevel;
  item.pixelAspect = crl::Rational{probe.pixelAspectNum, probe.pixelAspectDen};
  item.fieldOrder = static_cast<rhv::project::FieldOrder>(probe.fieldOrder);
  item.alphaMode = static_cast<rhv::project::AlphaMode>(probe.alphaMode);
  item.rotationDegrees = probe.rotationDegrees;
  item.color = probe.sourceColor;
  item.metadata = std::move(probe.metadata);
  item.offline = probe.offline;
  item.pixelAspectKnown = true;  // the stream properties are known, also after a failed probe
  ApplyStillImageTiming(item);
  return result;
}

void ExplainProbeError(StreamProbe& probe) {
  if (probe.error.empty()) return;
  const std::string detail = probe.error;
  if (!IsRegular(probe.sourcePath)) {
    probe.error = kNotFound;
    return;
  }
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(ToPath(probe.sourcePath), ec);
  if (!ec && size == 0) {
    probe.error = "The media file is empty. Recopy or restore the source file, then try again.";
  } else if (Contains(detail, "Operation not permitted") && RefusesReading(probe.sourcePath)) {
    probe.error =
        "RHV does not have permission to read this folder. Choose File > Grant Access to Media "
        "Folder... and select the folder this file is in; every offline item stored there comes "
        "back at once. Decoder detail: " + detail;
  } else if (Contains(detail, "Permission denied") || Contains(detail, "Access is denied")) {
    probe.error =
        "RHV cannot read this file. Check its permissions and whether another application has "
        "locked it, then try again. Decoder detail: " + detail;
  } else if (ClassifyImportPath(probe.sourcePath) == ImportKind::Unsupported ||
             Contains(detail, FfmpegErrorText(kUnreadableMediaError).c_str())) {
    probe.error =
        "RHV does not recognize this as a video, audio, image, or font file. Choose a supported "
        "media file. Decoder detail: " + detail;
  } else if (Contains(detail, "Invalid data found") || Contains(detail, "End of file")) {
    probe.error =
        "The media file is damaged or incomplete. Recopy or restore the source file, then try "
        "again. Decoder detail: " + detail;
  } else if (Contains(detail, "no supported video or audio streams")) {
    probe.error =
        "The file contains no video or audio stream RHV can edit. Choose a file with a supported "
        "media stream. Decoder detail: " + detail;
  } else {
    probe.error =
        "RHV could not read this media file. Check that it is complete and supported, then try "
        "again. Decoder detail: " + detail;
  }
}

void DescribeLottie(MediaItem& item, const LottieInfo& info) {
  DescribeVectorPicture(item, info.width, info.height, u"lottie");
  item.frameRate = crl::Rational{info.rateNum, info.rateDen};
  item.duration = item.videoDuration = info.duration;
  item.stillImage = false;
  if (!info.unsupportedFeatures.empty()) {
    item.metadata.description = crl::platform::WidenText(
        "Some Lottie features are not drawn: " + JoinFeatures(info.unsupportedFeatures) + ".");
  }
}

void DescribeSvg(MediaItem& item, const SvgInfo& info) {
  DescribeVectorPicture(item, info.width, info.height, u"svg");
  if (info.unsupportedFeatures.empty()) return;
  bool animation = false;
  for (const std::string& feature : info.unsupportedFeatures) {
    animation = animation || feature.rfind("SVG animation", 0) == 0 || feature == "SVG scripts";
  }
  std::string text = "Some SVG features are not drawn: " + JoinFeatures(info.unsupportedFeatures);
  text += animation ? ". This SVG is currently shown as a still image; its animation is not "
                      "evaluated."
                    : ". Convert those to paths for a complete picture.";
  if (!info.detail.empty()) text += " " + info.detail;
  item.metadata.description = crl::platform::WidenText(text);
}

MediaProbeResult ProbeLottie(std::u16string_view path, const std::string& bytes) {
  MediaProbeResult result = NewResult(path);
  const LottieInfo info = bytes.empty() ? InspectLottieFile(path)
                                        : InspectLottieBytes(bytes, result.item.name);
  if (!info.error.empty() || info.width <= 0 || info.height <= 0 || info.duration <= 0) {
    result.error = info.error.empty() ? "RHV could not read this Lottie file." : info.error;
    return result;
  }
  DescribeLottie(result.item, info);
  if (bytes.empty()) ApplyIdentity(result.item, path);
  return result;
}

MediaProbeResult ProbeSvg(std::u16string_view path, const std::string& bytes) {
  MediaProbeResult result = NewResult(path);
  const SvgInfo info = bytes.empty() ? ProbeSvgFile(path) : ProbeSvgBytes(bytes);
  if (!info.error.empty() || info.width <= 0 || info.height <= 0) {
    result.error = info.error.empty() ? "RHV could not read this SVG file." : info.error;
    return result;
  }
  DescribeSvg(result.item, info);
  if (bytes.empty()) ApplyIdentity(result.item, path);
  if (info.animationDuration <= 0) {
    ApplyStillImageTiming(result.item);
  } else {
    result.item.stillImage = false;
    result.item.frameRate = crl::Rational{30, 1};
    result.item.duration = result.item.videoDuration = info.animationDuration;
  }
  return result;
}

MediaProbeResult ProbeFont(std::u16string_view path) {
  MediaProbeResult result = NewResult(path);
  if (!IsRegular(path)) {
    result.error = kNotFound;
    return result;
  }
  const FontFileInfo info = InspectFontFile(path);
  if (!info.error.empty()) result.error = info.error;
  if (info.families.empty()) {
    if (result.error.empty()) result.error = "The file is not a TrueType or OpenType font RHV can read.";
    return result;
  }
  result.item.fontFamilies = info.families;
  result.item.codec = u"opentype";
  result.item.offline = false;
  result.item.pixelAspectKnown = true;
  ApplyIdentity(result.item, path);
  return result;
}

MediaProbeResult ProbeMedia(std::u16string_view path) {
  if (IsLottieFile(path)) return ProbeLottie(path, {});
  if (IsSvgPath(path)) return ProbeSvg(path, {});
  if (ClassifyImportPath(path) == ImportKind::Font) return ProbeFont(path);
  StreamProbe probe = ProbeMediaFile(path);
  ExplainProbeError(probe);
  MediaProbeResult result = ToMediaProbeResult(std::move(probe));
  if (result.error.empty() && IsGifPath(path)) {
    ApplyGifTiming(result.item, ReadGifTiming(ToPath(path)));
  }
  return result;
}

MediaProbeResult ProbeMediaInMemory(std::u16string_view path, SharedMediaBytes bytes) {
  const auto text = [&bytes] {
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  };
  if (IsLottieFile(path)) return ProbeLottie(path, text());
  if (IsSvgPath(path)) return ProbeSvg(path, text());
  if (ClassifyImportPath(path) == ImportKind::Font) return ProbeFont(path);
  GifTiming timing;
  const bool gif = IsGifPath(path) && bytes;
  if (gif) timing = ReadGifTimingFromBytes(bytes);
  MediaProbeResult result = ToMediaProbeResult(ProbeMediaBytes(path, std::move(bytes)));
  if (gif && result.error.empty() && timing.valid) ApplyGifTiming(result.item, timing);
  return result;
}

}  // namespace rhv::media
