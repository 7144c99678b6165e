#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rhv::project {

// The key under which a media path is indexed and compared: its lexical normal form, worked out
// without touching the disk. Linux paths are case-sensitive and only '/' separates, so letter
// case and backslashes are kept: two files that differ only in case stay two media items.
std::u16string MediaPathKey(std::u16string_view path);

// 64-bit FNV-1a over the key's UTF-16 units, low byte first.
struct MediaPathKeyHash {
  std::size_t operator()(const std::u16string& key) const;
};

}  // namespace rhv::project
