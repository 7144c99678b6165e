// Reads fuzz bytes as what zenity printed for each kind of chooser. A multiple choice gives one
// path per non-empty line, every other kind the whole text as one path; either way no path is
// empty, and nothing but line feeds is lost or added.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs/file_chooser_backend.h"
#include "platform/dialogs/zenity_file_chooser.h"

namespace {

using crl::platform::FileChooserKind;

void Require(bool property) {
  if (!property) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view output(reinterpret_cast<const char*>(data), size);
  std::string_view withoutFinalNewline = output;
  if (!withoutFinalNewline.empty() && withoutFinalNewline.back() == '\n') {
    withoutFinalNewline.remove_suffix(1);
  }

  for (const FileChooserKind kind :
       {FileChooserKind::kPickFolder, FileChooserKind::kOpenFile, FileChooserKind::kSaveFile}) {
    const std::vector<std::filesystem::path> paths =
        crl::platform::PathsFromZenityOutput(output, kind);
    if (withoutFinalNewline.empty()) {
      Require(paths.empty());
    } else {
      // A single name may itself hold a line break.
      Require(paths.size() == 1 && paths[0].native() == withoutFinalNewline);
    }
  }

  const std::vector<std::filesystem::path> paths =
      crl::platform::PathsFromZenityOutput(output, FileChooserKind::kOpenFiles);
  std::vector<std::string_view> lines;
  for (std::string_view rest = output; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    if (end != 0) lines.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  Require(paths.size() == lines.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    Require(paths[i].native() == lines[i]);
  }
  return 0;
}
