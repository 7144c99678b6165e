#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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
class JsonReader;

// The members of a JSON object, ordered by key with the bytes compared as unsigned values (a
// shorter key before any longer key that it begins), each key at most once: the order in which
// files are written. They lie in one array, so a lookup is a binary search over neighbouring
// members, an object costs one allocation however many members it has, and an empty one none.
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

  JsonObject() noexcept = default;
  // As for std::map, the first of two members with one key is the one kept.
  JsonObject(std::initializer_list<value_type> members);
  JsonObject(const JsonObject& other);
  JsonObject(JsonObject&& other) noexcept {
    std::memcpy(raw_, other.raw_, sizeof raw_);
    std::memset(other.raw_, 0, sizeof other.raw_);
  }
  JsonObject& operator=(const JsonObject& other);
  JsonObject& operator=(JsonObject&& other) noexcept;
  ~JsonObject();

  // Defined below Json, which must be complete first.
  const_iterator begin() const;
  const_iterator end() const;
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  size_t size() const { return Count(); }
  bool empty() const { return Count() == 0; }

  // The member with the key, or end().
  const_iterator find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != end(); }
  size_t count(std::string_view key) const { return contains(key) ? 1 : 0; }

  // The value of the member with the key, created null when there is none.
  Json& operator[](std::string_view key);
  // Creates the member or replaces its value.
  Json& insert_or_assign(std::string key, Json value);
  // The number of members removed: 0 or 1.
  size_t erase(std::string_view key);
  void clear() noexcept;

  friend bool operator==(const JsonObject& a, const JsonObject& b);

 private:
  friend class JsonReader;

  // The members follow this header in the same allocation.
  struct Block {
    size_t capacity;
  };

  // Takes over the members of [first, last), in any order; the last of two members with one
  // key is the one kept, as a reader of a text that repeats a key keeps the later value.
  JsonObject(value_type* first, value_type* last);

  Block* BlockPointer() const {
    Block* block;
    std::memcpy(&block, raw_, sizeof block);
    return block;
  }
  uint32_t Count() const {
    uint32_t count;
    std::memcpy(&count, raw_ + sizeof(Block*), sizeof count);
    return count;
  }
  void SetBlock(Block* block) { std::memcpy(raw_, &block, sizeof block); }
  void SetCount(uint32_t count) { std::memcpy(raw_ + sizeof(Block*), &count, sizeof count); }
  value_type* Data() const;
  // The place of the first member whose key is not less than `key`.
  size_t LowerBound(std::string_view key) const;
  bool HasKeyAt(size_t index, std::string_view key) const;
  value_type& InsertAt(size_t index, std::string&& key, Json&& value);
  void Reserve(size_t capacity);
  void SortMembersAndKeepLastOfEachKey();

  // The block's address and the member count, kept as bytes so that an object fits inside a
  // JSON value beside its kind.
  unsigned char raw_[sizeof(Block*) + sizeof(uint32_t)] = {};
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

  Json() noexcept : payload_{}, textSize_(0), kind_(static_cast<uint8_t>(JsonKind::kNull)) {}
  Json(bool value) noexcept : Json() { SetScalar(JsonKind::kBool, value); }
  // Signed integers are kind 2 and unsigned integers kind 3, whatever their size.
  template <json_detail::Integer T>
  Json(T value) noexcept : Json() {
    if constexpr (std::is_signed_v<T>) {
      SetScalar(JsonKind::kInt, static_cast<int64_t>(value));
    } else {
      SetScalar(JsonKind::kUnsigned, static_cast<uint64_t>(value));
    }
  }
  Json(double value) noexcept : Json() { SetScalar(JsonKind::kDouble, value); }
  Json(std::string utf8);
  // Without these a string literal would convert to bool. A null pointer gives null.
  Json(const char* utf8);
  Json(const char16_t* utf16);
  Json(std::u16string_view utf16);
  Json(Array items);
  Json(Object members) noexcept : Json() {
    new (payload_) Object(std::move(members));
    kind_ = static_cast<uint8_t>(JsonKind::kObject);
  }

  Json(const Json& other);
  Json(Json&& other) noexcept : Json() { TakeFrom(other); }
  Json& operator=(const Json& other);
  Json& operator=(Json&& other) noexcept {
    if (this != &other) {
      if (OwnsMemory()) Release();
      TakeFrom(other);
    }
    return *this;
  }
  ~Json() {
    if (OwnsMemory()) Release();
  }

  static Json MakeObject() { return Json(Object{}); }
  static Json MakeArray() { return Json(Array{}); }

  // Shared read-only values, created on first use and never destroyed, so references to them
  // stay valid for the life of the process.
  static const Json& NullValue();
  static const Array& EmptyArray();
  static const Object& EmptyObject();

  JsonKind Kind() const { return static_cast<JsonKind>(kind_); }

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
  friend bool operator==(const Json& a, const Json& b);

 private:
  // The value takes 16 bytes: the payload, the size of short text and the kind. Text of up to
  // kShortTextBytes bytes lies in the payload; longer text lies in a string of its own, marked
  // by kTextApart in place of the size. An array is a pointer to its vector, null while it is
  // empty; an object lies in the payload.
  static constexpr size_t kShortTextBytes = 14;
  static constexpr uint8_t kTextApart = 0xFF;

  bool OwnsMemory() const {
    return kind_ > static_cast<uint8_t>(JsonKind::kString) ||
           (kind_ == static_cast<uint8_t>(JsonKind::kString) && textSize_ == kTextApart);
  }
  template <typename T>
  void SetScalar(JsonKind kind, T value) {
    static_assert(sizeof(T) <= sizeof payload_ && std::is_trivially_copyable_v<T>);
    std::memcpy(payload_, &value, sizeof value);
    kind_ = static_cast<uint8_t>(kind);
  }
  template <typename T>
  T Scalar() const {
    T value;
    std::memcpy(&value, payload_, sizeof value);
    return value;
  }
  std::string_view Text() const {
    if (textSize_ != kTextApart)
      return std::string_view(reinterpret_cast<const char*>(payload_), textSize_);
    return *Scalar<const std::string*>();
  }
  const Object& ObjectRef() const {
    return *std::launder(reinterpret_cast<const Object*>(payload_));
  }
  Object& ObjectRef() { return *std::launder(reinterpret_cast<Object*>(payload_)); }
  // Takes what `other` holds, leaving it null; this value must be null before.
  void TakeFrom(Json& other) noexcept {
    if (other.Kind() == JsonKind::kObject) {
      new (payload_) Object(std::move(other.ObjectRef()));
      other.ObjectRef().~Object();
    } else {
      // Every other kind is plain bytes: scalars, short text, or the pointer to what the value
      // owns, which changes hands with them.
      std::memcpy(payload_, other.payload_, sizeof payload_);
      textSize_ = other.textSize_;
    }
    kind_ = other.kind_;
    other.kind_ = static_cast<uint8_t>(JsonKind::kNull);
  }
  // Frees what the value holds and leaves it null.
  void Release() noexcept;

  // Defined beside Dump, its one user.
  template <typename Sink>
  void WriteTo(Sink& sink, int indent, int depth) const;

  alignas(8) unsigned char payload_[kShortTextBytes];
  uint8_t textSize_;
  uint8_t kind_;
};

static_assert(sizeof(Json) == 16);
static_assert(sizeof(JsonObject) <= 14 && alignof(JsonObject) == 1);

inline JsonObject::value_type* JsonObject::Data() const {
  Block* block = BlockPointer();
  return block ? reinterpret_cast<value_type*>(block + 1) : nullptr;
}
inline JsonObject::const_iterator JsonObject::begin() const {
  return Data();
}
inline JsonObject::const_iterator JsonObject::end() const {
  value_type* data = Data();
  return data ? data + Count() : nullptr;
}

}  // namespace crl::platform
