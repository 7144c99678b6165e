#include <gtest/gtest.h>

#include <string>

#include "automation/schema/tests/schema_test_json.h"
#include "automation/schema/tool_schema.h"

namespace crl::automation {
namespace {

using platform::Json;

Json NamedItem() {
  Json properties = Json::MakeObject();
  properties.Set("name", StringSchema());
  return properties;
}

Json Properties() {
  Json properties = Json::MakeObject();
  properties.Set("clip_id", StringSchema());
  properties.Set("track_id", StringSchema());
  properties.Set("width", IntegerSchema(1, 3840));
  properties.Set("gain", NumberSchema(0.5));
  properties.Set("count", IntegerSchema(1));
  properties.Set("ids", ArraySchema(StringSchema(), 1, 2, true));
  properties.Set("items", ArraySchema(ObjectSchema(NamedItem(), {"name"}), 0));
  properties.Set("mode", EnumSchema({"a", "b"}));
  properties.Set("flag", BooleanSchema());
  return properties;
}

TEST(ArgumentChecker, SaysWhatWentWrongInOnePlainSentence) {
  const Json schema = ObjectSchema(Properties(), {"clip_id"});
  const struct {
    const char* arguments;
    const char* sentence;  // nullptr: passes
  } cases[] = {
      {R"({"clip_id":"c"})", nullptr},
      {R"({"clip_id":"c","gain":2,"width":3840,"mode":"b","flag":false})", nullptr},
      {R"([])", "arguments takes an object, and got a list."},
      {R"("x")", "arguments takes an object, and got text."},
      {R"({"clip":"c"})",
       "There is no argument named `clip`. It takes: clip_id, count, flag, gain, ids, items, mode, "
       "track_id, width."},
      // An unknown argument before a missing one, a missing one before a wrong kind.
      {R"({"clip":"c","width":"w"})",
       "There is no argument named `clip`. It takes: clip_id, count, flag, gain, ids, items, mode, "
       "track_id, width."},
      {R"({"width":"w"})", "`clip_id` is required."},
      {R"({"clip_id":"c","width":2.5})", "`width` takes a whole number, and got a number."},
      {R"({"clip_id":"c","width":2.0})", "`width` takes a whole number, and got a number."},
      {R"({"clip_id":"c","width":0})",
       "`width` takes a whole number no smaller than 1, and got 0."},
      {R"({"clip_id":"c","width":4000})",
       "`width` takes a whole number no larger than 3840, and got 4000."},
      {R"({"clip_id":"c","count":0})",
       "`count` takes a whole number no smaller than 1, and got 0."},
      {R"({"clip_id":"c","gain":0.25})",
       "`gain` takes a number no smaller than 0.5, and got 0.25."},
      {R"({"clip_id":"c","gain":"loud"})", "`gain` takes a number, and got text."},
      {R"({"clip_id":"c","ids":[]})", "`ids` needs at least 1 and got 0."},
      {R"({"clip_id":"c","ids":["a","b","c"]})", "`ids` takes at most 2 and got 3."},
      {R"({"clip_id":"c","ids":["a","a"]})", "`ids` lists \"a\" more than once."},
      {R"({"clip_id":"c","ids":["a",3]})", "`ids` item 2 takes text, and got a whole number."},
      {R"({"clip_id":"c","ids":{}})", "`ids` takes a list, and got an object."},
      {R"({"clip_id":"c","items":[{"name":"x"},{"other":1}]})",
       "There is no argument named `other`. It takes: name."},
      {R"({"clip_id":"c","items":[{"name":"x"},{"name":true}]})",
       "`name` takes text, and got true or false."},
      {R"({"clip_id":"c","mode":"c"})", "`mode` takes one of a, b, and got `c`."},
      {R"({"clip_id":"c","flag":"true"})", "`flag` takes true or false, and got text."},
      {R"({"clip_id":null})", "`clip_id` takes text, and got nothing."},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.arguments);
    std::string sentence = "untouched";
    EXPECT_EQ(CheckObjectAgainstSchema(schema, Parse(test.arguments), "arguments", &sentence),
              test.sentence == nullptr);
    EXPECT_EQ(sentence, test.sentence == nullptr ? "untouched" : test.sentence);
  }
}

TEST(ArgumentChecker, LenientSchemasConstrainLess) {
  const struct {
    const char* schema;
    const char* arguments;
    const char* sentence;
  } cases[] = {
      {R"({"type":"object","additionalProperties":false})", R"({"a":1})",
       "There is no argument named `a`. This tool takes none."},
      {R"({"type":"object"})", R"({"a":1})", nullptr},
      {R"({"type":"object","additionalProperties":true,"properties":{}})", R"({"a":1})", nullptr},
      {R"({"type":"object","additionalProperties":0,"properties":{}})", R"({"a":1})",
       "There is no argument named `a`. This tool takes none."},
      {R"({"type":"object","properties":{"a":7}})", R"({"a":1})", nullptr},
      {R"({"type":"object","properties":{"a":{"type":"weird"}}})", R"({"a":1})", nullptr},
      {R"({"type":"object","properties":{"a":{"type":"number"}}})", R"({"a":2})", nullptr},
      {R"({"type":"object","properties":{"a":{"type":"string","enum":"x"}}})", R"({"a":"y"})",
       nullptr},
      {R"({"type":"object","properties":{"a":{"type":"array"}}})", R"({"a":[1,"x"]})", nullptr},
      {R"({"type":"object","required":"a"})", R"({})", nullptr},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.schema);
    std::string sentence = "untouched";
    EXPECT_EQ(
        CheckObjectAgainstSchema(Parse(test.schema), Parse(test.arguments), "arguments", &sentence),
        test.sentence == nullptr);
    EXPECT_EQ(sentence, test.sentence == nullptr ? "untouched" : test.sentence);
  }
  EXPECT_TRUE(CheckValueAgainstSchema(Json("not a schema"), Json(1), "x"));
}

TEST(ArgumentChecker, KindTextsAndEnumChoices) {
  EXPECT_EQ(JsonKindText(Json()), "nothing");
  EXPECT_EQ(JsonKindText(Json(true)), "true or false");
  EXPECT_EQ(JsonKindText(Json(std::uint64_t{3})), "a whole number");
  EXPECT_EQ(JsonKindText(Json(-3)), "a whole number");
  EXPECT_EQ(JsonKindText(Json(0.5)), "a number");
  EXPECT_EQ(JsonKindText(Json::MakeObject()), "an object");
  EXPECT_EQ(EnumChoicesText(Parse(R"(["a",1,"b"])")), "a, , b");
}

}  // namespace
}  // namespace crl::automation
