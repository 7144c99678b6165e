#include "platform/json/json.h"

#include <limits>

#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

// 2^63 and 2^64 are exact doubles; every double below them converts without overflow.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

}  // namespace

Json::Json(const char* utf8)
    : value_(utf8 ? Storage(std::in_place_type<std::string>, utf8) : Storage()) {}

Json::Json(const char16_t* utf16) : value_(utf16 ? Storage(NarrowText(utf16)) : Storage()) {}

Json::Json(std::u16string_view utf16) : value_(NarrowText(utf16)) {}

// Leaked on purpose: references handed out must outlive every static destructor.
const Json& Json::NullValue() {
  static const Json* const value = new Json();
  return *value;
}

const Json::Array& Json::EmptyArray() {
  static const Array* const value = new Array();
  return *value;
}

const Json::Object& Json::EmptyObject() {
  static const Object* const value = new Object();
  return *value;
}

Json& Json::Set(std::string key, Json value) {
  Object* members = std::get_if<Object>(&value_);
  if (!members) members = &value_.emplace<Object>();
  members->insert_or_assign(std::move(key), std::move(value));
  return *this;
}

Json& Json::Append(Json value) {
  Array* items = std::get_if<Array>(&value_);
  if (!items) items = &value_.emplace<Array>();
  items->push_back(std::move(value));
  return *this;
}

const Json& Json::Member(std::string_view key) const {
  if (const Object* members = std::get_if<Object>(&value_)) {
    auto it = members->find(key);
    if (it != members->end()) return it->second;
  }
  return NullValue();
}

const Json& Json::Item(size_t index) const {
  if (const Array* items = std::get_if<Array>(&value_)) {
    if (index < items->size()) return (*items)[index];
  }
  return NullValue();
}

bool Json::Contains(std::string_view key) const {
  const Object* members = std::get_if<Object>(&value_);
  return members && members->find(key) != members->end();
}

size_t Json::Size() const {
  if (const Array* items = std::get_if<Array>(&value_)) return items->size();
  if (const Object* members = std::get_if<Object>(&value_)) return members->size();
  return 0;
}

const Json::Array& Json::ArrayItems() const {
  const Array* items = std::get_if<Array>(&value_);
  return items ? *items : EmptyArray();
}

const Json::Object& Json::ObjectItems() const {
  const Object* members = std::get_if<Object>(&value_);
  return members ? *members : EmptyObject();
}

bool Json::BoolOr(bool fallback) const {
  switch (Kind()) {
    case JsonKind::kBool:
      return std::get<bool>(value_);
    case JsonKind::kInt:
      return std::get<int64_t>(value_) != 0;
    case JsonKind::kUnsigned:
      return std::get<uint64_t>(value_) != 0;
    default:
      return fallback;
  }
}

int64_t Json::IntOr(int64_t fallback) const {
  switch (Kind()) {
    case JsonKind::kBool:
      return std::get<bool>(value_) ? 1 : 0;
    case JsonKind::kInt:
      return std::get<int64_t>(value_);
    case JsonKind::kUnsigned: {
      uint64_t u = std::get<uint64_t>(value_);
      return u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                 ? static_cast<int64_t>(u)
                 : fallback;
    }
    case JsonKind::kDouble: {
      double x = std::get<double>(value_);
      double rounded = x < 0 ? x - 0.5 : x + 0.5;
      // Truncation fits int64 exactly for [-2^63, 2^63); the comparisons are false for NaN.
      if (!(rounded >= -kTwoTo63 && rounded < kTwoTo63)) return fallback;
      return static_cast<int64_t>(rounded);
    }
    default:
      return fallback;
  }
}

uint64_t Json::UnsignedOr(uint64_t fallback) const {
  switch (Kind()) {
    case JsonKind::kBool:
      return std::get<bool>(value_) ? 1 : 0;
    case JsonKind::kInt: {
      int64_t i = std::get<int64_t>(value_);
      return i >= 0 ? static_cast<uint64_t>(i) : fallback;
    }
    case JsonKind::kUnsigned:
      return std::get<uint64_t>(value_);
    case JsonKind::kDouble: {
      double x = std::get<double>(value_);
      if (!(x >= 0 && x < kTwoTo64)) return fallback;
      // Below 2^64 the largest double is 2^64 - 2048, and adding 0.5 to it cannot round up.
      return static_cast<uint64_t>(x + 0.5);
    }
    default:
      return fallback;
  }
}

double Json::DoubleOr(double fallback) const {
  switch (Kind()) {
    case JsonKind::kBool:
      return std::get<bool>(value_) ? 1.0 : 0.0;
    case JsonKind::kInt:
      return static_cast<double>(std::get<int64_t>(value_));
    case JsonKind::kUnsigned:
      return static_cast<double>(std::get<uint64_t>(value_));
    case JsonKind::kDouble:
      return std::get<double>(value_);
    default:
      return fallback;
  }
}

std::string Json::StringOr(std::string fallback) const {
  if (const std::string* text = std::get_if<std::string>(&value_)) return *text;
  return fallback;
}

std::u16string Json::WideStringOr(std::u16string fallback) const {
  if (const std::string* text = std::get_if<std::string>(&value_)) return WidenText(*text);
  return fallback;
}

}  // namespace crl::platform
