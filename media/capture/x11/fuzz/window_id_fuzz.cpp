// Feeds arbitrary window ids to the lookup of a window: it never fails otherwise than by
// answering false, and what it finds is one of the listed windows of the id's application.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/capture/x11/window_discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using rhv::media::capture::WindowInfo;
  static const std::vector<WindowInfo> windows = {
      {"player|Song", u"", u"Song", u"player", 0, 0, 100, 100, 11},
      {"player|Queue", u"", u"Queue", u"player", 0, 0, 100, 100, 12},
      {"|Untitled", u"", u"Untitled", u"", 0, 0, 100, 100, 13},
      {"notes|Draft", u"", u"Draft", u"notes", 0, 0, 100, 100, 14},
      {"player|*", u"", u"*", u"player", 0, 0, 100, 100, 0},
      {"notes|*", u"", u"*", u"notes", 0, 0, 100, 100, 0},
  };
  const std::string id(reinterpret_cast<const char*>(data), size);
  WindowInfo found;
  if (rhv::media::capture::FindWindow(windows, id, &found)) {
    if (found.handle == 0) std::abort();  // a frontmost entry is never what is recorded
    const std::string application = id.substr(0, id.find('|'));
    if (found.id != id && found.id.substr(0, found.id.find('|')) != application) std::abort();
  }
  rhv::media::capture::IsFrontmostWindowId(id);
  return 0;
}
