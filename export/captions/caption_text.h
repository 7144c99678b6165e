#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rhv::exporting {

// How much of a caption line is escaped on output.
enum class CaptionEscape : int32_t {
  SubRip = 0,  // only what our own SubRip reader would otherwise misread
  WebVtt = 1,  // every "&", "<" and ">"
};

// Whether the "<" at `position` of a UTF-8 line starts a formatting tag: an optional "/", a
// name of ASCII letters (b, i, u, s or font in any case) ending at the first ">" or followed by
// a space or tab and attributes. When it does and `closing` is given, it receives the position
// of that ">".
bool IsCaptionFormattingTag(std::string_view line, std::size_t position,
                            std::size_t* closing = nullptr);

// One line of a SubRip cue as it is shown: formatting tags dropped, "&amp;", "&lt;", "&gt;" and
// "&quot;" decoded, every other byte kept; malformed UTF-8 becomes U+FFFD.
std::u16string DecodeCaptionLine(std::string_view line);

// The output form of one UTF-8 line. In SubRip mode DecodeCaptionLine of the result gives the
// line back unchanged.
std::string EscapeCaptionLine(std::string_view line, CaptionEscape mode);

// The escaped output lines of one cue's text: split at CR LF, lone CR and lone LF, trailing
// spaces and tabs removed, empty lines dropped. NUL characters are left out: a file holding one
// is refused by every SubRip reader, ours included.
std::vector<std::string> CaptionTextLines(std::u16string_view text, CaptionEscape mode);

}  // namespace rhv::exporting
