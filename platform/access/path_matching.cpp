#include "platform/access/path_matching.h"

#include "platform/access/path_objects.h"
#include "platform/files/paths.h"

namespace crl::platform {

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
