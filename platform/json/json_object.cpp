#include <algorithm>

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

// The first member whose key is not less than `key`.
template <typename Members>
auto FirstNotBefore(Members& members, std::string_view key) {
  auto first = members.begin();
  size_t count = members.size();
  while (count > 0) {
    const size_t half = count / 2;
    const auto middle = first + static_cast<std::ptrdiff_t>(half);
    if (CompareKeys(middle->first, key) < 0) {
      first = middle + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return first;
}

template <typename Members>
bool HoldsKey(const Members& members, typename Members::const_iterator place,
              std::string_view key) {
  return place != members.end() && place->first == key;
}

}  // namespace

JsonObject::JsonObject(std::initializer_list<value_type> members) {
  members_.reserve(members.size());
  for (const value_type& member : members) {
    const auto place = FirstNotBefore(members_, member.first);
    if (!HoldsKey(members_, place, member.first)) members_.insert(place, member);
  }
}

JsonObject::JsonObject(std::vector<value_type> members) : members_(std::move(members)) {
  const auto notAscending = [](const value_type& a, const value_type& b) {
    return !MemberBefore(a, b);
  };
  if (std::adjacent_find(members_.begin(), members_.end(), notAscending) == members_.end())
    return;
  // A stable sort keeps the members of one key in their given order, so the last of each run
  // is the later value.
  std::stable_sort(members_.begin(), members_.end(), MemberBefore);
  auto kept = members_.begin();
  for (auto run = members_.begin(); run != members_.end();) {
    auto later = run;
    while (later + 1 != members_.end() && later[1].first == run->first)
      ++later;
    if (kept != later) *kept = std::move(*later);
    ++kept;
    run = later + 1;
  }
  members_.erase(kept, members_.end());
}

JsonObject::const_iterator JsonObject::find(std::string_view key) const {
  const auto place = FirstNotBefore(members_, key);
  return HoldsKey(members_, place, key) ? &*place : end();
}

Json& JsonObject::operator[](std::string_view key) {
  const auto place = FirstNotBefore(members_, key);
  if (HoldsKey(members_, place, key)) return place->second;
  return members_.emplace(place, std::string(key), Json())->second;
}

Json& JsonObject::insert_or_assign(std::string key, Json value) {
  // Writers mostly add members in key order, so the place after the last one is tried first.
  if (members_.empty() || CompareKeys(members_.back().first, key) < 0)
    return members_.emplace_back(std::move(key), std::move(value)).second;
  const auto place = FirstNotBefore(members_, key);
  if (HoldsKey(members_, place, key)) return place->second = std::move(value);
  return members_.emplace(place, std::move(key), std::move(value))->second;
}

size_t JsonObject::erase(std::string_view key) {
  const auto place = FirstNotBefore(members_, key);
  if (!HoldsKey(members_, place, key)) return 0;
  members_.erase(place);
  return 1;
}

bool operator==(const JsonObject& a, const JsonObject& b) {
  return a.members_ == b.members_;
}

}  // namespace crl::platform
