// Differential: whatever our decoder accepts, zlib's raw inflate must decode to the same bytes
// (zlib is laxer: it accepts trailing bytes and streams cut short, so only this direction holds).
// And whatever zlib compresses must come back through our decoder unchanged.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/archive/inflate.h"

namespace {

bool ZlibInflate(const std::uint8_t* data, std::size_t size, std::size_t expected,
                 std::string& out) {
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) return false;
  out.assign(expected, '\0');
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(expected);
  const int status = inflate(&stream, Z_FINISH);
  const bool ended = status == Z_STREAM_END && stream.total_out == expected;
  inflateEnd(&stream);
  return ended;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the expected size; the rest is the stream.
  const std::size_t expected = (static_cast<std::size_t>(data[0]) << 8 | data[1]) * 4;
  std::string ours;
  if (crl::platform::Inflate(data + 2, size - 2, expected, ours)) {
    std::string theirs;
    if (!ZlibInflate(data + 2, size - 2, expected, theirs) || theirs != ours) std::abort();
  }

  // The input as plain bytes, compressed by zlib, must inflate back exactly.
  z_stream stream{};
  if (deflateInit2(&stream, static_cast<int>(data[0] % 10), Z_DEFLATED, -15, 8,
                   data[1] % 5) != Z_OK) {
    return 0;
  }
  std::vector<std::uint8_t> packed(deflateBound(&stream, static_cast<uLong>(size)));
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  const int status = deflate(&stream, Z_FINISH);
  const std::size_t packedSize = stream.total_out;
  deflateEnd(&stream);
  if (status != Z_STREAM_END) std::abort();
  std::string back;
  if (!crl::platform::Inflate(packed.data(), packedSize, size, back) ||
      back != std::string(reinterpret_cast<const char*>(data), size)) {
    std::abort();
  }
  return 0;
}
