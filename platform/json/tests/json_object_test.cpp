#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace crl::platform {
namespace {

// A value of each way a member can be held: inline scalars and short text, and text, arrays
// and objects that own memory of their own, so that members moved about lose nothing.
Json ValueFor(int n) {
  switch (n % 4) {
    case 0:
      return Json(n);
    case 1:
      return Json("a text long enough to live apart " + std::to_string(n));
    case 2:
      return Json::MakeArray().Append(n).Append("x");
    default:
      return Json::MakeObject().Set("n", n).Set("text", std::string(40, 'y'));
  }
}

void ExpectSameMembers(const JsonObject& object, const std::map<std::string, Json>& model,
                       const std::string& step) {
  ASSERT_EQ(object.size(), model.size()) << step;
  auto expected = model.begin();
  for (const auto& [key, value] : object) {
    EXPECT_EQ(key, expected->first) << step;
    EXPECT_EQ(value, expected->second) << step;
    ++expected;
  }
  for (const auto& [key, value] : model) {
    const auto found = object.find(key);
    ASSERT_NE(found, object.end()) << step << ": " << key;
    EXPECT_EQ(found->second, value) << step << ": " << key;
  }
}

// Every change, in an order that inserts at the front, the middle and the end and grows the
// object through several sizes, against std::map, which orders std::string keys by unsigned
// bytes as the object must.
TEST(JsonObjectTest, ChangesKeepMembersInKeyOrder) {
  JsonObject object;
  std::map<std::string, Json> model;
  uint32_t state = 7;
  for (int step = 0; step < 400; ++step) {
    state = state * 1103515245u + 12345u;
    const std::string key = "k" + std::to_string((state >> 16) % 60);
    const std::string label = std::to_string(step) + " " + key;
    switch (step % 5) {
      case 0:
      case 1:
        object.insert_or_assign(key, ValueFor(step));
        model[key] = ValueFor(step);
        break;
      case 2:
        object[key] = ValueFor(step);
        model[key] = ValueFor(step);
        break;
      case 3:
        EXPECT_EQ(object.erase(key), model.erase(key)) << label;
        break;
      default:
        // Reading through operator[] creates a null member, as std::map does.
        EXPECT_EQ(object[key], model[key]) << label;
        break;
    }
    ExpectSameMembers(object, model, label);
  }
  EXPECT_FALSE(object.contains("missing"));
  EXPECT_EQ(object.count("missing"), 0u);
  EXPECT_EQ(object.find("missing"), object.end());
  object.clear();
  EXPECT_TRUE(object.empty());
}

TEST(JsonObjectTest, InitializerListKeepsTheFirstOfAKey) {
  const JsonObject object{{"b", Json(1)}, {"a", Json(2)}, {"b", Json(3)}};
  EXPECT_EQ(object, (JsonObject{{"a", Json(2)}, {"b", Json(1)}}));
  EXPECT_EQ(JsonObject{}, JsonObject());
}

TEST(JsonObjectTest, CopiesAndMovesAreIndependent) {
  JsonObject original;
  for (int n = 0; n < 9; ++n)
    original.insert_or_assign("m" + std::to_string(n), ValueFor(n));
  JsonObject copy = original;
  EXPECT_EQ(copy, original);
  copy["m1"] = Json(false);
  copy.erase("m3");
  EXPECT_EQ(original.find("m1")->second, ValueFor(1));
  EXPECT_TRUE(original.contains("m3"));

  JsonObject assigned;
  assigned.insert_or_assign("old", ValueFor(3));
  assigned = original;
  EXPECT_EQ(assigned, original);
  const JsonObject& same = assigned;
  assigned = same;
  EXPECT_EQ(assigned, original);

  JsonObject moved = std::move(assigned);
  EXPECT_EQ(moved, original);
  JsonObject target;
  target.insert_or_assign("old", ValueFor(1));
  target = std::move(moved);
  EXPECT_EQ(target, original);
}

}  // namespace
}  // namespace crl::platform
