// Reads arbitrary bytes as a filmstrip cache file: the header and every tile it claims must be
// read or refused without crashing or reading past the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "media/filmstrips/filmstrip_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    std::string pattern = "/tmp/rhv-filmstrip-fuzz-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    return pattern;
  }();
  {
    // The magic and version come first, so the search starts at the fields that vary.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const char start[8] = {'R', 'V', 'F', 'S', 3, 0, 0, 0};
    file.write(start, sizeof start);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::u16string wide(path.begin(), path.end());
  std::int32_t available = 0;
  if (!rhv::media::ReadFilmstripHeader(wide, &available)) return 0;
  for (std::int32_t i = 0; i <= available; ++i)
    rhv::media::ReadFilmstripTile(wide, i);
  return 0;
}
