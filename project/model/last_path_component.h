#pragma once

#include <string>

namespace rhv::project {

// The file name of a path: what follows its last separator.
inline std::u16string LastPathComponent(const std::u16string& path) {
  const std::size_t separator = path.find_last_of(u'/');
  return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

}  // namespace rhv::project
