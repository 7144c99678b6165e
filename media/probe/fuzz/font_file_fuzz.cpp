// Imported font files that are damaged must never crash the inspection, loop or read out of
// bounds. Each input is handed over as a file, as media probing does.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "media/probe/font_file.h"
#include "platform/text/text_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = memfd_create("font-file-fuzz", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
    return 0;
  }
  static const std::u16string path =
      crl::platform::WidenText("/proc/self/fd/" + std::to_string(fd));
  rhv::media::InspectFontFile(path);
  return 0;
}
