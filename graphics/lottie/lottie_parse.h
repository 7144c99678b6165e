#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/lottie/lottie_import.h"
#include "platform/time/rational.h"

namespace rhv::media {

// What media import keeps of a Lottie: size, rate and duration only when the import
// succeeded (else 0, 0, 30/1 and 0), the import's error and report always.
struct LottieProbeSummary {
  std::int32_t width = 0;
  std::int32_t height = 0;
  crl::Rational frameRate{30, 1};
  std::int64_t duration = 0;  // ticks
  std::u16string name;
  std::string error;
  std::vector<std::string> unsupportedFeatures;
};

// Lottie JSON or a dotLottie archive's initial animation, converted into a Graphic definition.
// A hash that is not 64 characters long is replaced by the hash of the extracted JSON text.
LottieImportResult ParseLottie(std::string bytes, std::u16string name, std::string hash);
// The file read whole, named by its stem and identified by the hash of its raw bytes.
LottieImportResult LoadLottieFile(std::u16string_view path);

LottieProbeSummary SummarizeLottie(const LottieImportResult& result);
LottieProbeSummary ProbeLottieBytes(std::string bytes, std::u16string name);
LottieProbeSummary ProbeLottieFile(std::u16string_view path);

// The last path component without its extension (from its last dot, unless that dot leads the
// name); a colon is an ordinary character.
std::u16string LottieFileStem(std::u16string_view path);

}  // namespace rhv::media
