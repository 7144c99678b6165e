#pragma once

#include <string>
#include <string_view>

namespace crl::platform {

// The rules by which grants, scopes and plain paths are matched. Linux paths are case-sensitive,
// so texts compare unit for unit: "Media" and "media" are two folders, never one.

// The same object on disk; otherwise equal lexically normal forms (so it also holds for two
// spellings of a folder that no longer exists).
bool SamePath(std::u16string_view a, std::u16string_view b);

// Which stored grant a new grant replaces or a revocation removes: when both paths exist and
// can be compared, whether they lead to the same object (two existing, different objects never
// match); otherwise equal texts.
bool GrantPathsMatch(std::u16string_view grantPath, std::u16string_view path);

// Which open scopes a revocation closes: the same object, or else equal texts.
bool ScopePathsMatch(std::u16string_view scopePath, std::u16string_view path);

// Which lapsed paths a revocation clears: equal texts.
bool LapsedPathsMatch(std::u16string_view lapsedPath, std::u16string_view path);

}  // namespace crl::platform
