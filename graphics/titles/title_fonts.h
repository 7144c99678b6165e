#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/titles/title_records.h"

namespace rhv::gfx {

// The family a title is set in: aliases of the carried faces ("Satoshi" and "Segoe UI" are
// drawn with Urbanist, the DOS faces with unscii), a family the project registered (with a
// media id), an available one, or the default font with the request reported as substituted.
// Cached for the process (64 entries, emptied when the system or registered fonts change).
TitleFontResolution ResolveTitleFont(std::u16string_view family, std::uint64_t fontMediaId);
// Urbanist when it is carried, else DejaVu Sans.
std::u16string DefaultTitleFont();
// The project's font files, handed to the text engine; their families then count as
// registered.
void SetProjectFontFiles(const std::vector<std::u16string>& paths);

}  // namespace rhv::gfx
