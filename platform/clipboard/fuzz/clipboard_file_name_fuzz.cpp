// Names from other programs: whatever comes in, the result names one file inside the folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clipboard/clipboard_file_name.h"
#include "platform/text/text_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace crl::platform;
  std::u16string name(size / 2, u'\0');
  std::memcpy(name.data(), data, name.size() * sizeof(char16_t));
  const std::string safe = NarrowText(SafeClipboardFileName(name));
  if (safe.empty() || safe.size() > 255 || safe == "." || safe == "..") std::abort();
  for (const char c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || byte < 0x20 || byte == 0x7F) std::abort();
  }
  if (SafeClipboardFileName(WidenText(safe)) != WidenText(safe)) std::abort();
  return 0;
}
