#include <limits>
#include <new>

#include "platform/json/json.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

// 2^63 and 2^64 are exact doubles; every double below them converts without overflow.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

}  // namespace

Json::Json(std::string utf8) : Json() {
  if (utf8.size() <= kShortTextBytes) {
    std::memcpy(payload_, utf8.data(), utf8.size());
    textSize_ = static_cast<uint8_t>(utf8.size());
  } else {
    SetScalar(JsonKind::kString, new std::string(std::move(utf8)));
    textSize_ = kTextApart;
  }
  kind_ = static_cast<uint8_t>(JsonKind::kString);
}

Json::Json(const char* utf8) : Json() {
  if (utf8) *this = Json(std::string(utf8));
}

Json::Json(const char16_t* utf16) : Json() {
  if (utf16) *this = Json(NarrowText(utf16));
}

Json::Json(std::u16string_view utf16) : Json(NarrowText(utf16)) {}

Json::Json(Array items) : Json() {
  SetScalar(JsonKind::kArray, items.empty() ? nullptr : new Array(std::move(items)));
}

Json::Json(const Json& other) : Json() {
  switch (other.Kind()) {
    case JsonKind::kString:
      if (other.textSize_ == kTextApart) {
        SetScalar(JsonKind::kString, new std::string(*other.Scalar<const std::string*>()));
        textSize_ = kTextApart;
        return;
      }
      break;
    case JsonKind::kArray: {
      const Array* items = other.Scalar<const Array*>();
      SetScalar(JsonKind::kArray, items ? new Array(*items) : nullptr);
      return;
    }
    case JsonKind::kObject:
      new (payload_) Object(other.ObjectRef());
      kind_ = other.kind_;
      return;
    default:
      break;
  }
  // Scalars and short text are held in the bytes themselves.
  std::memcpy(payload_, other.payload_, sizeof payload_);
  textSize_ = other.textSize_;
  kind_ = other.kind_;
}

Json& Json::operator=(const Json& other) {
  // The copy comes first: `other` may lie inside this value.
  Json copy(other);
  return *this = std::move(copy);
}

void Json::Release() noexcept {
  switch (Kind()) {
    case JsonKind::kString:
      if (textSize_ == kTextApart) delete Scalar<std::string*>();
      break;
    case JsonKind::kArray:
      delete Scalar<Array*>();
      break;
    case JsonKind::kObject:
      ObjectRef().~Object();
      break;
    default:
      break;
  }
  kind_ = static_cast<uint8_t>(JsonKind::kNull);
  textSize_ = 0;
}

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
  if (Kind() != JsonKind::kObject) *this = MakeObject();
  ObjectRef().insert_or_assign(std::move(key), std::move(value));
  return *this;
}

Json& Json::Append(Json value) {
  if (Kind() != JsonKind::kArray) *this = MakeArray();
  Array* items = Scalar<Array*>();
  if (!items) {
    items = new Array();
    SetScalar(JsonKind::kArray, items);
  }
  items->push_back(std::move(value));
  return *this;
}

const Json& Json::Member(std::string_view key) const {
  if (Kind() == JsonKind::kObject) {
    const Object& members = ObjectRef();
    auto it = members.find(key);
    if (it != members.end()) return it->second;
  }
  return NullValue();
}

const Json& Json::Item(size_t index) const {
  if (Kind() == JsonKind::kArray) {
    const Array* items = Scalar<const Array*>();
    if (items && index < items->size()) return (*items)[index];
  }
  return NullValue();
}

bool Json::Contains(std::string_view key) const {
  return Kind() == JsonKind::kObject && ObjectRef().contains(key);
}

size_t Json::Size() const {
  if (Kind() == JsonKind::kArray) {
    const Array* items = Scalar<const Array*>();
    return items ? items->size() : 0;
  }
  if (Kind() == JsonKind::kObject) return ObjectRef().size();
  return 0;
}

const Json::Array& Json::ArrayItems() const {
  const Array* items = Kind() == JsonKind::kArray ? Scalar<const Array*>() : nullptr;
  return items ? *items : EmptyArray();
}

const Json::Object& Json::ObjectItems() const {
  return Kind() == JsonKind::kObject ? ObjectRef() : EmptyObject();
}

bool Json::BoolOr(bool fallback) const {
  switch (Kind()) {
    case JsonKind::kBool:
      return Scalar<bool>();
    case JsonKind::kInt:
      return Scalar<int64_t>() != 0;
    case JsonKind::kUnsigned:
      return Scalar<uint64_t>() != 0;
    default:
      return fallback;
  }
}

int64_t Json::IntOr(int64_t fallback) const {
  switch (Kind()) {
    case JsonKind::kBool:
      return Scalar<bool>() ? 1 : 0;
    case JsonKind::kInt:
      return Scalar<int64_t>();
    case JsonKind::kUnsigned: {
      uint64_t u = Scalar<uint64_t>();
      return u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                 ? static_cast<int64_t>(u)
                 : fallback;
    }
    case JsonKind::kDouble: {
      double x = Scalar<double>();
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
      return Scalar<bool>() ? 1 : 0;
    case JsonKind::kInt: {
      int64_t i = Scalar<int64_t>();
      return i >= 0 ? static_cast<uint64_t>(i) : fallback;
    }
    case JsonKind::kUnsigned:
      return Scalar<uint64_t>();
    case JsonKind::kDouble: {
      double x = Scalar<double>();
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
      return Scalar<bool>() ? 1.0 : 0.0;
    case JsonKind::kInt:
      return static_cast<double>(Scalar<int64_t>());
    case JsonKind::kUnsigned:
      return static_cast<double>(Scalar<uint64_t>());
    case JsonKind::kDouble:
      return Scalar<double>();
    default:
      return fallback;
  }
}

std::string Json::StringOr(std::string fallback) const {
  if (Kind() == JsonKind::kString) return std::string(Text());
  return fallback;
}

std::u16string Json::WideStringOr(std::u16string fallback) const {
  if (Kind() == JsonKind::kString) return WidenText(Text());
  return fallback;
}

bool operator==(const Json& a, const Json& b) {
  if (a.Kind() != b.Kind()) return false;
  switch (a.Kind()) {
    case JsonKind::kNull:
      return true;
    case JsonKind::kBool:
      return a.Scalar<bool>() == b.Scalar<bool>();
    case JsonKind::kInt:
      return a.Scalar<int64_t>() == b.Scalar<int64_t>();
    case JsonKind::kUnsigned:
      return a.Scalar<uint64_t>() == b.Scalar<uint64_t>();
    case JsonKind::kDouble:
      return a.Scalar<double>() == b.Scalar<double>();
    case JsonKind::kString:
      return a.Text() == b.Text();
    case JsonKind::kArray:
      return a.ArrayItems() == b.ArrayItems();
    case JsonKind::kObject:
      return a.ObjectRef() == b.ObjectRef();
  }
  return false;
}

}  // namespace crl::platform
