#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rhv::media {

// What the Lottie and SVG readers report about a document. The readers themselves belong to the
// vector media code, which sits above this layer and installs them at start-up; until then every
// inspection fails with a message.
struct LottieInfo {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int64_t rateNum = 0;
  std::int64_t rateDen = 1;
  std::int64_t duration = 0;  // ticks
  std::string error;          // empty on success
  std::vector<std::string> unsupportedFeatures;
};

struct SvgInfo {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int64_t animationDuration = 0;  // ticks; not positive for a still document
  std::string detail;
  std::string error;  // set whenever the document cannot be used
  std::vector<std::string> unsupportedFeatures;
};

struct VectorMediaReaders {
  std::function<LottieInfo(std::u16string_view path)> inspectLottieFile;
  std::function<LottieInfo(std::string bytes, std::u16string_view name)> inspectLottieBytes;
  std::function<SvgInfo(std::u16string_view path)> inspectSvgFile;
  std::function<SvgInfo(std::string bytes)> inspectSvgBytes;
};

// Replaces the process-wide readers (an empty member leaves that kind unreadable).
void InstallVectorMediaReaders(VectorMediaReaders readers);

LottieInfo InspectLottieFile(std::u16string_view path);
LottieInfo InspectLottieBytes(std::string bytes, std::u16string_view name);
SvgInfo ProbeSvgFile(std::u16string_view path);
SvgInfo ProbeSvgBytes(std::string bytes);

}  // namespace rhv::media
