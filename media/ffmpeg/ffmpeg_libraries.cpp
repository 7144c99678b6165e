#include "media/ffmpeg/ffmpeg_libraries.h"

#include <mutex>

#include "media/ffmpeg/readable_media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace rhv::media {

FfmpegLibraryCheck EvaluateFfmpegLibraries(FfmpegMajors runtime, FfmpegMajors compiled,
                                           std::string_view configuration) {
  FfmpegLibraryCheck check;
  check.avformatMajor = runtime.avformat;
  check.avcodecMajor = runtime.avcodec;
  check.avutilMajor = runtime.avutil;
  check.configuration = std::string(configuration);
  check.gpl = configuration.find("--enable-gpl") != std::string_view::npos;
  check.nonfree = configuration.find("--enable-nonfree") != std::string_view::npos;
  const bool matchesBuild = runtime.avformat == compiled.avformat &&
                            runtime.avcodec == compiled.avcodec &&
                            runtime.avutil == compiled.avutil;
  const bool recentEnough = runtime.avformat >= kOldestFfmpegMajors.avformat &&
                            runtime.avcodec >= kOldestFfmpegMajors.avcodec &&
                            runtime.avutil >= kOldestFfmpegMajors.avutil;
  check.ok = matchesBuild && recentEnough && !check.nonfree;
  return check;
}

FfmpegLibraryCheck CheckFfmpegLibraries() {
  const FfmpegMajors runtime{avformat_version() >> 16, avcodec_version() >> 16,
                             avutil_version() >> 16};
  const FfmpegMajors compiled{LIBAVFORMAT_VERSION_MAJOR, LIBAVCODEC_VERSION_MAJOR,
                              LIBAVUTIL_VERSION_MAJOR};
  const char* configuration = avcodec_configuration();
  return EvaluateFfmpegLibraries(runtime, compiled, configuration ? configuration : "");
}

const FfmpegLibraryCheck& CachedFfmpegLibraryCheck() {
  static const FfmpegLibraryCheck check = CheckFfmpegLibraries();
  return check;
}

std::string FfmpegErrorText(int code) {
  if (code == kUnreadableMediaError) return "Not a format RHV reads";
  char buffer[64] = {};
  av_strerror(code, buffer, sizeof buffer);
  return std::string(buffer);
}

void QuietFfmpegLogOnce() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

}  // namespace rhv::media
