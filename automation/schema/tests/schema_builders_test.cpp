#include <gtest/gtest.h>

#include "automation/schema/tool_schema.h"

namespace crl::automation {
namespace {

TEST(SchemaBuilders, WriteExactlyTheirKeywords) {
  const struct {
    platform::Json schema;
    const char* json;
  } cases[] = {
      {StringSchema(), R"({"type":"string"})"},
      {StringSchema("Path."), R"({"description":"Path.","type":"string"})"},
      {EnumSchema({"png", "pipe"}), R"({"enum":["png","pipe"],"type":"string"})"},
      {EnumSchema({}), R"({"enum":[],"type":"string"})"},
      {IntegerSchema(1), R"({"minimum":1,"type":"integer"})"},
      {IntegerSchema(-5, 5, "d"),
       R"({"description":"d","maximum":5,"minimum":-5,"type":"integer"})"},
      {NumberSchema(0.5, 4.0), R"({"maximum":4,"minimum":0.5,"type":"number"})"},
      {BooleanSchema(), R"({"type":"boolean"})"},
      {ArraySchema(StringSchema(), 0),
       R"({"items":{"type":"string"},"minItems":0,"type":"array"})"},
      {ArraySchema(StringSchema(), 1, 3, true),
       R"({"items":{"type":"string"},"maxItems":3,"minItems":1,"type":"array","uniqueItems":true})"},
      {ObjectSchema(platform::Json::MakeObject()),
       R"({"additionalProperties":false,"properties":{},"type":"object"})"},
      {ObjectSchema(platform::Json::MakeObject(), {"b", "a"}),
       R"({"additionalProperties":false,"properties":{},"required":["b","a"],"type":"object"})"},
      {NoArgumentsSchema(), R"({"additionalProperties":false,"type":"object"})"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(test.schema.Dump(0), test.json);
  }
}

}  // namespace
}  // namespace crl::automation
