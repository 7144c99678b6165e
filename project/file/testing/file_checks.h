#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "platform/json/json.h"

namespace rhv::project::testing {

namespace file_checks_detail {

// JSON text has no infinities or NaNs, but values built in memory can; a test writes them as the
// strings "<inf>", "<-inf>" and "<nan>".
inline void PlaceNonFinite(crl::platform::Json& value) {
  using crl::platform::Json;
  using crl::platform::JsonKind;
  if (value.Kind() == JsonKind::kString) {
    const std::string text = value.StringOr(std::string());
    if (text == "<inf>") value = Json(std::numeric_limits<double>::infinity());
    if (text == "<-inf>") value = Json(-std::numeric_limits<double>::infinity());
    if (text == "<nan>") value = Json(std::numeric_limits<double>::quiet_NaN());
  } else if (value.Kind() == JsonKind::kArray) {
    Json::Array items = value.ArrayItems();
    for (Json& item : items)
      PlaceNonFinite(item);
    value = Json(std::move(items));
  } else if (value.Kind() == JsonKind::kObject) {
    Json::Object members = value.ObjectItems();
    for (const auto& [key, member] : value.ObjectItems())
      PlaceNonFinite(members[key]);
    value = Json(std::move(members));
  }
}

}  // namespace file_checks_detail

// The value of a JSON text that the test itself wrote; a typo in it fails the test at once.
inline crl::platform::Json ParseJson(std::string_view text) {
  crl::platform::Json value;
  std::string error;
  EXPECT_TRUE(crl::platform::Json::Parse(text, &value, &error)) << error << " in " << text;
  if (text.find("\"<") != std::string_view::npos) file_checks_detail::PlaceNonFinite(value);
  return value;
}

// What every record of the project file promises: written, read back and written again, it
// gives the same bytes. `read(json, &record, &message)` fills a record of the written kind.
template <typename Record, typename Write, typename Read>
void ExpectRoundTrip(const Record& record, Write write, Read read) {
  const std::string bytes = write(record).Dump();
  Record back{};
  std::string message;
  ASSERT_TRUE(read(ParseJson(bytes), &back, &message)) << message << " reading " << bytes;
  EXPECT_EQ(write(back).Dump(), bytes);
}

// The sentence with which a reader refuses the text; the read must fail. `out` is what the
// reader was handed, so the caller can check that a refusal left it as it was.
template <typename Record, typename Read>
std::string RefusalOf(std::string_view text, Read read, Record& out) {
  std::string message;
  EXPECT_FALSE(read(ParseJson(text), &out, &message)) << text;
  return message;
}

// A change to the members of an object, for tables of cases built from one good record.
using MemberChange = std::function<void(crl::platform::Json::Object&)>;

// Sets the member to the value of a JSON text, or removes it when the text is null.
inline MemberChange Set(const char* key, const char* text) {
  return [key, text](crl::platform::Json::Object& members) {
    if (text == nullptr) {
      members.erase(key);
    } else {
      members[key] = ParseJson(text);
    }
  };
}

// The object with the change made.
inline crl::platform::Json ObjectWith(const crl::platform::Json& object,
                                      const MemberChange& change) {
  crl::platform::Json::Object members = object.ObjectItems();
  change(members);
  return crl::platform::Json(std::move(members));
}

}  // namespace rhv::project::testing
