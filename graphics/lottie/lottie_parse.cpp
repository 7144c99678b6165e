#include "graphics/lottie/lottie_parse.h"

#include <utility>

#include "graphics/lottie/lottie_file.h"
#include "platform/json/json.h"

namespace rhv::media {

using crl::platform::Json;

LottieImportResult ParseLottie(std::string bytes, std::u16string name, std::string hash) {
  LottieImportResult result;
  std::string extractionError;
  const std::string text = ExtractLottieJson(bytes, &extractionError);
  if (text.empty()) {
    result.error = extractionError.empty() ? "The Lottie file is empty." : extractionError;
    return result;
  }
  if (hash.size() != 64) hash = LottieContentHash(text);
  Json root;
  std::string parseError;
  if (!Json::Parse(text, &root, &parseError) || root.Kind() != crl::platform::JsonKind::kObject) {
    const bool parsed = parseError.empty();
    result.error = parsed ? "RHV could not parse this Lottie JSON." : parseError;
    return result;
  }
  if (root.Contains("slots")) {
    const Json& slots = root.Member("slots");
    if (slots.Kind() != crl::platform::JsonKind::kObject) {
      result.error = "The Lottie slots member must be an object.";
      return result;
    }
    Json expanded;
    std::uint64_t budget = kLottieSlotBudget;
    if (!ExpandLottieSlots(root, slots, expanded, budget, 0, &result.error)) return result;
    root = std::move(expanded);
  }
  BuildLottieGraphic(root, name, hash, result);
  return result;
}

std::u16string LottieFileStem(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u'/');
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  if (name == u"." || name == u"..") return std::u16string(name);
  const std::size_t dot = name.find_last_of(u'.');
  if (dot != std::u16string_view::npos && dot != 0) name = name.substr(0, dot);
  return std::u16string(name);
}

LottieImportResult LoadLottieFile(std::u16string_view path) {
  std::string error;
  std::string bytes = ReadLottieFile(path, &error);
  if (bytes.empty()) {
    LottieImportResult result;
    result.error = error.empty() ? "The Lottie file could not be read." : error;
    return result;
  }
  std::string hash = LottieContentHash(bytes);
  return ParseLottie(std::move(bytes), LottieFileStem(path), std::move(hash));
}

LottieProbeSummary SummarizeLottie(const LottieImportResult& result) {
  LottieProbeSummary summary;
  summary.error = result.error;
  summary.unsupportedFeatures = result.unsupportedFeatures;
  if (!LottieImportSucceeded(result)) return summary;
  summary.width = result.definition.canvasWidth;
  summary.height = result.definition.canvasHeight;
  summary.duration = result.definition.defaultDuration;
  summary.name = result.definition.name;
  summary.frameRate = result.frameRate;
  return summary;
}

LottieProbeSummary ProbeLottieBytes(std::string bytes, std::u16string name) {
  return SummarizeLottie(ParseLottie(std::move(bytes), std::move(name), std::string()));
}

LottieProbeSummary ProbeLottieFile(std::u16string_view path) {
  return SummarizeLottie(LoadLottieFile(path));
}

}  // namespace rhv::media
