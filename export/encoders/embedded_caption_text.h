#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rhv::media {

// The ASS style header handed to the embedded caption encoders: 13 lines, 548 bytes.
std::string_view EmbeddedCaptionStyleHeader();

// The header buffer is this large, zero-filled past the header.
inline constexpr std::size_t kEmbeddedCaptionHeaderBuffer = 612;

// A cue's UTF-8 text as ASS event text: line breaks (CR LF, CR, LF) become "\N", an opening brace
// cannot start an override block ("\{{}"), and a backslash is kept apart from what follows by a
// WORD JOINER, so that no text is read as an ASS escape.
std::string EscapeAssText(std::string_view text);

}  // namespace rhv::media
