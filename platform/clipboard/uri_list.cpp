#include "platform/clipboard/uri_list.h"

#include <unistd.h>

#include <array>
#include <climits>

#include "platform/encoding/percent_encoding.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool IsThisMachine(std::string_view host) {
  if (host.empty() || EqualsIgnoringAsciiCase(host, "localhost")) return true;
  std::array<char, HOST_NAME_MAX + 1> name{};
  if (gethostname(name.data(), name.size() - 1) != 0) return false;
  return EqualsIgnoringAsciiCase(host, std::string_view(name.data()));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes.push_back(text[i]);
      continue;
    }
    if (text.size() - i < 3) return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return bytes;
}

bool IsValidUtf8(std::string_view text) {
  return NarrowText(WidenText(text)) == text;
}

std::string_view TrimBlanks(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
    line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

// Calls `visit` with each line, without its line end and surrounding blanks.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    visit(TrimBlanks(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

void AppendLocalPath(std::string_view line, std::vector<std::string>& paths) {
  if (line.empty() || line.front() == '#') return;
  if (auto path = LocalPathFromFileUri(line)) paths.push_back(std::move(*path));
}

}  // namespace

std::optional<std::string> LocalPathFromFileUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file:";
  if (uri.size() < kScheme.size() || !EqualsIgnoringAsciiCase(uri.substr(0, 5), kScheme)) {
    return std::nullopt;
  }
  std::string_view rest = uri.substr(kScheme.size());
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    if (!IsThisMachine(rest.substr(0, slash))) return std::nullopt;
    rest.remove_prefix(slash);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.empty() || rest.front() != '/') return std::nullopt;

  auto path = PercentDecode(rest);
  if (!path || path->find('\0') != std::string::npos || !IsValidUtf8(*path)) return std::nullopt;
  return path;
}

std::string FileUriFromPath(std::string_view absolutePath) {
  std::string uri = "file://";
  std::string_view rest = absolutePath;
  while (true) {
    const std::size_t slash = rest.find('/');
    uri += PercentEncode(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    uri.push_back('/');
    rest.remove_prefix(slash + 1);
  }
  return uri;
}

std::vector<std::string> LocalPathsFromUriList(std::string_view list) {
  std::vector<std::string> paths;
  ForEachLine(list, [&](std::string_view line) { AppendLocalPath(line, paths); });
  return paths;
}

std::string UriListFromPaths(std::span<const std::string> absolutePaths) {
  std::string list;
  for (const std::string& path : absolutePaths) {
    list += FileUriFromPath(path);
    list += "\r\n";
  }
  return list;
}

std::vector<std::string> LocalPathsFromGnomeCopiedFiles(std::string_view text) {
  std::vector<std::string> paths;
  bool firstLine = true;
  ForEachLine(text, [&](std::string_view line) {
    const bool action = firstLine && (line == "copy" || line == "cut");
    firstLine = false;
    if (!action) AppendLocalPath(line, paths);
  });
  return paths;
}

std::string GnomeCopiedFilesFromPaths(std::span<const std::string> absolutePaths) {
  std::string text = "copy";
  for (const std::string& path : absolutePaths) {
    text.push_back('\n');
    text += FileUriFromPath(path);
  }
  return text;
}

}  // namespace crl::platform
