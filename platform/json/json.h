#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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

class Json;

// The members of a JSON object, ordered by key with the bytes compared as unsigned values (a
// shorter key before any longer key that it begins), each key at most once: the order in which
// files are written. They lie in one array, so a lookup is a binary search over neighbouring
// members and an object costs one allocation however many members it has.
//
// Like std::vector and unlike std::map, adding or removing a member may move the others:
// references into an object do not survive a change to it. Members added in key order go at the
// end at no cost; elsewhere the later members move up one place.
class JsonObject {
 public:
  using value_type = std::pair<std::string, Json>;
  // Keys cannot be changed in place, which would break the order; values change through
  // operator[] and insert_or_assign.
  using const_iterator = const value_type*;
  using iterator = const_iterator;

  JsonObject() = default;
  // As for std::map, the first of two members with one key is the one kept.
  JsonObject(std::initializer_list<value_type> members);
  // Members in any order; the last of two members with one key is the one kept, as a reader of
  // a text that repeats a key keeps the later value.
  explicit JsonObject(std::vector<value_type> members);

  // Defined below Json, which must be complete first.
  const_iterator begin() const;
  const_iterator end() const;
  const_iterator cbegin() const;
  const_iterator cend() const;
  size_t size() const;
  bool empty() const;

  // The member with the key, or end().
  const_iterator find(std::string_view key) const;
  bool contains(std::string_view key) const;
  size_t count(std::string_view key) const;

  // The value of the member with the key, created null when there is none.
  Json& operator[](std::string_view key);
  // Creates the member or replaces its value.
  Json& insert_or_assign(std::string key, Json value);
  // The number of members removed: 0 or 1.
  size_t erase(std::string_view key);
  void clear();

  friend bool operator==(const JsonObject& a, const JsonObject& b);

 private:
  std::vector<value_type> members_;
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
  using Object = JsonObject;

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
  // Defined beside Dump, its one user.
  template <typename Sink>
  void WriteTo(Sink& sink, int indent, int depth) const;

  // Alternatives in kind order, so index() is the kind.
  using Storage =
      std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string, Array, Object>;
  Storage value_;
};

inline JsonObject::const_iterator JsonObject::begin() const {
  return members_.data();
}
inline JsonObject::const_iterator JsonObject::end() const {
  return members_.data() + members_.size();
}
inline JsonObject::const_iterator JsonObject::cbegin() const {
  return begin();
}
inline JsonObject::const_iterator JsonObject::cend() const {
  return end();
}
inline size_t JsonObject::size() const {
  return members_.size();
}
inline bool JsonObject::empty() const {
  return members_.empty();
}
inline bool JsonObject::contains(std::string_view key) const {
  return find(key) != end();
}
inline size_t JsonObject::count(std::string_view key) const {
  return contains(key) ? 1 : 0;
}
inline void JsonObject::clear() {
  members_.clear();
}

}  // namespace crl::platform
