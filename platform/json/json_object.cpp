#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/json/json.h"

namespace crl::platform {
namespace {

// Negative, zero or positive as `a` orders before, with or after `b`, the bytes compared as
// unsigned values. Keys mostly differ in their first byte, which settles it without a call.
int CompareKeys(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a[0] != b[0])
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]) ? -1 : 1;
  return a.compare(b);
}

bool MemberBefore(const JsonObject::value_type& a, const JsonObject::value_type& b) {
  return CompareKeys(a.first, b.first) < 0;
}

// The first growth makes room for a few members at once: objects are seldom smaller.
constexpr size_t kFirstCapacity = 4;
constexpr size_t kMaxMembers = std::numeric_limits<uint32_t>::max();
constexpr size_t kCacheLine = 64;

}  // namespace

// The constructors below start from the empty object, so that the destructor frees what they
// built should a copy fail part-way.
JsonObject::JsonObject(std::initializer_list<value_type> members) : JsonObject() {
  if (members.size() == 0) return;
  Reserve(members.size());
  for (const value_type& member : members) {
    const size_t index = LowerBound(member.first);
    if (!HasKeyAt(index, member.first))
      InsertAt(index, std::string(member.first), Json(member.second));
  }
}

JsonObject::JsonObject(const JsonObject& other) : JsonObject() {
  if (other.empty()) return;
  Reserve(other.size());
  value_type* data = Data();
  uint32_t count = 0;
  for (const value_type& member : other) {
    new (data + count) value_type(member);
    SetCount(++count);
  }
}

JsonObject::JsonObject(value_type* first, value_type* last) : JsonObject() {
  if (first == last) return;
  if (static_cast<size_t>(last - first) > kMaxMembers)
    throw std::length_error("too many members in a JSON object");
  Reserve(static_cast<size_t>(last - first));
  value_type* data = Data();
  uint32_t count = 0;
  for (; first != last; ++first) {
    new (data + count) value_type(std::move(*first));
    SetCount(++count);
  }
  const auto notAscending = [](const value_type& a, const value_type& b) {
    return !MemberBefore(a, b);
  };
  if (std::adjacent_find(data, data + count, notAscending) != data + count)
    SortMembersAndKeepLastOfEachKey();
}

JsonObject& JsonObject::operator=(const JsonObject& other) {
  if (this != &other) *this = JsonObject(other);
  return *this;
}

JsonObject& JsonObject::operator=(JsonObject&& other) noexcept {
  if (this != &other) {
    clear();
    ::operator delete(BlockPointer());
    std::memcpy(raw_, other.raw_, sizeof raw_);
    std::memset(other.raw_, 0, sizeof other.raw_);
  }
  return *this;
}

JsonObject::~JsonObject() {
  clear();
  ::operator delete(BlockPointer());
}

JsonObject::const_iterator JsonObject::find(std::string_view key) const {
  // The search probes members far apart, each waiting for its memory in turn when the object
  // was read long ago; asking for all of them at once lets those waits overlap. Members already
  // at hand cost next to nothing to ask for again.
  const size_t count = Count();
  if (count > 2) {
    const char* line = reinterpret_cast<const char*>(Data());
    const char* const end = line + count * sizeof(value_type);
    for (; line < end; line += kCacheLine)
      __builtin_prefetch(line);
  }
  const size_t index = LowerBound(key);
  return HasKeyAt(index, key) ? Data() + index : end();
}

Json& JsonObject::operator[](std::string_view key) {
  const size_t index = LowerBound(key);
  if (HasKeyAt(index, key)) return Data()[index].second;
  return InsertAt(index, std::string(key), Json()).second;
}

Json& JsonObject::insert_or_assign(std::string key, Json value) {
  // Writers mostly add members in key order, so the place after the last one is tried first.
  const size_t count = size();
  const size_t index =
      count > 0 && CompareKeys(Data()[count - 1].first, key) < 0 ? count : LowerBound(key);
  if (HasKeyAt(index, key)) return Data()[index].second = std::move(value);
  return InsertAt(index, std::move(key), std::move(value)).second;
}

size_t JsonObject::erase(std::string_view key) {
  const size_t index = LowerBound(key);
  if (!HasKeyAt(index, key)) return 0;
  value_type* data = Data();
  const uint32_t count = Count();
  std::move(data + index + 1, data + count, data + index);
  data[count - 1].~value_type();
  SetCount(count - 1);
  return 1;
}

void JsonObject::clear() noexcept {
  value_type* data = Data();
  const uint32_t count = Count();
  for (uint32_t i = 0; i < count; ++i)
    data[i].~value_type();
  SetCount(0);
}

bool operator==(const JsonObject& a, const JsonObject& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

size_t JsonObject::LowerBound(std::string_view key) const {
  const value_type* data = Data();
  size_t first = 0;
  size_t length = Count();
  while (length > 0) {
    const size_t half = length / 2;
    if (CompareKeys(data[first + half].first, key) < 0) {
      first += half + 1;
      length -= half + 1;
    } else {
      length = half;
    }
  }
  return first;
}

bool JsonObject::HasKeyAt(size_t index, std::string_view key) const {
  return index < Count() && Data()[index].first == key;
}

JsonObject::value_type& JsonObject::InsertAt(size_t index, std::string&& key, Json&& value) {
  const size_t count = Count();
  Block* block = BlockPointer();
  if (!block || count == block->capacity) {
    if (count == kMaxMembers) throw std::length_error("too many members in a JSON object");
    Reserve(std::min(kMaxMembers, std::max(kFirstCapacity, count * 2)));
  }
  value_type* data = Data();
  if (index == count) {
    new (data + count) value_type(std::move(key), std::move(value));
  } else {
    new (data + count) value_type(std::move(data[count - 1]));
    std::move_backward(data + index, data + count - 1, data + count);
    data[index].first = std::move(key);
    data[index].second = std::move(value);
  }
  SetCount(static_cast<uint32_t>(count + 1));
  return data[index];
}

void JsonObject::Reserve(size_t capacity) {
  Block* block = BlockPointer();
  if (block && capacity <= block->capacity) return;
  void* raw = ::operator new(sizeof(Block) + capacity * sizeof(value_type));
  Block* grown = new (raw) Block{capacity};
  if (block) {
    value_type* target = reinterpret_cast<value_type*>(grown + 1);
    value_type* data = Data();
    const uint32_t count = Count();
    for (uint32_t i = 0; i < count; ++i) {
      new (target + i) value_type(std::move(data[i]));
      data[i].~value_type();
    }
    ::operator delete(block);
  }
  SetBlock(grown);
}

void JsonObject::SortMembersAndKeepLastOfEachKey() {
  value_type* const first = Data();
  value_type* const last = first + Count();
  // A stable sort keeps the members of one key in their given order, so the last of each run
  // is the later value.
  std::stable_sort(first, last, MemberBefore);
  value_type* kept = first;
  for (value_type* run = first; run != last;) {
    value_type* later = run;
    while (later + 1 != last && later[1].first == run->first)
      ++later;
    if (kept != later) *kept = std::move(*later);
    ++kept;
    run = later + 1;
  }
  for (value_type* extra = kept; extra != last; ++extra)
    extra->~value_type();
  SetCount(static_cast<uint32_t>(kept - first));
}

}  // namespace crl::platform
