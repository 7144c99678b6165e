#pragma once

#include <string>
#include <string_view>

namespace crl::platform {

// The name given to clipboard contents that are saved as files when no usable name comes with
// them.
inline constexpr std::u16string_view kNeutralClipboardFileName = u"Clipboard";

// A name from another program reduced to one that can only create a file directly inside the
// folder it is saved to: its last "/"-separated part, with every control character replaced by
// "_", capped at 255 bytes of UTF-8 at a character boundary (a short extension is kept). An
// empty result, "." and ".." become kNeutralClipboardFileName. A backslash is an ordinary
// character here and stays.
std::u16string SafeClipboardFileName(std::u16string_view name);

}  // namespace crl::platform
