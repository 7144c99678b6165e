#include "platform/access/path_matching.h"

#include <vector>

#include "platform/access/path_objects.h"

namespace crl::platform {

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

bool SamePath(std::u16string_view a, std::u16string_view b) {
  return TestSameObject(a, b) == SameObjectResult::kSame ||
         LexicallyNormalForm(a) == LexicallyNormalForm(b);
}

bool GrantPathsMatch(std::u16string_view grantPath, std::u16string_view path) {
  const SameObjectResult same = TestSameObject(grantPath, path);
  if (same != SameObjectResult::kError) return same == SameObjectResult::kSame;
  return grantPath == path;
}

bool ScopePathsMatch(std::u16string_view scopePath, std::u16string_view path) {
  return TestSameObject(scopePath, path) == SameObjectResult::kSame || scopePath == path;
}

bool LapsedPathsMatch(std::u16string_view lapsedPath, std::u16string_view path) {
  return lapsedPath == path;
}

}  // namespace crl::platform
