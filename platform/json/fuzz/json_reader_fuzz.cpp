// Reads arbitrary bytes; whatever reads successfully must hold its object members in key order
// and write out and read back to the same text. The one kind change that alters the text is
// negative zero: written "-0", it reads back as the integer 0.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/json/json.h"

namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

Json WithoutNegativeZero(const Json& value) {
  switch (value.Kind()) {
    case JsonKind::kDouble: {
      double number = value.DoubleOr(0);
      return number == 0 && std::signbit(number) ? Json(0) : value;
    }
    case JsonKind::kArray: {
      Json copy = Json::MakeArray();
      for (const Json& item : value.ArrayItems())
        copy.Append(WithoutNegativeZero(item));
      return copy;
    }
    case JsonKind::kObject: {
      Json copy = Json::MakeObject();
      for (const auto& [key, member] : value.ObjectItems()) {
        copy.Set(key, WithoutNegativeZero(member));
      }
      return copy;
    }
    default:
      return value;
  }
}

// Every object's keys in strictly ascending order of unsigned bytes, at every depth.
bool KeysAscend(const Json& value) {
  for (const Json& item : value.ArrayItems()) {
    if (!KeysAscend(item)) return false;
  }
  const std::string* previous = nullptr;
  for (const auto& [key, member] : value.ObjectItems()) {
    if (previous != nullptr && !(*previous < key)) return false;
    if (!KeysAscend(member)) return false;
    previous = &key;
  }
  return true;
}

Json ReadOrDie(const std::string& text) {
  Json value;
  if (!Json::Parse(text, &value)) std::abort();
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Json value;
  std::string error;
  if (!Json::Parse(text, &value, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (!KeysAscend(value)) std::abort();
  const std::string compact = value.Dump();
  const Json again = ReadOrDie(compact);
  if (again.Dump() != WithoutNegativeZero(value).Dump()) std::abort();
  if (ReadOrDie(value.Dump(2)).Dump() != again.Dump()) std::abort();
  return 0;
}
