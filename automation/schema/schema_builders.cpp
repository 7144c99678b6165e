#include "automation/schema/tool_schema.h"

namespace crl::automation {
namespace {

platform::Json Typed(std::string_view type, std::string_view description) {
  platform::Json schema = platform::Json::MakeObject();
  schema.Set("type", std::string(type));
  if (!description.empty()) schema.Set("description", std::string(description));
  return schema;
}

}  // namespace

platform::Json StringSchema(std::string_view description) {
  return Typed("string", description);
}

platform::Json EnumSchema(const std::vector<std::string>& choices, std::string_view description) {
  platform::Json schema = Typed("string", description);
  platform::Json list = platform::Json::MakeArray();
  for (const std::string& choice : choices)
    list.Append(choice);
  schema.Set("enum", std::move(list));
  return schema;
}

platform::Json IntegerSchema(std::int64_t minimum, std::optional<std::int64_t> maximum,
                             std::string_view description) {
  platform::Json schema = Typed("integer", description);
  schema.Set("minimum", minimum);
  if (maximum) schema.Set("maximum", *maximum);
  return schema;
}

platform::Json NumberSchema(double minimum, std::optional<double> maximum,
                            std::string_view description) {
  platform::Json schema = Typed("number", description);
  schema.Set("minimum", minimum);
  if (maximum) schema.Set("maximum", *maximum);
  return schema;
}

platform::Json BooleanSchema(std::string_view description) {
  return Typed("boolean", description);
}

platform::Json ArraySchema(platform::Json items, std::int64_t minItems,
                           std::optional<std::int64_t> maxItems, bool unique,
                           std::string_view description) {
  platform::Json schema = Typed("array", description);
  schema.Set("items", std::move(items));
  schema.Set("minItems", minItems);
  if (maxItems) schema.Set("maxItems", *maxItems);
  if (unique) schema.Set("uniqueItems", true);
  return schema;
}

platform::Json ObjectSchema(platform::Json properties, const std::vector<std::string>& required) {
  platform::Json schema = Typed("object", {});
  schema.Set("properties", std::move(properties));
  schema.Set("additionalProperties", false);
  if (!required.empty()) {
    platform::Json names = platform::Json::MakeArray();
    for (const std::string& name : required)
      names.Append(name);
    schema.Set("required", std::move(names));
  }
  return schema;
}

platform::Json NoArgumentsSchema() {
  platform::Json schema = platform::Json::MakeObject();
  schema.Set("type", "object");
  schema.Set("additionalProperties", false);
  return schema;
}

}  // namespace crl::automation
