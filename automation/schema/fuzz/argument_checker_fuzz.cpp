// A schema and arguments from the input (split at the first NUL): the checker never crashes, and
// a failed check always names what went wrong.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "automation/schema/tool_schema.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find('\0');
  crl::platform::Json schema;
  crl::platform::Json arguments;
  if (split == std::string_view::npos ||
      !crl::platform::Json::Parse(bytes.substr(0, split), &schema) ||
      !crl::platform::Json::Parse(bytes.substr(split + 1), &arguments)) {
    return 0;
  }
  std::string sentence;
  if (!crl::automation::CheckObjectAgainstSchema(schema, arguments, "arguments", &sentence) &&
      sentence.empty()) {
    std::abort();
  }
  return 0;
}
