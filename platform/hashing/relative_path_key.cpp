#include "platform/hashing/relative_path_key.h"

#include <vector>

#include "platform/encoding/hex_text.h"
#include "platform/hashing/sha256.h"

namespace crl::platform {

std::string NormalizeRelativePath(std::string_view path) {
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(segment);
    }
    start = end + 1;
  }

  std::string normalized;
  normalized.reserve(path.size());
  for (const std::string_view segment : kept) {
    if (!normalized.empty()) normalized.push_back('/');
    normalized.append(segment);
  }
  return normalized;
}

std::string RelativePathKey(std::string_view prefix, std::string_view relativePath) {
  Sha256Context context;
  context.Update(prefix);
  context.Update(std::string_view("\n"));
  context.Update(NormalizeRelativePath(relativePath));
  return HexLower(context.Finish());
}

}  // namespace crl::platform
