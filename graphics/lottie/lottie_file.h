#pragma once

#include <string>
#include <string_view>

namespace rhv::media {

inline constexpr std::size_t kMaxLottieFileBytes = 16777216;

// The whole file, read without blocking on what is not a regular file; empty with a sentence in
// `error` when it is missing, empty, over 16 MiB or cannot be read in full.
std::string ReadLottieFile(std::u16string_view path, std::string* error);

// Whether the path names a Lottie: ".lottie" by its name alone, ".json" by sniffing the whole
// file. The one test that import and decoding share, so that a file that imports also decodes.
bool IsLottiePath(std::u16string_view path);

// A quick test without parsing: a ZIP archive, or a JSON object that holds the quoted keys
// "layers" and "fr" and one of "ip", "op" or "w".
bool LooksLikeLottieJson(std::string_view bytes);

// The Lottie JSON of a JSON body (without a byte order mark) or of a dotLottie archive's initial
// animation; empty with the archive's sentence in `error` when the archive is refused.
std::string ExtractLottieJson(std::string_view bytes, std::string* error);

// SHA-256 of the bytes as 64 lowercase hexadecimal digits: the identity of imported content.
std::string LottieContentHash(std::string_view bytes);

}  // namespace rhv::media
