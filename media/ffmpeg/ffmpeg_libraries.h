#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rhv::media {

// What the loaded FFmpeg libraries are, and whether the editor may read media through them.
struct FfmpegLibraryCheck {
  std::uint32_t avformatMajor = 0;
  std::uint32_t avcodecMajor = 0;
  std::uint32_t avutilMajor = 0;
  std::string configuration;  // avcodec_configuration(), empty when FFmpeg gives none
  bool ok = false;
  bool gpl = false;      // "--enable-gpl" occurs in the configuration
  bool nonfree = false;  // "--enable-nonfree" occurs in the configuration
};

// The majors the program was built against and the oldest it accepts (FFmpeg 5.1).
struct FfmpegMajors {
  std::uint32_t avformat = 0;
  std::uint32_t avcodec = 0;
  std::uint32_t avutil = 0;
};
inline constexpr FfmpegMajors kOldestFfmpegMajors{59, 59, 57};

// The verdict over given versions, without asking the libraries: each run-time major must equal
// the one the program was compiled against (FFmpeg changes its structures between majors) and
// be at least kOldestFfmpegMajors. A GPL configuration is recorded but accepted (the system's
// FFmpeg is built that way); a nonfree one is refused.
FfmpegLibraryCheck EvaluateFfmpegLibraries(FfmpegMajors runtime, FfmpegMajors compiled,
                                           std::string_view configuration);

// EvaluateFfmpegLibraries over the loaded libraries. No side effects; any thread.
FfmpegLibraryCheck CheckFfmpegLibraries();

// The loaded libraries' check, computed once per process.
const FfmpegLibraryCheck& CachedFfmpegLibraryCheck();

// What av_strerror writes for the code into a 64-byte buffer; for kUnreadableMediaError, a text
// of our own.
std::string FfmpegErrorText(int code);

// Sets FFmpeg's log level to errors only, once per process.
void QuietFfmpegLogOnce();

}  // namespace rhv::media
