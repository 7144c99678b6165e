#pragma once

#include <cmath>
#include <string_view>

#include "platform/json/json.h"

// Small reads of Lottie JSON shared by the converters.
namespace rhv::media::lottie_json {

using crl::platform::Json;
using crl::platform::JsonKind;

inline bool IsNumber(const Json& value) {
  const JsonKind kind = value.Kind();
  return kind == JsonKind::kInt || kind == JsonKind::kUnsigned || kind == JsonKind::kDouble;
}

inline bool IsFiniteNumber(const Json& value) {
  return IsNumber(value) && std::isfinite(value.DoubleOr(0.0));
}

inline bool IsObject(const Json& value) { return value.Kind() == JsonKind::kObject; }
inline bool IsArray(const Json& value) { return value.Kind() == JsonKind::kArray; }
inline bool IsString(const Json& value) { return value.Kind() == JsonKind::kString; }

inline bool IsNonEmptyString(const Json& value) {
  return IsString(value) && !value.StringOr({}).empty();
}

inline bool IsNonEmptyArray(const Json& value) { return IsArray(value) && value.Size() > 0; }

// The value part of a property: its "k" when it is an object holding one, else itself.
inline const Json& ValuePart(const Json& property) {
  if (IsObject(property) && property.Contains("k")) return property.Member("k");
  return property;
}

// True for JSON true and for integers (or doubles rounding to integers) that are not zero.
inline bool Flag(const Json& value) {
  if (value.Kind() == JsonKind::kBool) return value.BoolOr(false);
  return value.IntOr(0) != 0;
}

}  // namespace rhv::media::lottie_json
