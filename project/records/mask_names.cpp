#include "project/records/mask_names.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace rhv::project {
namespace {

constexpr std::array<std::string_view, 5> kShapeNames{"rectangle", "ellipse", "path", "brush",
                                                      "object"};
constexpr std::array<std::string_view, 5> kCombineNames{"add", "subtract", "intersect", "replace",
                                                        "exclude"};

template <typename Enum, std::size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, Enum value) {
  const auto index = static_cast<std::int64_t>(value);
  if (index < 0 || index >= static_cast<std::int64_t>(N)) return {};
  return names[static_cast<std::size_t>(index)];
}

template <typename Enum, std::size_t N>
bool Parse(const std::array<std::string_view, N>& names, std::string_view text, Enum& out) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == text) {
      out = static_cast<Enum>(i);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string_view MaskShapeName(MaskShape shape) {
  return NameOf(kShapeNames, shape);
}

bool ParseMaskShape(std::string_view text, MaskShape& out) {
  return Parse(kShapeNames, text, out);
}

std::string_view MaskCombineName(MaskCombine combine) {
  return NameOf(kCombineNames, combine);
}

bool ParseMaskCombine(std::string_view text, MaskCombine& out) {
  return Parse(kCombineNames, text, out);
}

}  // namespace rhv::project
