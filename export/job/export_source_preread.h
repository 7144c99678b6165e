#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rhv::media {
class SourceByteCache;
}

namespace rhv::exporting {

// Loads whole source files into the source cache before an export renders, on at most four
// threads (one when the machine reports fewer than two, never more than files); answers how many
// are held. Nothing happens without a cache, with a budget of 0 or without files.
std::uint64_t PreReadSourceFiles(media::SourceByteCache* cache,
                                 const std::vector<std::u16string>& paths);

}  // namespace rhv::exporting
