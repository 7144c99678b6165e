// The clipboard text classifier over any text: it answers without crashing, and an answer of
// SVG or Lottie agrees with the text's own start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/context/clipboard_media_paste.h"
#include "platform/text/text_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string utf8(reinterpret_cast<const char*>(data), size);
  const std::u16string text = crl::platform::WidenText(utf8);
  const rhv::app::ClipboardTextKind kind = rhv::app::ClassifyClipboardText(text);
  const std::string narrow = crl::platform::NarrowText(text);
  const std::size_t first = narrow.find_first_not_of(" \r\n\t");
  if (kind == rhv::app::ClipboardTextKind::Svg &&
      (first == std::string::npos || narrow[first] != '<' ||
       narrow.find("<svg") == std::string::npos)) {
    std::abort();
  }
  if (kind == rhv::app::ClipboardTextKind::Lottie &&
      (first == std::string::npos || narrow[first] != '{')) {
    std::abort();
  }
  return 0;
}
