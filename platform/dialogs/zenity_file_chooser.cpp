#include "platform/dialogs/zenity_file_chooser.h"

#include <cstdlib>

#include "platform/dialogs/file_dialog_filters.h"
#include "platform/system/child_process.h"
#include "platform/system/process_spawn.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

// zenity's exit codes: 0 chosen, 1 cancelled or closed. Anything else means it could not show
// its window.
constexpr std::int32_t kZenityChosen = 0;
constexpr std::int32_t kZenityCancelled = 1;

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return true;
  }
  return false;
}

// zenity's filter text is "Name | pattern pattern ...".
std::u16string ZenityFilter(const FileChooserFilter& filter) {
  std::u16string text = filter.name + u" |";
  for (const std::u16string& pattern : filter.patterns)
    text += u" " + CaseInsensitivePattern(pattern);
  return text;
}

// The folder with a final "/" opens the chooser in it; a name after it is proposed in the folder.
std::u16string ZenityStartName(const FileChooserRequest& request) {
  std::u16string start;
  if (!request.folder.empty()) {
    start = WidenText(request.folder.string());
    if (start.back() != u'/') start += u'/';
  }
  if (request.kind == FileChooserKind::kSaveFile)
    start += ProposedSaveName(request.fileName, request.defaultExtension);
  return start;
}

}  // namespace

std::vector<std::u16string> ZenityArguments(const FileChooserRequest& request) {
  std::vector<std::u16string> arguments = {u"--file-selection", u"--title=" + request.title};
  if (request.owner != kNoOwnerWindow) {
    arguments.push_back(u"--modal");
    arguments.push_back(u"--attach=" + WidenText(std::to_string(request.owner)));
  }
  switch (request.kind) {
    case FileChooserKind::kPickFolder:
      arguments.push_back(u"--directory");
      break;
    case FileChooserKind::kOpenFile:
      break;
    case FileChooserKind::kOpenFiles:
      arguments.push_back(u"--multiple");
      arguments.push_back(u"--separator=\n");
      break;
    case FileChooserKind::kSaveFile:
      arguments.push_back(u"--save");
      if (request.confirmOverwrite) arguments.push_back(u"--confirm-overwrite");
      break;
  }
  if (const std::u16string start = ZenityStartName(request); !start.empty())
    arguments.push_back(u"--filename=" + start);
  if (request.kind != FileChooserKind::kPickFolder) {
    for (const FileChooserFilter& filter : request.filters)
      arguments.push_back(u"--file-filter=" + ZenityFilter(filter));
  }
  return arguments;
}

std::vector<std::filesystem::path> PathsFromZenityOutput(std::string_view output,
                                                         FileChooserKind kind) {
  if (!output.empty() && output.back() == '\n') output.remove_suffix(1);
  std::vector<std::filesystem::path> paths;
  if (kind != FileChooserKind::kOpenFiles) {
    if (!output.empty()) paths.emplace_back(std::string(output));
    return paths;
  }
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    const std::string_view line = output.substr(0, end);
    if (!line.empty()) paths.emplace_back(std::string(line));
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return paths;
}

std::optional<std::vector<std::filesystem::path>> ChooseWithZenity(
    const FileChooserRequest& request) {
  if (!HasDisplay()) return std::nullopt;
  const std::filesystem::path program = FindProgramOnPath("zenity");
  if (program.empty()) return std::nullopt;

  ChildProcessRequest child;
  child.program = WidenText(program.string());
  child.arguments = ZenityArguments(request);
  // The user may take as long as they like.
  child.timeoutMs = 0;
  std::string chosen;
  // Standard output alone: GTK writes its warnings to standard error.
  child.onStandardOutput = [&chosen](const char* bytes, std::size_t count) {
    chosen.append(bytes, count);
  };
  const ChildProcessResult result = RunChildProcess(child);
  if (!result.started) return std::nullopt;
  if (result.exitCode == kZenityChosen) return PathsFromZenityOutput(chosen, request.kind);
  if (result.exitCode == kZenityCancelled) return std::vector<std::filesystem::path>{};
  return std::nullopt;
}

}  // namespace crl::platform
