#pragma once

#include <string>
#include <string_view>

namespace rhv::media {

// The JSON text of a dotLottie archive's initial animation. The archive (a single-disk ZIP
// without ZIP64) is checked strictly before anything is decompressed: member names, sizes,
// headers and the directory must agree, and no byte outside the archive is ever read. Only the
// manifest and that one animation are decompressed, each within 16 MiB (64 MiB for the whole
// archive). False with a one-sentence reason otherwise.
bool ReadDotLottie(std::string_view archive, std::string* json, std::string* error);

}  // namespace rhv::media
