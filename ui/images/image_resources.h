#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace crl::ui {

// The pictures carried inside the program (encoded PNG, JPEG or GIF bytes), by resource id.
// Only the low 16 bits of an id name a picture, so ids that differ above them name the same one.
// The build's embedded tables add theirs at start-up; any thread may call either operation.
// Adding an id again replaces its bytes; readers holding the old bytes keep them.
void EmbedImageResource(uint32_t id, std::vector<uint8_t> bytes);
// Null when no picture has the id.
std::shared_ptr<const std::vector<uint8_t>> FindImageResource(uint32_t id);

}  // namespace crl::ui
