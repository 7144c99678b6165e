#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"

namespace crl::automation {

// Builders of tool input schemas: the subset of JSON Schema that the checker below enforces
// ("type", "enum", "minimum", "maximum", "items", "minItems", "maxItems", "uniqueItems",
// "properties", "additionalProperties", "required"). A description is added only when it is not
// empty.
platform::Json StringSchema(std::string_view description = {});
platform::Json EnumSchema(const std::vector<std::string>& choices,
                          std::string_view description = {});
platform::Json IntegerSchema(std::int64_t minimum, std::optional<std::int64_t> maximum = {},
                             std::string_view description = {});
platform::Json NumberSchema(double minimum, std::optional<double> maximum = {},
                            std::string_view description = {});
platform::Json BooleanSchema(std::string_view description = {});
platform::Json ArraySchema(platform::Json items, std::int64_t minItems,
                           std::optional<std::int64_t> maxItems = {}, bool unique = false,
                           std::string_view description = {});
// "additionalProperties" false; "required" only when the list is not empty.
platform::Json ObjectSchema(platform::Json properties,
                            const std::vector<std::string>& required = {});
// The schema of a tool that takes no arguments.
platform::Json NoArgumentsSchema();

// "nothing", "true or false", "a whole number", "a number", "text", "a list", "an object", or
// "a value" for an empty one.
std::string_view JsonKindText(const platform::Json& value);

// The entries of an "enum" array read as text (others as empty text), joined with ", ".
std::string EnumChoicesText(const platform::Json& choices);

// The checks answer in one plain English sentence, naming the argument (`path`), what it takes
// and what it got, with no schema vocabulary; they stop at the first failure. True when the value
// passes; `error` is written only on failure. Malformed schemas constrain less, never fail.
bool CheckObjectAgainstSchema(const platform::Json& schema, const platform::Json& value,
                              std::string_view path, std::string* error = nullptr);
bool CheckValueAgainstSchema(const platform::Json& schema, const platform::Json& value,
                             std::string_view path, std::string* error = nullptr);

}  // namespace crl::automation
