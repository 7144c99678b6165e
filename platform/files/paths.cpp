#include "platform/files/paths.h"

#include <vector>

#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

std::filesystem::path NormalForm(const std::filesystem::path& path) {
  std::string text = path.lexically_normal().native();
  // The standard form keeps a trailing '/' after ".." steps and leaves "//" alone; Linux reads
  // both as the plain name and the root.
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  return std::filesystem::path(std::move(text));
}

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

}  // namespace

std::filesystem::path LongPathForm(const std::filesystem::path& path) {
  return MakeAbsolutePath(path);
}

std::filesystem::path MakeAbsolutePath(const std::filesystem::path& path) {
  if (path.empty()) return {};
  if (path.is_absolute()) return NormalForm(path);
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return NormalForm(ec ? path : absolute);
}

std::u16string ToForwardSlashes(const std::filesystem::path& path) {
  return WidenText(path.native());
}

std::filesystem::path PathFromText(std::u16string_view text, const std::filesystem::path& base) {
  text = Trim(text);
  if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') &&
      text.back() == text.front()) {
    text = Trim(text.substr(1, text.size() - 2));
  }
  if (text.empty() || text.find(u'\0') != std::u16string_view::npos) return {};
  std::filesystem::path path(NarrowText(text));
  if (!path.is_absolute() && !base.empty()) path = base / path;
  return NormalForm(path);
}

std::filesystem::path AppendToPath(const std::filesystem::path& path, std::u16string_view suffix) {
  return std::filesystem::path(path.native() + NarrowText(suffix));
}

std::filesystem::path BackupPathOf(const std::filesystem::path& path) {
  return AppendToPath(path, u".bak");
}

std::filesystem::path InsertBeforeExtension(const std::filesystem::path& path,
                                            std::u16string_view suffix) {
  if (!path.has_extension()) return AppendToPath(path, suffix);
  return path.parent_path() /
         (path.stem().native() + NarrowText(suffix) + path.extension().native());
}

std::u16string LexicallyNormalForm(std::u16string_view path) {
  if (path.empty()) return {};
  const bool absolute = path.front() == u'/';
  std::vector<std::u16string_view> names;
  while (!path.empty()) {
    const std::size_t end = path.find(u'/');
    const std::u16string_view name = path.substr(0, end);
    path.remove_prefix(end == std::u16string_view::npos ? path.size() : end + 1);
    if (name.empty() || name == u".") continue;
    if (name == u"..") {
      if (!names.empty() && names.back() != u"..") {
        names.pop_back();
        continue;
      }
      // The root is its own parent.
      if (absolute) continue;
    }
    names.push_back(name);
  }
  std::u16string normal = absolute ? u"/" : u"";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) normal.push_back(u'/');
    normal.append(names[i]);
  }
  if (normal.empty()) normal = u".";
  return normal;
}

}  // namespace crl::platform
