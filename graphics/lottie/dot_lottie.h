#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rhv::media {

// One member of a checked archive: where its data lies in the archive and what it declares.
struct DotLottieMember {
  std::uint64_t dataOffset = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t uncompressedSize = 0;
  std::uint32_t crc = 0;
  std::uint16_t method = 0;  // 0 stored, 8 DEFLATE
};

// The members by their raw stored names, compared byte for byte. Refers into the archive bytes,
// which the caller keeps alive while it is used.
using DotLottieIndex = std::unordered_map<std::string, DotLottieMember>;

// The JSON text of a dotLottie archive's initial animation. The archive (a single-disk ZIP
// without ZIP64) is checked strictly before anything is decompressed: member names, sizes,
// headers and the directory must agree, and no byte outside the archive is ever read. Only the
// manifest and that one animation are decompressed, each within 16 MiB (64 MiB for the whole
// archive). False with a one-sentence reason otherwise.
bool ReadDotLottie(std::string_view archive, std::string* json, std::string* error);

// Indexes a checked archive; false with the sentence of the first check that fails.
bool IndexDotLottie(std::string_view archive, DotLottieIndex* index, std::string* error);

// One member's bytes, inflated by our own decoder to exactly its declared size and checked
// against its CRC-32.
bool ReadDotLottieMember(const DotLottieIndex& index, std::string_view archive,
                         const std::string& name, std::string* bytes, std::string* error);

}  // namespace rhv::media
