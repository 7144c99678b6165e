#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "project/animation/curve.h"
#include "project/file/values/curve_encoding.h"

namespace rhv::project {

// Enumerations are written by name. These small helpers turn the fixed name tables of the
// records into values and back, the same way in every reader and writer.

// The position of `name` in the table, or -1.
template <std::size_t N>
int NameIndex(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

// The name of a value, or the name at `fallback` for a value outside the table.
template <std::size_t N, typename Enum>
std::string_view NameOfValue(const std::array<std::string_view, N>& names, Enum value,
                             std::size_t fallback) {
  const auto index = static_cast<std::int64_t>(value);
  return names[index >= 0 && index < static_cast<std::int64_t>(N) ? static_cast<std::size_t>(index)
                                                                  : fallback];
}

// The value a member's text names, or `fallback` for any other text and any other kind of value.
template <typename Enum, std::size_t N>
Enum NamedValueOr(const crl::platform::Json& member, const std::array<std::string_view, N>& names,
                  Enum fallback) {
  const int index = NameIndex(names, member.StringOr(std::string()));
  return index >= 0 ? static_cast<Enum>(index) : fallback;
}

// Sets `out` to the value the text names; false, leaving `out` alone, for any other text.
template <typename Enum, std::size_t N>
bool ParseName(std::string_view text, const std::array<std::string_view, N>& names, Enum* out) {
  const int index = NameIndex(names, text);
  if (index < 0 || out == nullptr) return false;
  *out = static_cast<Enum>(index);
  return true;
}

// A curve member of an object by its key.
struct CurveMember {
  const char* key;
  Curve* curve;
};

// Reads the members in order; the first that fails ends the reading with the curve reader's
// message.
inline bool ReadCurveMembers(const crl::platform::Json& object,
                             std::initializer_list<CurveMember> members, std::string* message) {
  for (const CurveMember& member : members) {
    if (!ReadCurve(object.Member(member.key), member.curve, message)) return false;
  }
  return true;
}

// The same for members read only when the object has them.
inline bool ReadPresentCurveMembers(const crl::platform::Json& object,
                                    std::initializer_list<CurveMember> members,
                                    std::string* message) {
  for (const CurveMember& member : members) {
    if (object.Contains(member.key) && !ReadCurve(object.Member(member.key), member.curve, message))
      return false;
  }
  return true;
}

}  // namespace rhv::project
