#include <cmath>
#include <unordered_set>

#include "automation/schema/tool_schema.h"

namespace crl::automation {
namespace {

using platform::Json;
using platform::JsonKind;

bool Fail(std::string* error, std::string sentence) {
  if (error != nullptr) *error = std::move(sentence);
  return false;
}

bool CheckNumber(const Json& schema, const Json& value, std::string_view path, bool whole,
                 std::string* error) {
  const std::string noun = whole ? "a whole number" : "a number";
  const JsonKind kind = value.Kind();
  const bool integer = kind == JsonKind::kInt || kind == JsonKind::kUnsigned;
  if (!integer && (whole || kind != JsonKind::kDouble)) {
    return Fail(error, std::string(path) + " takes " + noun + ", and got " +
                           std::string(JsonKindText(value)) + ".");
  }
  const double number = value.DoubleOr(0);
  if (!std::isfinite(number)) {
    return Fail(error,
                std::string(path) + " takes a finite " + (whole ? "whole number" : "number") + ".");
  }
  if (schema.Contains("minimum") && number < schema.Member("minimum").DoubleOr(0)) {
    return Fail(error, std::string(path) + " takes " + noun + " no smaller than " +
                           schema.Member("minimum").Dump(0) + ", and got " + value.Dump(0) + ".");
  }
  if (schema.Contains("maximum") && number > schema.Member("maximum").DoubleOr(0)) {
    return Fail(error, std::string(path) + " takes " + noun + " no larger than " +
                           schema.Member("maximum").Dump(0) + ", and got " + value.Dump(0) + ".");
  }
  return true;
}

bool CheckText(const Json& schema, const Json& value, std::string_view path, std::string* error) {
  if (value.Kind() != JsonKind::kString) {
    return Fail(error, std::string(path) + " takes text, and got " +
                           std::string(JsonKindText(value)) + ".");
  }
  const Json& choices = schema.Member("enum");
  if (choices.Kind() != JsonKind::kArray) return true;
  const std::string text = value.StringOr("");
  for (const Json& choice : choices.ArrayItems()) {
    if (choice.StringOr("") == text) return true;
  }
  return Fail(error, std::string(path) + " takes one of " + EnumChoicesText(choices) +
                         ", and got `" + text + "`.");
}

bool CheckList(const Json& schema, const Json& value, std::string_view path, std::string* error) {
  if (value.Kind() != JsonKind::kArray) {
    return Fail(error, std::string(path) + " takes a list, and got " +
                           std::string(JsonKindText(value)) + ".");
  }
  const std::size_t count = value.Size();
  const auto countText = std::to_string(count);
  if (schema.Contains("minItems") &&
      static_cast<double>(count) < static_cast<double>(schema.Member("minItems").IntOr(0))) {
    return Fail(error, std::string(path) + " needs at least " + schema.Member("minItems").Dump(0) +
                           " and got " + countText + ".");
  }
  if (schema.Contains("maxItems") &&
      static_cast<double>(count) > static_cast<double>(schema.Member("maxItems").IntOr(0))) {
    return Fail(error, std::string(path) + " takes at most " + schema.Member("maxItems").Dump(0) +
                           " and got " + countText + ".");
  }
  if (schema.Member("uniqueItems").BoolOr(false)) {
    std::unordered_set<std::string> seen;
    for (const Json& item : value.ArrayItems()) {
      std::string text = item.Dump(0);
      if (seen.contains(text)) {
        return Fail(error, std::string(path) + " lists " + text + " more than once.");
      }
      seen.insert(std::move(text));
    }
  }
  if (!schema.Contains("items")) return true;
  const Json& items = schema.Member("items");
  for (std::size_t i = 0; i < count; ++i) {
    const std::string itemPath = std::string(path) + " item " + std::to_string(i + 1);
    if (!CheckValueAgainstSchema(items, value.Item(i), itemPath, error)) return false;
  }
  return true;
}

}  // namespace

std::string_view JsonKindText(const Json& value) {
  switch (value.Kind()) {
    case JsonKind::kNull:
      return "nothing";
    case JsonKind::kBool:
      return "true or false";
    case JsonKind::kInt:
    case JsonKind::kUnsigned:
      return "a whole number";
    case JsonKind::kDouble:
      return "a number";
    case JsonKind::kString:
      return "text";
    case JsonKind::kArray:
      return "a list";
    case JsonKind::kObject:
      return "an object";
  }
  return "a value";
}

std::string EnumChoicesText(const Json& choices) {
  std::string text;
  for (const Json& choice : choices.ArrayItems()) {
    if (!text.empty()) text += ", ";
    text += choice.StringOr("");
  }
  return text;
}

bool CheckObjectAgainstSchema(const Json& schema, const Json& value, std::string_view path,
                              std::string* error) {
  if (value.Kind() != JsonKind::kObject) {
    return Fail(error, std::string(path) + " takes an object, and got " +
                           std::string(JsonKindText(value)) + ".");
  }
  const Json& properties = schema.Member("properties");
  const bool knownProperties = properties.Kind() == JsonKind::kObject;
  if (schema.Contains("additionalProperties") &&
      !schema.Member("additionalProperties").BoolOr(true)) {
    for (const auto& [name, member] : value.ObjectItems()) {
      if (knownProperties && properties.Contains(name)) continue;
      std::string sentence = "There is no argument named `" + name + "`.";
      if (!knownProperties || properties.Size() == 0) {
        sentence += " This tool takes none.";
      } else {
        std::string names;
        for (const auto& [known, unused] : properties.ObjectItems()) {
          if (!names.empty()) names += ", ";
          names += known;
        }
        sentence += " It takes: " + names + ".";
      }
      return Fail(error, std::move(sentence));
    }
  }
  for (const Json& required : schema.Member("required").ArrayItems()) {
    const std::string name = required.StringOr("");
    if (!value.Contains(name)) return Fail(error, "`" + name + "` is required.");
  }
  if (!knownProperties) return true;
  for (const auto& [name, member] : value.ObjectItems()) {
    if (!properties.Contains(name)) continue;
    if (!CheckValueAgainstSchema(properties.Member(name), member, "`" + name + "`", error)) {
      return false;
    }
  }
  return true;
}

bool CheckValueAgainstSchema(const Json& schema, const Json& value, std::string_view path,
                             std::string* error) {
  if (schema.Kind() != JsonKind::kObject) return true;
  const std::string type = schema.Member("type").StringOr("");
  if (type == "object") return CheckObjectAgainstSchema(schema, value, path, error);
  if (type == "integer") return CheckNumber(schema, value, path, true, error);
  if (type == "number") return CheckNumber(schema, value, path, false, error);
  if (type == "boolean") {
    if (value.Kind() == JsonKind::kBool) return true;
    return Fail(error, std::string(path) + " takes true or false, and got " +
                           std::string(JsonKindText(value)) + ".");
  }
  if (type == "string") return CheckText(schema, value, path, error);
  if (type == "array") return CheckList(schema, value, path, error);
  return true;
}

}  // namespace crl::automation
