#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace crl::platform {

namespace json_detail {
// Character types are text, not numbers: Json('a') must not compile into an integer.
template <typename T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                  !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> &&
                  !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>;
}  // namespace json_detail

// The kind numbers are stored and switched on throughout the system: never reorder them.
enum class JsonKind : int {
  kNull = 0,
  kBool = 1,
  kInt = 2,
  kUnsigned = 3,
  kDouble = 4,
  kString = 5,
  kArray = 6,
  kObject = 7,
};

// One JSON value: a tagged union of the eight kinds with deep copies and no sharing.
//
// Reading never fails. Every reading operation answers a caller-supplied fallback when the value
// is absent or of another kind, so a document written by another version degrades to defaults:
//
//   int64_t width = doc.Member("video").Member("width").IntOr(1920);
//
// Member and Item never return an absent value (they give the shared null value instead), so
// such chains need no branches. Where the start of a chain may itself be absent, the static forms
// take a pointer that may be null: Json::Member(maybe_doc, "video").IntOr(1920).
//
// No internal locking: concurrent reads are fine, a value being changed must not be shared.
class Json {
 public:
  using Array = std::vector<Json>;
  // std::less<> compares std::string bytes as unsigned values, which is the member order that
  // files are written in, and allows lookups by string_view without a copy.
  using Object = std::map<std::string, Json, std::less<>>;

  Json() = default;
  Json(bool value) : value_(value) {}
  // Signed integers are kind 2 and unsigned integers kind 3, whatever their size.
  template <json_detail::Integer T>
  Json(T value)
      : value_(std::in_place_type<std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>>,
               value) {}
  Json(double value) : value_(value) {}
  Json(std::string utf8) : value_(std::move(utf8)) {}
  // Without these a string literal would convert to bool. A null pointer gives null.
  Json(const char* utf8);
  Json(const char16_t* utf16);
  Json(std::u16string_view utf16);
  Json(Array items) : value_(std::move(items)) {}
  Json(Object members) : value_(std::move(members)) {}

  Json(const Json&) = default;
  Json(Json&&) noexcept = default;
  Json& operator=(const Json&) = default;
  Json& operator=(Json&&) noexcept = default;
  ~Json() = default;

  static Json MakeObject() { return Json(Object{}); }
  static Json MakeArray() { return Json(Array{}); }

  // Shared read-only values, created on first use and never destroyed, so references to them
  // stay valid for the life of the process.
  static const Json& NullValue();
  static const Array& EmptyArray();
  static const Object& EmptyObject();

  JsonKind Kind() const { return static_cast<JsonKind>(value_.index()); }

  // Turns a value of another kind into an empty object first, then creates or replaces the
  // member.
  Json& Set(std::string key, Json value);
  // Turns a value of another kind into an empty array first, then appends.
  Json& Append(Json value);

  const Json& Member(std::string_view key) const;
  const Json& Item(size_t index) const;
  bool Contains(std::string_view key) const;
  // Elements of an array or members of an object; 0 for every other kind.
  size_t Size() const;
  const Array& ArrayItems() const;
  const Object& ObjectItems() const;

  // Integers give true when not zero; doubles and strings give the fallback.
  bool BoolOr(bool fallback) const;
  // Doubles round halves away from zero by adding or subtracting 0.5 and truncating (the double
  // addition itself rounds for magnitudes of 2^52 and more). NaN and doubles outside the int64
  // range give the fallback.
  int64_t IntOr(int64_t fallback) const;
  // Doubles from 0 up to below 2^64 round by adding 0.5 and truncating; other doubles, NaN
  // included, give the fallback.
  uint64_t UnsignedOr(uint64_t fallback) const;
  double DoubleOr(double fallback) const;
  // No conversion from numbers or booleans.
  std::string StringOr(std::string fallback) const;
  std::u16string WideStringOr(std::u16string fallback) const;

  // The same reads over a value that may be absent (a null pointer).
  static const Json& Member(const Json* value, std::string_view key) {
    return value ? value->Member(key) : NullValue();
  }
  static const Json& Item(const Json* value, size_t index) {
    return value ? value->Item(index) : NullValue();
  }
  static bool Contains(const Json* value, std::string_view key) {
    return value && value->Contains(key);
  }
  static size_t Size(const Json* value) { return value ? value->Size() : 0; }
  static const Array& ArrayItems(const Json* value) {
    return value ? value->ArrayItems() : EmptyArray();
  }
  static const Object& ObjectItems(const Json* value) {
    return value ? value->ObjectItems() : EmptyObject();
  }
  static bool BoolOr(const Json* value, bool fallback) {
    return value ? value->BoolOr(fallback) : fallback;
  }
  static int64_t IntOr(const Json* value, int64_t fallback) {
    return value ? value->IntOr(fallback) : fallback;
  }
  static uint64_t UnsignedOr(const Json* value, uint64_t fallback) {
    return value ? value->UnsignedOr(fallback) : fallback;
  }
  static double DoubleOr(const Json* value, double fallback) {
    return value ? value->DoubleOr(fallback) : fallback;
  }
  static std::string StringOr(const Json* value, std::string fallback) {
    return value ? value->StringOr(std::move(fallback)) : fallback;
  }
  static std::u16string WideStringOr(const Json* value, std::u16string fallback) {
    return value ? value->WideStringOr(std::move(fallback)) : fallback;
  }

  // Reads one JSON value from UTF-8 text (a leading byte-order mark is skipped). On failure
  // `error` (when given) becomes a message such as "invalid number at byte 3"; `out` is left as
  // it was unless the value itself was complete (trailing content, or a cancel noticed at the
  // end). `cancel` is consulted at the start and then about once per 4096 bytes; true stops.
  // Without `out` nothing is read and the result is false.
  static bool Parse(std::string_view text, Json* out, std::string* error = nullptr,
                    const std::function<bool()>& cancel = {});

  // Compact text for an indent of 0 or less; otherwise `indent` spaces per level and a final
  // line feed. Members come out in key order, so equal values give equal bytes.
  std::string Dump(int indent = 0) const;

  // Kind and content must match; doubles compare as numbers (so -0.0 equals 0.0).
  friend bool operator==(const Json& a, const Json& b) { return a.value_ == b.value_; }

 private:
  void DumpTo(std::string& out, int indent, int depth) const;

  // Alternatives in kind order, so index() is the kind.
  using Storage =
      std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string, Array, Object>;
  Storage value_;
};

}  // namespace crl::platform
