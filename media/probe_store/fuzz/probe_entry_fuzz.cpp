// Reads arbitrary text as a probe store entry: the JSON reader and the entry checks must accept
// or refuse it without crashing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "media/probe_store/probe_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  crl::platform::Json json;
  if (!crl::platform::Json::Parse(std::string_view(reinterpret_cast<const char*>(data), size),
                                  &json))
    return 0;
  crl::platform::FileIdentity identity;
  identity.volume_serial = 1;
  identity.size = 100;
  identity.file_id = u"0123456789abcdef0123456789abcdef";
  identity.last_write_time = 5;
  identity.change_time = 6;
  identity.valid = true;
  rhv::media::MediaProbeResult result;
  rhv::media::ReadProbeCacheEntry(json, u"/media/clip.mp4", identity, 5, &result);
  return 0;
}
