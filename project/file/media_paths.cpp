#include "project/file/media_paths.h"

#include <system_error>

#include "platform/text/text_conversion.h"

namespace rhv::project {

std::filesystem::path FilePathOf(std::u16string_view path) {
  return std::filesystem::path(crl::platform::NarrowText(path));
}

std::u16string PathText(const std::filesystem::path& path) {
  return crl::platform::WidenText(path.native());
}

std::u16string RelativeMediaPath(std::u16string_view mediaPath, std::u16string_view projectPath) {
  if (mediaPath.empty() || projectPath.empty()) return {};
  const std::filesystem::path folder = FilePathOf(projectPath).parent_path();
  if (folder.empty()) return {};
  const std::filesystem::path relative = FilePathOf(mediaPath).lexically_relative(folder);
  if (relative.empty() || relative.is_absolute() || relative == ".") return {};
  int climbs = 0;
  for (const std::filesystem::path& element : relative) {
    if (element == "..") ++climbs;
  }
  if (climbs > 4) return {};
  return PathText(relative);
}

bool ExistingFilePath(const std::filesystem::path& path, std::filesystem::path* out) {
  if (out == nullptr || path.empty()) return false;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) || error) return false;
  *out = path.lexically_normal();
  return true;
}

}  // namespace rhv::project
