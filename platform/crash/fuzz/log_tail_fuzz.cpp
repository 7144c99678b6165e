// Reads fuzz bytes as the log file whose end a crash report quotes, with the first byte choosing
// how much of it to read. The text never holds a carriage return nor ends in a line feed, never
// has more units than bytes were read, and a whole UTF-8 log comes back as itself less those.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/crash/crash_report_text.h"
#include "platform/testing/fuzz_files.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace {

void Require(bool property) {
  if (!property) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint64_t maxBytes = data[0] == 0 ? 6144 : data[0];
  const std::string_view log(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::filesystem::path file = crl::platform::testing::EmptyScratchFolder() / "startup.log";
  crl::platform::testing::WriteText(file, std::string(log));

  const std::u16string tail = crl::platform::ReadLogTail(file, maxBytes);
  Require(tail.find(u'\r') == std::u16string::npos);
  Require(tail.empty() || tail.back() != u'\n');
  Require(tail.size() <= std::min<uint64_t>(log.size(), maxBytes));

  const bool utf16 = (log.size() >= 2 && log[1] == '\0') || log.starts_with("\xFF\xFE");
  if (log.size() <= maxBytes && !utf16) {
    std::u16string expected = crl::platform::WidenText(log);
    std::erase(expected, u'\r');
    while (!expected.empty() && expected.back() == u'\n')
      expected.pop_back();
    Require(tail == expected);
  }
  return 0;
}
