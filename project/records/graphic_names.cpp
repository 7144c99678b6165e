#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "project/records/graphic_definition.h"
#include "project/records/graphic_node.h"

namespace rhv::project {
namespace {

// Index 0 is also the name of every number outside the table.
template <typename Enum, std::size_t N>
std::string_view NameOrFirst(const std::array<std::string_view, N>& names, Enum value) {
  const auto index = static_cast<std::int64_t>(value);
  if (index < 0 || index >= static_cast<std::int64_t>(N)) return names[0];
  return names[static_cast<std::size_t>(index)];
}

constexpr std::array<std::string_view, 6> kNodeKindNames{"group",   "text", "rectangle",
                                                         "ellipse", "path", "video"};
constexpr std::array<std::string_view, 8> kParameterKindNames{"text",   "number", "color", "toggle",
                                                              "choice", "point",  "sound", "media"};

}  // namespace

std::string_view GraphicNodeKindName(GraphicNodeKind kind) {
  return NameOrFirst(kNodeKindNames, kind);
}

std::string_view GraphicParameterKindName(GraphicParameterKind kind) {
  return NameOrFirst(kParameterKindNames, kind);
}

}  // namespace rhv::project
