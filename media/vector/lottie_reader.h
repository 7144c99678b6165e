#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "media/probe/vector_readers.h"

namespace rhv::media {

// Lottie JSON documents and dotLottie archives (their initial animation) as media import sees
// them: the size, rate and duration of the imported Graphic, what it does not draw, or why it
// cannot be imported. Drawing them as video is the Lottie renderer's, installed above this layer.
LottieInfo InspectLottieDocumentFile(std::u16string_view path);
LottieInfo InspectLottieDocumentBytes(std::string bytes, std::u16string_view name);

// The largest picture the vector renderers draw: larger requests are refused rather than
// allocated, since sizes come from documents.
inline constexpr std::int32_t kMaxVectorSide = 16384;
inline constexpr std::int64_t kMaxVectorPixels = std::int64_t{8192} * 8192;

// Empty when the size may be drawn, else the refusal message.
std::string CheckVectorRenderSize(std::int32_t width, std::int32_t height);

}  // namespace rhv::media
