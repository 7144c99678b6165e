#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace rhv::project {

// The bytes embedded at build time: index 0 to 74 the carried table, 75 the filler-word list;
// empty past them.
std::span<const std::uint8_t> EmbeddedShippedFile(std::size_t index);

}  // namespace rhv::project
