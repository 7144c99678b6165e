#pragma once

#include <cstddef>
#include <type_traits>

namespace rhv::project::commands {

// The entry of a status code in a table ordered by code, or `fallback` for a code outside the
// table; a negative code reads as a large unsigned one and so falls outside too.
template <typename Entry, std::size_t N, typename Status>
constexpr Entry StatusEntry(const Entry (&table)[N], Status status,
                            std::type_identity_t<Entry> fallback) {
  const auto index = static_cast<std::make_unsigned_t<std::underlying_type_t<Status>>>(status);
  return index < N ? table[index] : fallback;
}

}  // namespace rhv::project::commands
