#include "media/vector/lottie_reader.h"

#include <utility>

#include "graphics/lottie/lottie_parse.h"

namespace rhv::media {
namespace {

LottieInfo InfoOfSummary(LottieProbeSummary summary) {
  LottieInfo info;
  info.width = summary.width;
  info.height = summary.height;
  info.rateNum = summary.frameRate.num;
  info.rateDen = summary.frameRate.den;
  info.duration = summary.duration;
  info.error = std::move(summary.error);
  info.unsupportedFeatures = std::move(summary.unsupportedFeatures);
  return info;
}

}  // namespace

std::string CheckVectorRenderSize(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1 || width > kMaxVectorSide || height > kMaxVectorSide ||
      std::int64_t{width} * height > kMaxVectorPixels) {
    return "The vector media cannot be drawn at " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels.";
  }
  return {};
}

LottieInfo InspectLottieDocumentFile(std::u16string_view path) {
  return InfoOfSummary(ProbeLottieFile(path));
}

LottieInfo InspectLottieDocumentBytes(std::string bytes, std::u16string_view name) {
  return InfoOfSummary(ProbeLottieBytes(std::move(bytes), std::u16string(name)));
}

}  // namespace rhv::media
