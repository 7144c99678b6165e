#include "project/model/media_path_key.h"

#include <cstdint>

#include "platform/files/paths.h"

namespace rhv::project {

std::u16string MediaPathKey(std::u16string_view path) {
  // An empty path stays empty, so items without a file match only each other.
  return crl::platform::LexicallyNormalForm(path);
}

std::size_t MediaPathKeyHash::operator()(const std::u16string& key) const {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char16_t unit : key) {
    hash = (hash ^ (static_cast<std::uint64_t>(unit) & 0xffu)) * 0x100000001b3ull;
    hash = (hash ^ (static_cast<std::uint64_t>(unit) >> 8)) * 0x100000001b3ull;
  }
  return static_cast<std::size_t>(hash);
}

}  // namespace rhv::project
