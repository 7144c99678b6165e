#include "platform/dialogs/file_dialog_filters.h"

#include "platform/language/translate.h"

namespace crl::platform {
namespace {

std::u16string PatternForExtension(std::u16string_view extension) {
  if (extension.find(u'*') != std::u16string_view::npos) return std::u16string(extension);
  if (!extension.empty() && extension.front() == u'.') return u"*" + std::u16string(extension);
  return u"*." + std::u16string(extension);
}

bool IsAsciiLetter(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

}  // namespace

std::vector<std::u16string> FilterPatterns(const FileDialogFilter& filter) {
  if (filter.extensions.empty()) return {u"*"};
  std::vector<std::u16string> patterns;
  patterns.reserve(filter.extensions.size());
  for (const std::u16string& extension : filter.extensions)
    patterns.push_back(PatternForExtension(extension));
  return patterns;
}

std::vector<FileChooserFilter> ChooserFilters(const std::vector<FileDialogFilter>& filters) {
  std::vector<FileChooserFilter> result;
  result.reserve(filters.size());
  for (const FileDialogFilter& filter : filters)
    result.push_back({Translate(filter.name), FilterPatterns(filter)});
  return result;
}

std::optional<std::u16string> DefaultSaveExtension(const std::vector<FileDialogFilter>& filters) {
  if (filters.empty() || filters.front().extensions.empty()) return std::nullopt;
  const std::u16string& first = filters.front().extensions.front();
  const std::size_t start = first.find_first_not_of(u".*");
  if (start == std::u16string::npos) return std::u16string();
  return first.substr(start);
}

std::u16string CaseInsensitivePattern(std::u16string_view pattern) {
  if (pattern.find(u'[') != std::u16string_view::npos) return std::u16string(pattern);
  std::u16string result;
  result.reserve(pattern.size() * 2);
  for (const char16_t unit : pattern) {
    if (!IsAsciiLetter(unit)) {
      result.push_back(unit);
      continue;
    }
    const char16_t lower = unit >= u'a' ? unit : static_cast<char16_t>(unit + (u'a' - u'A'));
    const char16_t upper = static_cast<char16_t>(lower - (u'a' - u'A'));
    result += {u'[', lower, upper, u']'};
  }
  return result;
}

std::u16string ProposedSaveName(std::u16string_view fileName,
                                const std::optional<std::u16string>& defaultExtension) {
  std::u16string name(fileName);
  if (name.empty() || !defaultExtension || defaultExtension->empty()) return name;
  // A leading dot marks a hidden name, not an extension.
  const std::size_t slash = name.rfind(u'/');
  const std::size_t start = slash == std::u16string::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind(u'.');
  const bool hasExtension = dot != std::u16string::npos && dot > start;
  if (!hasExtension) name += u"." + *defaultExtension;
  return name;
}

}  // namespace crl::platform
