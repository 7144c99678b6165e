#include "platform/access/grants_file.h"

#include <cstdint>

#include "platform/encoding/base64.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

// Takes the next line off `rest`, without its line feed and one carriage return before it.
// False when nothing is left.
bool NextLine(std::string_view& rest, std::string_view& line) {
  if (rest.empty()) return false;
  const std::size_t end = rest.find('\n');
  line = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

std::optional<FolderGrant> ParseGrantLine(std::string_view line) {
  const std::size_t first = line.find('\t');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = line.find('\t', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  if (line.find('\t', second + 1) != std::string_view::npos) return std::nullopt;

  const std::string_view letter = line.substr(0, first);
  if (letter != "R" && letter != "W") return std::nullopt;
  std::vector<std::uint8_t> pathBytes;
  FolderGrant grant;
  if (!Base64Decode(line.substr(first + 1, second - first - 1), pathBytes) ||
      !Base64Decode(line.substr(second + 1), grant.platformData)) {
    return std::nullopt;
  }
  grant.path = WidenText(
      std::string_view(reinterpret_cast<const char*>(pathBytes.data()), pathBytes.size()));
  if (grant.path.empty()) return std::nullopt;
  grant.access = letter == "W" ? FolderAccess::ReadWrite : FolderAccess::Read;
  return grant;
}

}  // namespace

std::string GrantsFileHeader(std::string_view tag) {
  std::string header(tag);
  header += "\t1";
  return header;
}

std::string FormatGrantsFile(std::string_view tag, const std::vector<FolderGrant>& grants) {
  std::string text = GrantsFileHeader(tag);
  text += '\n';
  for (const FolderGrant& grant : grants) {
    const std::string path = NarrowText(grant.path);
    text += grant.access == FolderAccess::ReadWrite ? 'W' : 'R';
    text += '\t';
    text += Base64Encode(reinterpret_cast<const std::uint8_t*>(path.data()), path.size());
    text += '\t';
    text += Base64Encode(grant.platformData);
    text += '\n';
  }
  return text;
}

std::optional<std::vector<FolderGrant>> ParseGrantsFile(std::string_view bytes,
                                                        std::string_view tag) {
  std::string_view line;
  if (!NextLine(bytes, line) || line != GrantsFileHeader(tag)) return std::nullopt;
  std::vector<FolderGrant> grants;
  while (NextLine(bytes, line)) {
    if (std::optional<FolderGrant> grant = ParseGrantLine(line)) {
      grants.push_back(std::move(*grant));
    }
  }
  return grants;
}

}  // namespace crl::platform
