#pragma once

#include <cstdint>
#include <string_view>

namespace rhv::project {

// A 64-bit hash of a text and two numbers, stable across runs and platforms: package
// transitions draw their seed from it, so a saved project renders the same every time.
std::uint64_t MixedStringHash(std::string_view text, std::uint64_t a, std::uint64_t b);

}  // namespace rhv::project
