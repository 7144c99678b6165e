// Bytes as a connection delivers them, in pieces, through the endpoint's line reader and the
// envelope decoder: every line is decoded, and an accepted one must encode and decode again to
// the same message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "automation/link/line_reader.h"
#include "automation/link/link_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  crl::link::LineReader reader;
  // The first byte chooses the piece size, so lines are cut at many places.
  const std::size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
  while (!bytes.empty()) {
    reader.Append(bytes.substr(0, piece));
    bytes.remove_prefix(std::min(piece, bytes.size()));
    while (auto line = reader.NextLine()) {
      crl::link::LinkMessage message;
      std::string error;
      if (!crl::link::DecodeLinkMessage(*line, &message, &error)) {
        if (error.empty()) std::abort();
        continue;
      }
      std::string encoded = crl::link::EncodeLinkMessage(message);
      encoded.pop_back();
      crl::link::LinkMessage again;
      if (!crl::link::DecodeLinkMessage(encoded, &again) || again.id != message.id ||
          again.type != message.type || again.sender != message.sender ||
          !(again.payload == message.payload)) {
        std::abort();
      }
    }
  }
  return 0;
}
