// The readers of user-written text in this library: typed paths, stems of new file names, the
// user-dirs.dirs file and a mount table. None may crash, and a made file name must stay one
// name of at most 255 bytes in the given folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/files/desktop_folder.h"
#include "platform/files/network_path.h"
#include "platform/files/paths.h"
#include "platform/files/sibling_names.h"
#include "platform/text/text_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace crl::platform;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::u16string wide = WidenText(text);

  (void)DesktopFolderFromUserDirs(text, "/home/u");
  (void)IsNetworkPathInMountTable(text, "/mnt/share/clip.mov");
  (void)PathFromText(wide, "/base");

  const std::filesystem::path made = MakeUniqueFileName("/out/x.wav", wide, u"wav");
  const std::string name = made.filename().native();
  if (made.parent_path() != "/out" || name.size() > 255 || name.find('/') != std::string::npos) {
    std::abort();
  }
  return 0;
}
