#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs/dialog_service.h"
#include "platform/dialogs/file_chooser_backend.h"

namespace crl::platform {

// One pattern per extension: a text containing "*" as it is, ".ext" as "*.ext", "ext" as "*.ext"
// (an empty one as "*."). A filter without extensions matches every file with "*"; "*.*" would
// miss names without a dot.
std::vector<std::u16string> FilterPatterns(const FileDialogFilter& filter);

// The filters as the chooser shows them, names translated.
std::vector<FileChooserFilter> ChooserFilters(const std::vector<FileDialogFilter>& filters);

// The first extension of the first filter without its leading "." and "*" characters (possibly
// empty); none without filters or when the first has no extensions.
std::optional<std::u16string> DefaultSaveExtension(const std::vector<FileDialogFilter>& filters);

// The pattern matching either case of every ASCII letter ("*.mp4" -> "*.[mM][pP]4"): camera files
// are often named in capitals, and the Linux choosers match patterns with case. A pattern that
// already holds a bracket expression is kept as it is.
std::u16string CaseInsensitivePattern(std::u16string_view pattern);

// The name the chooser proposes: the name with "." and the default extension added when it is
// not empty and has no extension of its own. The Linux choosers add no extension to a typed
// name, so the proposal carries it where the user can see and keep it.
std::u16string ProposedSaveName(std::u16string_view fileName,
                                const std::optional<std::u16string>& defaultExtension);

}  // namespace crl::platform
